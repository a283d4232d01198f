// Vault costs side by side: our PBKDF2 against OpenSSL's, and save and unlock of
// vaults of 10, 1,000 and 10,000 hosts. Read the figures as ratios to the key
// derivation on the same machine: an unlock or save of a big vault should cost
// no more than a few derivations. Saves include the two fsyncs of the atomic
// replacement, so they also show the disk under the vault folder (set
// VELNOR_BENCH_DIR to measure a particular one).
#include "crypto/Pbkdf2.h"
#include "crypto/VaultCipher.h"
#include "vault/VaultService.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

const QString kPassword = QStringLiteral("bench master password");

QString benchFolder(const QTemporaryDir& dir) {
    return dir.path() + QStringLiteral("/velnor");
}

QTemporaryDir makeDir() {
    const QByteArray base = qgetenv("VELNOR_BENCH_DIR");
    return base.isEmpty() ? QTemporaryDir()
                          : QTemporaryDir(QString::fromLocal8Bit(base) + "/vault-bench-XXXXXX");
}

// Hosts shaped like the host editor writes them, plus a key per ten hosts.
void fillVault(VaultService& vault, int hostCount) {
    Json document = vault.document()->json();
    for (int i = 0; i < hostCount; ++i) {
        const std::string id = std::to_string(1700000000000LL + i);
        document["hosts"].push_back(
            {{"id", id},
             {"name", "server-" + std::to_string(i)},
             {"hostname", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)},
             {"port", 22},
             {"username", "deploy"},
             {"label", i % 3 ? "prod" : "All"},
             {"authMethod", "password"},
             {"createdAt", 1700000000000LL + i},
             {"updatedAt", 1700000000000LL + i},
             {"password", "s3cret-" + id}});
        if (i % 10 == 0)
            document["sshKeys"].push_back({{"title", "key " + id},
                                           {"keyType", "Ed25519"},
                                           {"privateKey", std::string(400, 'k')},
                                           {"createdAt", 1},
                                           {"updatedAt", 1},
                                           {"id", id}});
    }
    vault.replaceDocument(VaultDocument::fromJson(std::move(document)));
    vault.saveVault();
}

void BM_DeriveKey(benchmark::State& state) {
    const QByteArray salt = VaultCipher::decodeBase64(VaultCipher::generateSalt());
    const Pbkdf2 pbkdf2(Pbkdf2::kVaultIterations, Pbkdf2::kVaultKeyLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(pbkdf2.deriveKey(salt, kPassword));
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

// The reference: OpenSSL's own PBKDF2 with the same parameters.
void BM_DeriveKeyOpenSslReference(benchmark::State& state) {
    const QByteArray salt = VaultCipher::decodeBase64(VaultCipher::generateSalt());
    const QByteArray password = kPassword.toUtf8();
    unsigned char key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          static_cast<int>(salt.size()), Pbkdf2::kVaultIterations, EVP_sha256(),
                          sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKeyOpenSslReference)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    QTemporaryDir dir = makeDir();
    VaultService vault(benchFolder(dir));
    vault.createVault(kPassword);
    fillVault(vault, static_cast<int>(state.range(0)));
    for (auto _ : state)
        vault.saveVault();
    state.counters["fileBytes"] = static_cast<double>(QFileInfo(vault.getVaultFile()).size());
}
BENCHMARK(BM_Save)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Unlock(benchmark::State& state) {
    QTemporaryDir dir = makeDir();
    VaultService vault(benchFolder(dir));
    vault.createVault(kPassword);
    fillVault(vault, static_cast<int>(state.range(0)));
    vault.lockVault();
    for (auto _ : state) {
        if (!vault.unlockVault(kPassword))
            state.SkipWithError("unlock failed");
        vault.lockVault();
    }
}
BENCHMARK(BM_Unlock)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velnor

BENCHMARK_MAIN();
