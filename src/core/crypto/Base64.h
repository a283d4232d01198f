#pragma once

#include "crypto/SecretBytes.h"

#include <QString>
#include <QStringView>

namespace velnor {

// Standard Base64 (RFC 4648 alphabet, "=" padding) straight between bytes and
// UTF-16 text. The vault's encrypted data runs to megabytes, and going through
// intermediate Latin-1 copies costs more than the cipher itself.

// Strict: only the standard alphabet, length a multiple of four, padding only at
// the end. Throws FormatFailure otherwise.
[[nodiscard]] SecretBytes decodeBase64Strict(QStringView text);

[[nodiscard]] QString encodeBase64(const unsigned char* data, std::size_t size);

// Characters encodeBase64Into writes for size bytes.
constexpr std::size_t base64Length(std::size_t size) {
    return (size + 2) / 3 * 4;
}
// Writes base64Length(size) characters at out, for building larger texts in place.
void encodeBase64Into(char16_t* out, const unsigned char* data, std::size_t size);

} // namespace velnor
