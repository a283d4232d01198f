#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace velnor {

// The JSON object a vault file holds (and whose fields travel to and from the
// cloud, `data` as `encryptedData`). Key order when written: salt, data, version,
// createdAt, lastModified. version, createdAt and lastModified are kept as the JSON
// values found, since a save copies createdAt "whatever is there" and a restored
// cloud copy brings its own values.
struct VaultEnvelope {
    static constexpr int kVersion = 1;

    QString salt; // Base64 of 16 bytes
    QString data; // the encrypted document, Base64(IV) ":" Base64(ciphertext)
    nlohmann::ordered_json version = kVersion;
    nlohmann::ordered_json createdAt;
    nlohmann::ordered_json lastModified;

    // Throws FormatFailure unless json is an object whose `salt` and `data` are
    // strings. The other fields are taken as they are (null when missing).
    static VaultEnvelope fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

} // namespace velnor
