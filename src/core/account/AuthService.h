#pragma once

#include "account/CredentialStore.h"
#include "account/DeviceInfoService.h"
#include "account/HttpClient.h"
#include "vault/VaultService.h"

#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// The client of the account service: sign-in and sign-up, the signed-in devices,
// and the access token that every other request carries. The account state lives
// only in the credential store (access_token, refresh_token, user_id); this class
// keeps none of its own.
//
// Account operations fail with AccountFailure carrying the text to show (the
// service's `error` text, or the client's own description). A response of the
// wrong shape fails with TypeFailure and stores nothing.
class AuthService {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};

    AuthService(QUrl baseUrl, CredentialStore& store, const DeviceInfoService& deviceInfo,
                Clock clock = systemClock(), std::chrono::milliseconds timeout = kDefaultTimeout);

    // The process-wide instance: the build's account service URL and the desktop
    // keyring.
    static AuthService& instance();

    const QUrl& baseUrl() const noexcept { return m_baseUrl; }
    std::chrono::milliseconds timeout() const noexcept { return m_timeout; }

    // --- Session ------------------------------------------------------------------

    // Signed in while a refresh token is stored, whatever the access token's state.
    QCoro::Task<bool> isLoggedIn();
    // The stored access token as it is: no expiry check, no renewal.
    QCoro::Task<std::optional<QString>> getAccessToken();
    // The token to send with a request: nothing when none is stored; the stored one
    // while it is valid; otherwise a renewed one. When renewal fails the store is
    // cleared (the user is signed out) and HttpFailure with no response and the
    // underlying cause "Session expired" is thrown, so nothing is sent.
    QCoro::Task<std::optional<QString>> accessTokenForRequest();
    // Asks the service to confirm the stored session and stores the new access
    // token. Fails with "No refresh token found", "Session revoked or invalid"
    // (the service refused the session: only then may callers discard local data),
    // or "Session validation failed: " + the client's description.
    QCoro::Task<> validateAndRefreshSession();
    // Removes every entry of the credential store; sends nothing.
    QCoro::Task<> logout();

    QCoro::Task<QString> _refreshToken();
    QCoro::Task<> _saveTokens(QString accessToken, QString refreshToken, QString userId);
    // The text shown for a failed exchange.
    static QString _handleError(const HttpFailure& failure);

    // --- Account operations ---------------------------------------------------------

    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> signup(QString email, QString password);
    // Signs in when the service answers with both tokens.
    QCoro::Task<> verifyEmail(QString email, QString code);
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<> resetPassword(QString email, QString code, QString newPassword);
    // The `email` claim of a stored, unexpired access token; never renews.
    QCoro::Task<std::optional<QString>> getUserEmail();
    // The sessions list as sent: a JSON array of objects (see Session::fromJson).
    QCoro::Task<nlohmann::ordered_json> getSessions();
    QCoro::Task<> revokeSession(QString sessionId);
    // Signs this device out too, but only once the service has done it.
    QCoro::Task<> revokeAllSessions();
    QCoro::Task<> deleteAccount();

private:
    // One request through the main client: token attached (and renewed), 2xx
    // accepted; every HTTP failure becomes AccountFailure. Answers the decoded
    // body (discarded when it is not JSON).
    QCoro::Task<nlohmann::ordered_json> call(QByteArray method, QString path,
                                             std::optional<nlohmann::ordered_json> body = {});
    // One request through a fresh bare client (no token, so renewal never recurses);
    // throws HttpFailure for anything but 2xx.
    QCoro::Task<nlohmann::ordered_json> bareCall(QString path, nlohmann::ordered_json body);
    QCoro::Task<> storeTokensFrom(const nlohmann::ordered_json& body);

    QUrl m_baseUrl;
    CredentialStore& m_store;
    const DeviceInfoService& m_deviceInfo;
    Clock m_clock;
    std::chrono::milliseconds m_timeout;
    HttpClient m_client;
};

} // namespace velnor
