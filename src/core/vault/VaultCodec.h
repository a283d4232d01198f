#pragma once

#include "crypto/SecretBytes.h"
#include "vault/VaultDocument.h"
#include "vault/VaultEnvelope.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace velnor {

// Document <-> envelope with a key already derived for the envelope's salt
// (VaultCipher::deriveKey). The service and the velnor-vault tool both go through
// here, so every writer produces the same envelope.

// Encrypts the document's compact JSON with a fresh IV; version is always 1.
[[nodiscard]] VaultEnvelope sealDocument(const VaultDocument& document, const SecretBytes& key,
                                         const QString& salt, nlohmann::ordered_json createdAt,
                                         qint64 lastModified);

// Decrypts and parses; throws the VaultCipher failures or FormatFailure.
[[nodiscard]] VaultDocument openDocument(const VaultEnvelope& envelope, const SecretBytes& key);

} // namespace velnor
