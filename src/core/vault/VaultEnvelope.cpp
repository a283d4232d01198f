/*
 * Reads and writes the outer vault-file object. Reading requires text `salt` and `data` and copies
 * the other three fields as the JSON values found, while writing emits all five keys in a fixed
 * order.
 */
#include "vault/VaultEnvelope.h"

#include "crypto/CryptoFailures.h"

namespace velnor {
namespace {

QString requiredText(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        throw FormatFailure(QStringLiteral("Vault file has no text field \"%1\"").arg(key));
    return QString::fromStdString(it->get_ref<const std::string&>());
}

// A missing key and an explicit null both give null, so a round trip writes a missing field as
// null.
nlohmann::ordered_json valueOrNull(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() ? nlohmann::ordered_json() : *it;
}

} // namespace

VaultEnvelope VaultEnvelope::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw FormatFailure(QStringLiteral("Vault file is not a JSON object"));
    VaultEnvelope envelope;
    envelope.salt = requiredText(json, "salt");
    envelope.data = requiredText(json, "data");
    envelope.version = valueOrNull(json, "version");
    envelope.createdAt = valueOrNull(json, "createdAt");
    envelope.lastModified = valueOrNull(json, "lastModified");
    return envelope;
}

nlohmann::ordered_json VaultEnvelope::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Written in the order set here, so the file always starts with salt, then data.
    json["salt"] = salt.toStdString();
    json["data"] = data.toStdString();
    json["version"] = version;
    json["createdAt"] = createdAt;
    json["lastModified"] = lastModified;
    return json;
}

} // namespace velnor
