/*
 * Converts between bytes and Base64 text. Encoding uses the 64-character alphabet directly, and
 * decoding uses a 128-entry reverse table built at compile time. A character outside ASCII or
 * outside the alphabet, including a misplaced "=", throws FormatFailure.
 */
#include "crypto/Base64.h"

#include "crypto/CryptoFailures.h"

#include <array>

namespace velnor {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kInvalid = 0xFF;

// Every ASCII code not in the alphabet maps to kInvalid, and each alphabet character maps to its
// index 0..63.
constexpr std::array<unsigned char, 128> makeDecodeTable() {
    std::array<unsigned char, 128> table{};
    table.fill(kInvalid);
    for (unsigned char i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kDecode = makeDecodeTable();

[[noreturn]] void failInvalid() {
    throw FormatFailure(QStringLiteral("Invalid Base64 text"));
}

unsigned sextet(char16_t c) {
    if (c >= 128 || kDecode[c] == kInvalid)
        failInvalid();
    return kDecode[c];
}

} // namespace

SecretBytes decodeBase64Strict(QStringView text) {
    const qsizetype length = text.size();
    if (length % 4 != 0)
        failInvalid();
    if (length == 0)
        return {};
    qsizetype padding = 0;
    // One or two trailing "=" give padding 1 or 2; the length is at least 4 here, so text[length -
    // 2] exists.
    if (text[length - 1] == u'=')
        padding = text[length - 2] == u'=' ? 2 : 1;

    // Three bytes per quad minus the padding: "TWE=" has length 4 and padding 1, giving 4 / 4 * 3
    // - 1 = 2 bytes.
    SecretBytes out(static_cast<std::size_t>(length / 4 * 3 - padding));
    unsigned char* o = out.data();
    const char16_t* p = text.utf16();
    // The padded last quad is left out of the loop and decoded below from its first two or three
    // sextets.
    const qsizetype fullQuads = (length - (padding ? 4 : 0)) / 4;
    for (qsizetype q = 0; q < fullQuads; ++q, p += 4) {
        const unsigned v =
            sextet(p[0]) << 18 | sextet(p[1]) << 12 | sextet(p[2]) << 6 | sextet(p[3]);
        *o++ = static_cast<unsigned char>(v >> 16);
        *o++ = static_cast<unsigned char>(v >> 8);
        *o++ = static_cast<unsigned char>(v);
    }
    if (padding) {
        unsigned v = sextet(p[0]) << 18 | sextet(p[1]) << 12;
        *o++ = static_cast<unsigned char>(v >> 16);
        if (padding == 1) {
            v |= sextet(p[2]) << 6;
            *o++ = static_cast<unsigned char>(v >> 8);
        }
    }
    return out;
}

QString encodeBase64(const unsigned char* data, std::size_t size) {
    QString text(static_cast<qsizetype>(base64Length(size)), Qt::Uninitialized);
    encodeBase64Into(reinterpret_cast<char16_t*>(text.data()), data, size);
    return text;
}

void encodeBase64Into(char16_t* o, const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = unsigned(data[i]) << 16 | unsigned(data[i + 1]) << 8 | data[i + 2];
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One or two leftover bytes become a final quad padded with two or one "="; for example, 4
    // input bytes give 8 characters ending in "==", matching base64Length.
    if (i < size) {
        const unsigned v =
            unsigned(data[i]) << 16 | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0u);
        *o++ = kAlphabet[v >> 18];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = i + 1 < size ? kAlphabet[(v >> 6) & 63] : u'=';
        *o++ = u'=';
    }
}

} // namespace velnor
