/*
 * Builds a Session from one JSON object of the sessions list, with optionalText reading each text
 * field so that absent and null are treated alike and only a wrong type fails.
 */
#include "account/Session.h"

#include "account/TypeFailure.h"

#include <optional>

namespace velnor {
namespace {

// Returns nullopt for a missing or null key, the text for a string, and throws TypeFailure for any
// other JSON type, so a number in device_name fails rather than falling back to its default.
std::optional<QString> optionalText(const nlohmann::ordered_json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeFailure(QStringLiteral("session field %1 is not text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

Session Session::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw TypeFailure(QStringLiteral("a session is not an object"));
    auto sessionId = optionalText(json, "session_id");
    if (!sessionId)
        throw TypeFailure(QStringLiteral("a session has no session_id"));

    Session session;
    session.sessionId = *sessionId;
    session.deviceName =
        optionalText(json, "device_name").value_or(QStringLiteral("Unknown Device"));
    session.deviceType = optionalText(json, "device_type").value_or(QStringLiteral("unknown"));
    session.city = optionalText(json, "city").value_or(QStringLiteral("Unknown"));
    session.country = optionalText(json, "country").value_or(QStringLiteral("Unknown"));
    auto current = json.find("is_current");
    session.isCurrent = current != json.end() && current->is_boolean() && current->get<bool>();
    return session;
}

} // namespace velnor
