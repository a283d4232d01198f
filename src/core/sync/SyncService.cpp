/*
 * Talks to the sync endpoints and merges the cloud vault into the open one. Each request goes
 * through exchange, which gets a bearer token from AuthService and turns an HttpFailure into a
 * plain Failure carrying the caller's message. sync downloads the cloud vault and uploads the
 * local vault when there is none. Otherwise it merges the decrypted cloud document into a copy of
 * the open vault, saves the result and uploads it. Merge failures whose text matches a
 * wrong-password phrase become PasswordMismatchException.
 */
#include "sync/SyncService.h"

#include "account/AccountServiceUrl.h"
#include "account/TypeFailure.h"
#include "crypto/CryptoFailures.h"
#include "sync/PasswordMismatchException.h"
#include "sync/VaultMerge.h"
#include "vault/JsonText.h"

#include <array>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

// The largest vault file the client itself will read, plus room for the
// response's other fields.
constexpr qint64 kMaxSyncResponseBytes = static_cast<qint64>(kMaxJsonTextSize) + 1024 * 1024;

// What decrypting or decoding with the wrong master password reports: a malformed
// encrypted text, a failed padding check, or output that is not UTF-8 JSON.
constexpr std::array<const char*, 7> kMismatchPhrases = {
    "invalid encrypted data format",
    "incorrect password",
    "invalid pad",
    "corrupted block",
    "invalid argument",
    "formatexception",
    "padding",
};

// Lowercases textForm and looks for any listed phrase, so any FormatFailure or
// InvalidArgumentFailure matches through its prefix alone, whatever its message.
bool meansPasswordMismatch(const Failure& failure) {
    const QString text = failure.textForm().toLower();
    for (const char* phrase : kMismatchPhrases) {
        if (text.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

// The service's `error` text when the body is a JSON object that has one.
QString errorTextOr(const QByteArray& body, const QString& fallback) {
    // A body that is not a JSON object, or whose error is missing or null, yields the fallback; an
    // error that is not text is returned as its JSON dump.
    const Json json = HttpClient::parseBody(body);
    if (!json.is_object())
        return fallback;
    auto error = json.find("error");
    if (error == json.end() || error->is_null())
        return fallback;
    return QString::fromStdString(error->is_string() ? error->get<std::string>() : error->dump());
}

QString requiredText(const Json& object, const char* key) {
    auto it = object.find(key);
    // A missing or non-string field throws TypeFailure, whose "TypeError: " text matches no
    // mismatch phrase, so a malformed cloud record is not taken for a password mismatch.
    if (it == object.end() || !it->is_string())
        throw TypeFailure(
            QStringLiteral("the cloud vault's %1 is not text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

Json uploadBody(const VaultEnvelope& envelope) {
    return Json{{"encryptedData", envelope.data.toStdString()},
                {"salt", envelope.salt.toStdString()},
                {"version", envelope.version}};
}

} // namespace

SyncService::SyncService(QUrl baseUrl, VaultService& vault, AuthService& auth,
                         std::chrono::milliseconds timeout)
    : m_vault(vault), m_auth(auth), m_client({std::move(baseUrl), timeout, kMaxSyncResponseBytes}) {
}

SyncService& SyncService::instance() {
    static SyncService service(accountServiceUrl(), VaultService::instance(),
                               AuthService::instance());
    return service;
}

QCoro::Task<HttpResponse> SyncService::exchange(QByteArray method, QString path,
                                                std::optional<Json> body, QString defaultFailure) {
    std::optional<QString> token;
    try {
        // An HttpFailure while getting the token turns into the caller's failure text.
        token = co_await m_auth.accessTokenForRequest();
    } catch (const HttpFailure&) {
        // The session could not be renewed and has been signed out.
        throw Failure(defaultFailure);
    }
    // Without a token, the call fails before any request is sent.
    if (!token)
        throw Failure(QStringLiteral("Not authenticated"));
    const HttpClient::Headers headers{
        {QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()}};
    try {
        co_return co_await m_client.send(method, path, std::move(body), headers);
    } catch (const HttpFailure&) {
        throw Failure(defaultFailure);
    }
}

QCoro::Task<bool> SyncService::uploadVault() {
    const QString failed = QStringLiteral("Upload failed");
    if (!co_await m_auth.getAccessToken())
        throw Failure(QStringLiteral("Not authenticated"));
    VaultFile file(m_vault.getVaultFile());
    if (!file.exists())
        throw Failure(QStringLiteral("No local vault found"));
    // The local envelope is sent as its encryptedData, salt and version fields.
    const Json body = uploadBody(file.readEnvelope());
    const HttpResponse response =
        co_await exchange("POST", QStringLiteral("/sync/upload"), body, failed);
    if (response.status != 200)
        throw Failure(errorTextOr(response.body, failed));
    co_return true;
}

QCoro::Task<std::optional<Json>> SyncService::downloadVault() {
    const QString failed = QStringLiteral("Download failed");
    const HttpResponse response =
        co_await exchange("GET", QStringLiteral("/sync/download"), std::nullopt, failed);
    // A 404 means the account has no cloud vault, which is reported as nullopt rather than as a
    // failure.
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status != 200)
        throw Failure(errorTextOr(response.body, failed));
    Json cloudVault = HttpClient::parseBody(response.body);
    if (!cloudVault.is_object())
        throw Failure(failed);
    co_return cloudVault;
}

QCoro::Task<bool> SyncService::deleteCloudVault() {
    const QString failed = QStringLiteral("Failed to delete vault");
    const HttpResponse response = co_await exchange(
        "DELETE", QStringLiteral("/sync/forgot-master-password"), std::nullopt, failed);
    // A 404 reports false: there was no cloud vault to delete.
    if (response.status == 404)
        co_return false;
    if (response.status != 200)
        throw Failure(errorTextOr(response.body, failed));
    co_return true;
}

void SyncService::mergeCloudDocument(const Json& cloudVault) {
    const QString plaintext = m_vault.decryptVaultData(requiredText(cloudVault, "encryptedData"),
                                                       requiredText(cloudVault, "salt"));
    // A decrypted document that is not a JSON object throws FormatFailure, which the mismatch
    // check in sync treats as a wrong password.
    const Json cloudDocument = parseJsonText(plaintext.toStdString());
    if (!cloudDocument.is_object())
        throw FormatFailure(QStringLiteral("the cloud vault is not a JSON object"));

    const VaultDocument* open = m_vault.document();
    if (!open)
        throw Failure(QStringLiteral("Local vault is empty"));
    // Merged on a copy so that a cloud document that fails half-way leaves the
    // open vault untouched; a later save must not write a half-merged vault.
    Json merged = open->json();
    _mergeVaults(merged, cloudDocument);
    m_vault.replaceDocument(VaultDocument::fromJson(std::move(merged)));
}

QCoro::Task<> SyncService::sync() {
    if (!m_vault.isUnlocked())
        throw Failure(QStringLiteral("Vault is locked"));
    const std::optional<Json> cloudVault = co_await downloadVault();
    // With no cloud vault, the local vault is uploaded as it is, with no merge and no save.
    if (!cloudVault) {
        co_await uploadVault();
        co_return;
    }
    // Only failures from here on are tested for a mismatch; failures from downloadVault propagate
    // unchanged.
    try {
        mergeCloudDocument(*cloudVault);
        // The merged vault is saved before the upload, so it stays on disk even if the upload
        // fails.
        m_vault.saveVault();
        co_await uploadVault();
    } catch (const PasswordMismatchException&) {
        throw;
    } catch (const Failure& failure) {
        if (meansPasswordMismatch(failure))
            throw PasswordMismatchException();
        throw;
    }
}

} // namespace velnor
