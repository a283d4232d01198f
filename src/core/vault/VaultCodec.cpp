/*
 * Converts between a vault document and its encrypted envelope with a key already derived. Sealing
 * serializes the document to compact JSON, encrypts it and fills the envelope fields; opening
 * decrypts the data and parses the text.
 */
#include "vault/VaultCodec.h"

#include "crypto/VaultCipher.h"

namespace velnor {

VaultEnvelope sealDocument(const VaultDocument& document, const SecretBytes& key,
                           const QString& salt, nlohmann::ordered_json createdAt,
                           qint64 lastModified) {
    VaultEnvelope envelope;
    envelope.salt = salt;
    std::string plaintext = document.toCompactJson();
    envelope.data = VaultCipher::encryptWithKey(plaintext, key);
    // Cleansed as soon as it is encrypted, so the serialized vault does not stay in memory.
    cleanse(plaintext);
    envelope.version = VaultEnvelope::kVersion;
    envelope.createdAt = std::move(createdAt);
    envelope.lastModified = lastModified;
    return envelope;
}

VaultDocument openDocument(const VaultEnvelope& envelope, const SecretBytes& key) {
    const SecretBytes plaintext = VaultCipher::decryptWithKey(envelope.data, key);
    return VaultDocument::parse(plaintext.view());
}

} // namespace velnor
