#pragma once

#include "account/AuthService.h"
#include "account/HttpClient.h"
#include "vault/VaultService.h"

#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// Keeps one encrypted copy of the vault in the account service and brings it
// together with the local vault. Only encrypted data and its salt leave the
// device. Requests carry the account's access token, renewed like every account
// request when it has expired.
//
// Failures are velnor::Failure with the texts the indicator shows ("Not
// authenticated", "Upload failed", the service's `error` text, ...);
// PasswordMismatchException when the cloud copy was made with another master
// password.
class SyncService {
public:
    // Vault files are whole documents; a slow link still moves data within a
    // minute, and a server that goes silent that long is treated as gone.
    static constexpr std::chrono::milliseconds kDefaultTimeout{60'000};

    SyncService(QUrl baseUrl, VaultService& vault, AuthService& auth,
                std::chrono::milliseconds timeout = kDefaultTimeout);

    // The process-wide instance over the process-wide vault and account client.
    static SyncService& instance();

    // Sends the vault file as it is on disk (callers save first). True on success.
    QCoro::Task<bool> uploadVault();
    // The cloud vault object as sent, or nothing when the account has none.
    QCoro::Task<std::optional<nlohmann::ordered_json>> downloadVault();
    // True when a cloud vault was deleted, false when there was none.
    QCoro::Task<bool> deleteCloudVault();

    // Downloads the cloud vault (uploading the local one when there is none),
    // merges it into the open vault, saves and uploads the result. The merge works
    // on a copy of the open document: a cloud copy that does not decrypt, parse or
    // merge leaves the open vault, the vault file and the cloud copy as they were.
    QCoro::Task<> sync();

private:
    QCoro::Task<HttpResponse> exchange(QByteArray method, QString path,
                                       std::optional<nlohmann::ordered_json> body,
                                       QString defaultFailure);
    void mergeCloudDocument(const nlohmann::ordered_json& cloudVault);

    VaultService& m_vault;
    AuthService& m_auth;
    HttpClient m_client;
};

} // namespace velnor
