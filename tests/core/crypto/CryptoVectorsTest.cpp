// Known-answer tests for the vault's two primitives against published vectors, so
// that files written here open in any conforming implementation and back.
#include "crypto/Aes256Ctr.h"
#include "crypto/CryptoFailures.h"
#include "crypto/Pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace velnor {
namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

QByteArray bytes(const SecretBytes& secret) {
    return QByteArray(reinterpret_cast<const char*>(secret.data()),
                      static_cast<qsizetype>(secret.size()));
}

SecretBytes secret(const QByteArray& data) {
    return SecretBytes(data.constData(), static_cast<std::size_t>(data.size()));
}

struct Pbkdf2Vector {
    const char* name;
    const char* source;
    const char* password;
    const char* salt;
    int iterations;
    int keyBytes;
    const char* expectedHex;
};

class Pbkdf2Vectors : public testing::TestWithParam<Pbkdf2Vector> {};

TEST_P(Pbkdf2Vectors, MatchPublishedOutput) {
    const Pbkdf2Vector& v = GetParam();
    const SecretBytes key = Pbkdf2(v.iterations, v.keyBytes * 8)
                                .deriveKey(QByteArray(v.salt), QString::fromUtf8(v.password));
    EXPECT_EQ(bytes(key).toHex(), QByteArray(v.expectedHex)) << v.source;
}

INSTANTIATE_TEST_SUITE_P(
    HmacSha256, Pbkdf2Vectors,
    testing::Values(
        // The RFC 6070 inputs with HMAC-SHA-256 as the PRF (the SHA-256 results
        // published alongside RFC 7914).
        Pbkdf2Vector{"Rfc6070Inputs1", "RFC 6070 inputs, c=1", "password", "salt", 1, 32,
                     "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        Pbkdf2Vector{"Rfc6070Inputs2", "RFC 6070 inputs, c=2", "password", "salt", 2, 32,
                     "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        Pbkdf2Vector{"Rfc6070Inputs4096", "RFC 6070 inputs, c=4096", "password", "salt", 4096, 32,
                     "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        // Two output blocks, the second one truncated.
        Pbkdf2Vector{
            "Rfc6070Inputs4096Len40", "RFC 6070 inputs, c=4096, dkLen=40",
            "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
            "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        // RFC 7914 section 11, first PBKDF2-HMAC-SHA256 vector (two full blocks).
        Pbkdf2Vector{"Rfc7914Section11", "RFC 7914 s.11", "passwd", "salt", 1, 64,
                     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"}),
    [](const testing::TestParamInfo<Pbkdf2Vector>& info) { return std::string(info.param.name); });

// The vault's own parameters (10,000 iterations, 32 bytes) against OpenSSL's
// PBKDF2, including the cases our HMAC handling could get wrong: a non-ASCII
// password (keyed by its UTF-8 bytes), a password longer than the 64-byte HMAC
// block (hashed first) and an empty one.
TEST(Pbkdf2, VaultParametersAgreeWithOpenSsl) {
    const QByteArray salt = hex("00112233445566778899aabbccddeeff");
    const QString passwords[] = {QStringLiteral("correct horse"), QStringLiteral("Pässwörd-日本-🔑"),
                                 QString(100, u'x'), QString()};
    for (const QString& password : passwords) {
        const QByteArray utf8 = password.toUtf8();
        QByteArray expected(32, '\0');
        ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                                       reinterpret_cast<const unsigned char*>(salt.constData()),
                                       static_cast<int>(salt.size()), 10000, EVP_sha256(), 32,
                                       reinterpret_cast<unsigned char*>(expected.data())));
        const SecretBytes key =
            Pbkdf2(Pbkdf2::kVaultIterations, Pbkdf2::kVaultKeyLength).deriveKey(salt, password);
        EXPECT_EQ(bytes(key).toHex(), expected.toHex()) << password.toStdString();
    }
}

TEST(Pbkdf2, RejectsUnusableParameters) {
    EXPECT_THROW(Pbkdf2(0, 256), InvalidArgumentFailure);
    EXPECT_THROW(Pbkdf2(1, 12), InvalidArgumentFailure);
}

// NIST SP 800-38A, F.5.5 CTR-AES256.Encrypt (F.5.6 decrypts the same way).
TEST(Aes256Ctr, NistSp80038aF55) {
    const SecretBytes key =
        secret(hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
    const QByteArray counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray plaintext =
        hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray ciphertext =
        hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
            "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
    const Aes256Ctr ctr(key, counter);
    EXPECT_EQ(ctr.apply(plaintext).toHex(), ciphertext.toHex());
    EXPECT_EQ(ctr.apply(ciphertext).toHex(), plaintext.toHex());
}

// The counter is one 128-bit big-endian integer: after all ones comes zero, then
// one. A counter that only incremented the low 32 or 64 bits would differ here.
TEST(Aes256Ctr, CounterWrapsFromAllOnesAcrossAllSixteenBytes) {
    const SecretBytes key =
        secret(hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
    const QByteArray counters[] = {QByteArray(16, '\xff'), QByteArray(16, '\0'),
                                   hex("00000000000000000000000000000001")};
    QByteArray expectedKeystream;
    for (const QByteArray& block : counters) {
        // Each keystream block is the plain AES encryption of its counter block.
        EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
        ASSERT_EQ(1, EVP_EncryptInit_ex(ecb, EVP_aes_256_ecb(), nullptr, key.data(), nullptr));
        EVP_CIPHER_CTX_set_padding(ecb, 0);
        unsigned char out[16];
        int written = 0;
        ASSERT_EQ(1,
                  EVP_EncryptUpdate(ecb, out, &written,
                                    reinterpret_cast<const unsigned char*>(block.constData()), 16));
        EVP_CIPHER_CTX_free(ecb);
        expectedKeystream.append(reinterpret_cast<const char*>(out), 16);
    }
    const QByteArray zeros(48, '\0');
    EXPECT_EQ(Aes256Ctr(key, QByteArray(16, '\xff')).apply(zeros).toHex(),
              expectedKeystream.toHex());
}

TEST(Aes256Ctr, RejectsWrongKeyOrIvSize) {
    EXPECT_THROW(Aes256Ctr(SecretBytes(16), QByteArray(16, '\0')), InvalidArgumentFailure);
    EXPECT_THROW(Aes256Ctr(SecretBytes(32), QByteArray(12, '\0')), InvalidArgumentFailure);
}

} // namespace
} // namespace velnor
