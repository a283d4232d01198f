/*
 * Carries out the client side of the account service and keeps the resulting credentials in a
 * CredentialStore. Ordinary requests go through call. It asks accessTokenForRequest for a bearer
 * token, which renews an expired one through bareCall on a separate client, and turns any
 * HttpFailure into an AccountFailure carrying the server's error text. Sign-in replies pass
 * through storeTokensFrom, which checks all three credentials before writing any. Request bodies
 * are built by free functions outside the coroutines, and logout just clears the store.
 */
#include "account/AuthService.h"

#include "account/AccountServiceUrl.h"
#include "account/JwtPayload.h"
#include "account/KeychainCredentialStore.h"
#include "account/TypeFailure.h"

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

const QString kUnexpectedError = QStringLiteral("An unexpected error occurred");

// Account responses are small; anything bigger is not our service talking.
constexpr qint64 kMaxAccountResponseBytes = 1024 * 1024;

bool is2xx(int status) {
    return status >= 200 && status < 300;
}

// Returns its argument, so callers can chain it straight into a field lookup.
const Json& requireObject(const Json& body) {
    if (!body.is_object())
        throw TypeFailure(QStringLiteral("the response is not a JSON object"));
    return body;
}

// A field that may be absent or null, but must be text when present.
std::optional<QString> optionalText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeFailure(QStringLiteral("%1 is not text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// A missing key and an explicit null both count as absent here and throw.
QString requiredText(const Json& object, const char* key) {
    auto value = optionalText(object, key);
    if (!value)
        throw TypeFailure(QStringLiteral("the response has no %1").arg(QLatin1String(key)));
    return *value;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Request bodies are built outside the coroutines: GCC 12 miscompiles JSON
// initializer lists with literal keys inside a coroutine body.
Json refreshTokenBody(const QString& refreshToken) {
    return Json{{"refresh_token", utf8(refreshToken)}};
}

// secretKey names the second field: "password" for login and signup, "code" for verification.
Json credentialsBody(const QString& email, const char* secretKey, const QString& secret,
                     const Json& deviceInfo) {
    Json body = Json::object();
    body["email"] = utf8(email);
    body[secretKey] = utf8(secret);
    body["device_info"] = deviceInfo;
    return body;
}

Json emailBody(const QString& email) {
    return Json{{"email", utf8(email)}};
}

Json resetPasswordBody(const QString& email, const QString& code, const QString& newPassword) {
    return Json{{"email", utf8(email)}, {"code", utf8(code)}, {"new_password", utf8(newPassword)}};
}

} // namespace

// m_client is built from m_baseUrl and m_timeout, so those members must already be initialized
// when it is.
AuthService::AuthService(QUrl baseUrl, CredentialStore& store, const DeviceInfoService& deviceInfo,
                         Clock clock, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl)), m_store(store), m_deviceInfo(deviceInfo),
      m_clock(std::move(clock)), m_timeout(timeout),
      m_client({m_baseUrl, m_timeout, kMaxAccountResponseBytes}) {}

// keyring is constructed before service, so at exit it is destroyed after the service that holds a
// reference to it.
AuthService& AuthService::instance() {
    static KeychainCredentialStore keyring;
    static AuthService service(accountServiceUrl(), keyring, DeviceInfoService::instance());
    return service;
}

// --- Session -------------------------------------------------------------------------

QCoro::Task<bool> AuthService::isLoggedIn() {
    // Only checks that a refresh token is stored, not that the server still accepts it.
    co_return (co_await m_store.read(CredentialStore::kRefreshToken)).has_value();
}

QCoro::Task<std::optional<QString>> AuthService::getAccessToken() {
    co_return co_await m_store.read(CredentialStore::kAccessToken);
}

// No stored token gives nothing, and the request goes out without an Authorization header. An
// unexpired token is returned as is. Only an expired one triggers a renewal.
QCoro::Task<std::optional<QString>> AuthService::accessTokenForRequest() {
    auto token = co_await m_store.read(CredentialStore::kAccessToken);
    if (!token || !JwtPayload::isExpired(*token, m_clock()))
        co_return token;
    // Any Failure from the renewal is swallowed here, so control falls through to signing out.
    try {
        co_return co_await _refreshToken();
    } catch (const Failure&) {
    }
    // Renewal failed: the session is over. Sign out and refuse to send, with no
    // response and no description, so the user sees the generic text.
    co_await logout();
    // Inside call, this HttpFailure is caught and mapped through _handleError like any server
    // error.
    throw HttpFailure({}, std::nullopt, {}, QStringLiteral("Session expired"));
}

// The renewal uses the stored refresh token and writes the new access token back to the store.
QCoro::Task<QString> AuthService::_refreshToken() {
    auto refreshToken = co_await m_store.read(CredentialStore::kRefreshToken);
    if (!refreshToken)
        throw Failure(QStringLiteral("No refresh token"));
    std::optional<QString> token;
    const Json request = refreshTokenBody(*refreshToken);
    try {
        const Json body = co_await bareCall(QStringLiteral("/auth/refresh"), request);
        token = optionalText(requireObject(body), "token");
    } catch (const Failure&) {
        throw Failure(QStringLiteral("Failed to refresh token"));
    }
    // The write happens before the null check, so a reply without a token still passes nullopt to
    // the store and then throws.
    co_await m_store.write(CredentialStore::kAccessToken, token);
    if (!token)
        throw Failure(QStringLiteral("Failed to refresh token"));
    co_return *token;
}

QCoro::Task<> AuthService::validateAndRefreshSession() {
    auto refreshToken = co_await m_store.read(CredentialStore::kRefreshToken);
    if (!refreshToken)
        throw Failure(QStringLiteral("No refresh token found"));
    const Json request = refreshTokenBody(*refreshToken);
    Json body;
    try {
        // A 401 means the server rejected the refresh token. Any other HttpFailure keeps its
        // description in the message.
        body = co_await bareCall(QStringLiteral("/auth/validate-and-refresh"), request);
    } catch (const HttpFailure& failure) {
        if (failure.status() == 401)
            throw Failure(QStringLiteral("Session revoked or invalid"));
        throw Failure(QStringLiteral("Session validation failed: ") + failure.description());
    }
    co_await m_store.write(CredentialStore::kAccessToken,
                           optionalText(requireObject(body), "token"));
}

QCoro::Task<> AuthService::logout() {
    co_await m_store.removeAll();
}

// Three separate writes in a fixed order: access token, refresh token, then user id.
QCoro::Task<> AuthService::_saveTokens(QString accessToken, QString refreshToken, QString userId) {
    co_await m_store.write(CredentialStore::kAccessToken, accessToken);
    co_await m_store.write(CredentialStore::kRefreshToken, refreshToken);
    co_await m_store.write(CredentialStore::kUserId, userId);
}

// An object body with "error" yields its text, or its JSON dump when it is not a string. An object
// without "error" yields the generic text. No response, or a body that is not an object, falls
// back to the failure's description, or to the generic text when that is empty.
QString AuthService::_handleError(const HttpFailure& failure) {
    if (failure.hasResponse()) {
        const Json body = HttpClient::parseBody(failure.body());
        if (body.is_object()) {
            auto error = body.find("error");
            if (error == body.end())
                return kUnexpectedError;
            return error->is_string() ? QString::fromStdString(error->get<std::string>())
                                      : QString::fromStdString(error->dump());
        }
    }
    return failure.description().isEmpty() ? kUnexpectedError : failure.description();
}

// --- Requests ------------------------------------------------------------------------

QCoro::Task<Json> AuthService::call(QByteArray method, QString path, std::optional<Json> body) {
    // Token lookup and sending share one try, so both renewal failures and server errors surface
    // as AccountFailure. Failures that are not HttpFailure pass through unchanged.
    try {
        HttpClient::Headers headers;
        if (auto token = co_await accessTokenForRequest())
            headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
        HttpResponse response = co_await m_client.send(method, path, std::move(body), headers);
        if (!is2xx(response.status))
            throw HttpClient::statusFailure(response);
        co_return HttpClient::parseBody(response.body);
    } catch (const HttpFailure& failure) {
        throw AccountFailure(_handleError(failure));
    }
}

// A fresh client per call, built with the same settings as m_client.
QCoro::Task<Json> AuthService::bareCall(QString path, Json body) {
    // Renewal and validation never go through the main client, so a renewal can
    // never trigger another one. The time-out still applies: a dead server must
    // not leave start-up waiting for ever.
    HttpClient bare({m_baseUrl, m_timeout, kMaxAccountResponseBytes});
    HttpResponse response = co_await bare.send("POST", path, std::move(body));
    if (!is2xx(response.status))
        throw HttpClient::statusFailure(response);
    co_return HttpClient::parseBody(response.body);
}

// All three values are read before the first write. A reply missing any of them throws TypeFailure
// and stores nothing.
QCoro::Task<> AuthService::storeTokensFrom(const Json& body) {
    const QString accessToken = requiredText(body, "token");
    const QString refreshToken = requiredText(body, "refresh_token");
    auto user = body.find("user");
    if (user == body.end() || !user->is_object())
        throw TypeFailure(QStringLiteral("the response has no user"));
    const QString userId = requiredText(*user, "id");
    co_await _saveTokens(accessToken, refreshToken, userId);
}

// --- Account operations ----------------------------------------------------------------

QCoro::Task<> AuthService::login(QString email, QString password) {
    // The reply's tokens and user id replace the stored credentials.
    const Json request = credentialsBody(email, "password", password, m_deviceInfo.getDeviceInfo());
    const Json body = co_await call("POST", QStringLiteral("/auth/login"), request);
    co_await storeTokensFrom(requireObject(body));
}

// The reply is not read; signing up stores no credentials.
QCoro::Task<> AuthService::signup(QString email, QString password) {
    const Json request = credentialsBody(email, "password", password, m_deviceInfo.getDeviceInfo());
    co_await call("POST", QStringLiteral("/auth/signup"), request);
}

QCoro::Task<> AuthService::verifyEmail(QString email, QString code) {
    const Json request = credentialsBody(email, "code", code, m_deviceInfo.getDeviceInfo());
    const Json body = co_await call("POST", QStringLiteral("/auth/verify"), request);
    requireObject(body);
    // Tokens are stored only when both are present. A present but non-text value still throws
    // through optionalText.
    if (optionalText(body, "token") && optionalText(body, "refresh_token"))
        co_await storeTokensFrom(body);
}

QCoro::Task<> AuthService::forgotPassword(QString email) {
    const Json request = emailBody(email);
    co_await call("POST", QStringLiteral("/auth/forgot-password"), request);
}

QCoro::Task<> AuthService::resetPassword(QString email, QString code, QString newPassword) {
    const Json request = resetPasswordBody(email, code, newPassword);
    co_await call("POST", QStringLiteral("/auth/reset-password"), request);
}

// Decoded locally from the stored access token, with no request. An expired or undecodable token
// gives nothing.
QCoro::Task<std::optional<QString>> AuthService::getUserEmail() {
    auto token = co_await m_store.read(CredentialStore::kAccessToken);
    if (!token || JwtPayload::isExpired(*token, m_clock()))
        co_return std::nullopt;
    auto payload = JwtPayload::decode(*token);
    co_return payload ? payload->email : std::nullopt;
}

// Checks the reply is an array of objects and returns it unchanged for the caller to read.
QCoro::Task<Json> AuthService::getSessions() {
    Json body = co_await call("GET", QStringLiteral("/auth/sessions"));
    if (!body.is_array())
        throw TypeFailure(QStringLiteral("the sessions list is not a list"));
    for (const Json& session : body) {
        if (!session.is_object())
            throw TypeFailure(QStringLiteral("a session is not an object"));
    }
    co_return body;
}

QCoro::Task<> AuthService::revokeSession(QString sessionId) {
    // The id becomes one path segment; percent-encoding keeps a hostile id
    // from reaching another path.
    co_await call("DELETE", QStringLiteral("/auth/sessions/") +
                                QString::fromLatin1(QUrl::toPercentEncoding(sessionId)));
}

// The local sign-out runs only after the server call succeeds. If the call throws, the stored
// credentials stay.
QCoro::Task<> AuthService::revokeAllSessions() {
    co_await call("DELETE", QStringLiteral("/auth/sessions"));
    co_await logout();
}

// As with revokeAllSessions, the credentials are cleared only once the server confirms the
// deletion.
QCoro::Task<> AuthService::deleteAccount() {
    co_await call("DELETE", QStringLiteral("/auth/delete-account"));
    co_await m_store.removeAll();
}

} // namespace velnor
