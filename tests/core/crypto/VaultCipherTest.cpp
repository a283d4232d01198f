// The vault's encrypted text form, checked against an independent construction
// from OpenSSL's own PBKDF2 and AES-256-CTR so that both directions interoperate.
#include "crypto/VaultCipher.h"

#include "crypto/CryptoFailures.h"
#include "crypto/Utf8.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace velnor {
namespace {

const QString kSalt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw=="); // bytes 00..0f
const QByteArray kIv = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

// Builds the reference key with OpenSSL alone: PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes
// and the Base64-decoded salt, 10,000 iterations, 32 bytes.
QByteArray referenceKey(const QString& password, const QString& salt) {
    const QByteArray pw = password.toUtf8();
    const QByteArray saltBytes = QByteArray::fromBase64(salt.toLatin1());
    QByteArray key(32, '\0');
    PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                      reinterpret_cast<const unsigned char*>(saltBytes.constData()),
                      static_cast<int>(saltBytes.size()), 10000, EVP_sha256(), 32,
                      reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

// Runs AES-256-CTR through OpenSSL, in place on the copy it is given. CTR applies the same
// keystream both ways, so this one function both encrypts and decrypts.
QByteArray referenceCtr(const QByteArray& key, const QByteArray& iv, QByteArray data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    int written = 0;
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    EVP_EncryptUpdate(ctx, p, &written, p, static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    return data;
}

// PBKDF2 + PKCS#7 + AES-256-CTR + "Base64(iv):Base64(ciphertext)", built by hand.
QString referenceEncrypt(const QByteArray& plaintext, const QString& password) {
    QByteArray padded = plaintext;
    // PKCS#7: n is always 1 to 16, and n bytes of value n are added. Five bytes gain 11 bytes of
    // 0x0b; sixteen bytes gain a whole block of 0x10.
    const int n = 16 - static_cast<int>(plaintext.size() % 16);
    padded.append(n, static_cast<char>(n));
    // The fixed IV makes the reference output repeatable.
    const QByteArray ciphertext = referenceCtr(referenceKey(password, kSalt), kIv, padded);
    return QString::fromLatin1(kIv.toBase64() + ':' + ciphertext.toBase64());
}

QByteArray referenceDecrypt(const QString& encrypted, const QString& password) {
    // Expects exactly an IV and a ciphertext around one colon, as the well-formed inputs given
    // here have.
    const QStringList parts = encrypted.split(u':');
    QByteArray plain =
        referenceCtr(referenceKey(password, kSalt), QByteArray::fromBase64(parts[0].toLatin1()),
                     QByteArray::fromBase64(parts[1].toLatin1()));
    // The last byte is the pad count, so that many bytes are removed.
    plain.chop(plain.back());
    return plain;
}

QByteArray ciphertextOf(const QString& encrypted) {
    // Returns the ciphertext bytes after the colon, so tests can measure the padded length.
    return QByteArray::fromBase64(encrypted.section(u':', 1).toLatin1());
}

// Runs f and returns the text form of the Failure it throws, or a marker if it throws none, so
// tests can compare exact messages.
template <typename F> QString failureText(F&& f) {
    try {
        f();
    } catch (const Failure& failure) {
        return failure.textForm();
    }
    return QStringLiteral("<no failure>");
}

// Decryption must accept data built only by OpenSSL, with a multi-byte password and non-ASCII
// plaintext.
TEST(VaultCipher, ReadsWhatAStandardImplementationWrites) {
    const QString password = QStringLiteral("Pässwörd-日本-🔑"); // keyed by its UTF-8 bytes
    const QByteArray document = R"({"hosts":[],"note":"grüße"})";
    EXPECT_EQ(VaultCipher::decryptData(referenceEncrypt(document, password), password, kSalt),
              QString::fromUtf8(document));
}

TEST(VaultCipher, WritesWhatAStandardImplementationReads) {
    const QString password = QStringLiteral("Pässwörd-日本-🔑");
    const QString document = QStringLiteral(R"({"hosts":[{"name":"büro"}]})");
    const QString encrypted = VaultCipher::encryptData(document, password, kSalt);
    // The text form has exactly one separator between the IV and the ciphertext.
    EXPECT_EQ(encrypted.count(u':'), 1);
    EXPECT_EQ(referenceDecrypt(encrypted, password), document.toUtf8());
}

TEST(VaultCipher, EveryEncryptionUsesAFreshIv) {
    const QString first =
        VaultCipher::encryptData(QStringLiteral("same"), QStringLiteral("pw"), kSalt);
    const QString second =
        VaultCipher::encryptData(QStringLiteral("same"), QStringLiteral("pw"), kSalt);
    // Same plaintext, password and salt, yet the IV halves differ; both results still decrypt.
    EXPECT_NE(first.section(u':', 0, 0), second.section(u':', 0, 0));
    EXPECT_EQ(VaultCipher::decryptData(first, QStringLiteral("pw"), kSalt), QStringLiteral("same"));
    EXPECT_EQ(VaultCipher::decryptData(second, QStringLiteral("pw"), kSalt),
              QStringLiteral("same"));
}

// PKCS#7 always pads: whole-block plaintext gains a full block of sixteen 16s.
TEST(VaultCipher, PaddingAddsAWholeBlockToBlockAlignedPlaintext) {
    // Block-aligned lengths 0, 16 and 32 gain a whole extra block; 15 and 31 are filled to the
    // next boundary.
    const struct {
        int plaintextBytes;
        int ciphertextBytes;
    } cases[] = {{0, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    // One derived key is reused for every case, so the 10,000 iterations run only once.
    const SecretBytes key = VaultCipher::deriveKey(QStringLiteral("pw"), kSalt);
    for (const auto& c : cases) {
        const std::string plaintext(static_cast<std::size_t>(c.plaintextBytes), 'a');
        const QString encrypted = VaultCipher::encryptWithKey(plaintext, key);
        EXPECT_EQ(ciphertextOf(encrypted).size(), c.ciphertextBytes) << c.plaintextBytes;
        EXPECT_EQ(VaultCipher::decryptWithKey(encrypted, key).view(), plaintext);
    }
    // Decrypting the reference ciphertext of 16 bytes without removing the pad exposes the pad
    // itself: the second block is all 0x10.
    const QByteArray padded =
        referenceCtr(referenceKey(QStringLiteral("pw"), kSalt), kIv,
                     ciphertextOf(referenceEncrypt(QByteArray(16, 'a'), "pw")));
    EXPECT_EQ(padded.right(16), QByteArray(16, '\x10'));
}

TEST(VaultCipher, WrongPasswordFailsThePaddingCheck) {
    // A wrong password gives a different key, so decryption yields noise whose last bytes are not
    // valid padding. The failure is reported as bad padding, not as a wrong password.
    const QString encrypted = referenceEncrypt(R"({"hosts":[]})", QStringLiteral("right"));
    EXPECT_EQ(failureText([&] {
                  (void)VaultCipher::decryptData(encrypted, QStringLiteral("wrong"), kSalt);
              }),
              QStringLiteral("Invalid argument(s): Invalid or corrupted pad block"));
}

// Sync recognises a foreign master password by these texts, so they are exact.
TEST(VaultCipher, MalformedDataFailsWithItsOwnText) {
    // The cases build on a valid Base64 IV, so each one breaks a single thing.
    const QString iv = QString::fromLatin1(kIv.toBase64());
    const struct {
        const char* why;
        QString data;
        const char* expectedStart;
    } cases[] = {
        {"no separator", QStringLiteral("AAAA"), "Exception: Invalid encrypted data format"},
        {"two separators", iv + ":AAAA:AAAA", "Exception: Invalid encrypted data format"},
        {"empty", QString(), "Exception: Invalid encrypted data format"},
        {"IV not Base64", "!!!!:" + iv, "FormatException"},
        {"ciphertext not Base64", iv + ":ab$d", "FormatException"},
        {"non-Latin-1 character", iv + ":ÄÄÄÄ", "FormatException"},
        {"15-byte ciphertext", iv + ":" + QByteArray(15, 'x').toBase64(),
         "Invalid argument(s): Input data length must be a multiple of cipher's block size"},
        {"empty ciphertext", iv + ":", "Invalid argument(s): Invalid or corrupted pad block"},
        {"8-byte IV", QByteArray(8, 'x').toBase64() + ":" + QByteArray(16, 'x').toBase64(),
         "Invalid argument(s)"},
    };
    // Only the start of each text is checked. An empty ciphertext is zero blocks long, so it
    // passes the size check and fails for having no pad byte.
    for (const auto& c : cases) {
        const QString text = failureText(
            [&] { (void)VaultCipher::decryptData(c.data, QStringLiteral("pw"), kSalt); });
        EXPECT_TRUE(text.startsWith(QLatin1String(c.expectedStart)))
            << c.why << ": " << text.toStdString();
    }
    // A salt that is not Base64 fails in key derivation with the same FormatException prefix.
    EXPECT_TRUE(failureText([] {
                    (void)VaultCipher::deriveKey(QStringLiteral("pw"), "not base64!");
                }).startsWith(QLatin1String("FormatException")));
}

TEST(VaultCipher, MalformedUtf8InThePlaintextBecomesReplacementCharacters) {
    // The reference encrypts the raw bytes, so the malformed sequences reach the decrypter
    // unchanged.
    const QByteArray plaintext("ok \xff\xfe end \xed\xa0\x80!"); // stray bytes and a surrogate
    const QString decrypted =
        VaultCipher::decryptData(referenceEncrypt(plaintext, "pw"), "pw", kSalt);
    EXPECT_TRUE(decrypted.startsWith(QStringLiteral("ok \uFFFD")));
    // The encoded surrogate is three bytes long and gives three replacement characters, one per
    // byte.
    EXPECT_TRUE(decrypted.endsWith(QStringLiteral(" end \uFFFD\uFFFD\uFFFD!")))
        << decrypted.toStdString();
}

// Holds isWellFormedUtf8 to the strict rules: overlong forms, encoded surrogates, code points
// above U+10FFFF, truncated sequences and lone continuation bytes are all rejected.
TEST(Utf8, AcceptsExactlyWellFormedSequences) {
    const struct {
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        {"plain ascii", true},
        {"gr\xc3\xbc\xc3\x9f"
         "e",
         true},
        {"\xf0\x9f\x94\x91", true},
        {"\xef\xbf\xbd", true},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false}, // overlong
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false}, // surrogate, > U+10FFFF
        {"\xe2\x82", false},
        {"\x80", false}, // truncated, lone continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWellFormedUtf8(c.bytes), c.wellFormed)
            << QByteArray(c.bytes).toHex().constData();
}

TEST(VaultCipher, SaltIsSixteenRandomBytesInBase64) {
    const QString salt = VaultCipher::generateSalt();
    // Sixteen bytes make six Base64 groups of four characters, the last one padded, which gives
    // 24.
    EXPECT_EQ(salt.size(), 24);
    EXPECT_EQ(VaultCipher::decodeBase64(salt).size(), 16);
    // Two salts generated in a row differ, as random ones almost always will.
    EXPECT_NE(salt, VaultCipher::generateSalt());
}

} // namespace
} // namespace velnor
