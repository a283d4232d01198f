/*
 * Reads the device details a client sends at sign-in, opens device sessions, and serves the routes
 * that list and revoke a caller's sessions. openDeviceSession stores a new session together with
 * the hash of a fresh refresh token. It then answers an access token naming that session, which
 * authenticate later checks against the store. Each session route authenticates first and passes
 * the caller's own account id to the store. Once a session is deleted, its access tokens fail at
 * their next request.
 */
#include "ApiError.h"
#include "api/AuthGuard.h"
#include "api/Routes.h"
#include "crypto/Random.h"
#include "tokens/RefreshTokens.h"

namespace velnor::accountd {

namespace {

constexpr const char* kUnknownLocation = "Unknown";

std::string deviceField(const Json& info, const char* field, const char* fallback) {
    const auto it = info.find(field);
    // A missing, null or empty value takes the fallback, and any other non-text value is refused
    // with 400. Text is cut to 200 bytes without splitting a character.
    if (it == info.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw ApiError(400, std::string("Field \"device_info.") + field + "\" must be text");
    const auto& text = it->get_ref<const std::string&>();
    return text.empty() ? fallback : truncateUtf8(text, 200);
}

Json sessionJson(const DeviceSession& s, bool current) {
    return {{"session_id", s.id},
            {"device_name", s.deviceName},
            {"device_type", s.deviceType},
            {"device_os_version", s.deviceOsVersion},
            {"app_version", s.appVersion},
            {"city", s.city},
            {"country", s.country},
            {"created_at", s.createdAt},
            {"last_active_at", s.lastUsedAt},
            {"is_current", current}};
}

} // namespace

DeviceFacts readDeviceInfo(const Json& body) {
    Json info = Json::object();
    // An absent or null device_info leaves info empty, so every field takes its fallback, such as
    // a device name of "Unknown Device".
    if (const auto it = body.find("device_info"); it != body.end() && !it->is_null()) {
        if (!it->is_object())
            throw ApiError(400, "Field \"device_info\" must be an object");
        info = *it;
    }
    return {deviceField(info, "device_id", "unknown"),
            deviceField(info, "device_name", "Unknown Device"),
            deviceField(info, "device_type", "unknown"),
            deviceField(info, "device_os_version", "unknown"),
            deviceField(info, "app_version", "unknown")};
}

Json openDeviceSession(ApiContext& context, const Account& account, const DeviceFacts& device) {
    const std::int64_t now = context.clock.nowMs();
    DeviceSession session;
    session.id = randomId();
    session.accountId = account.id;
    session.deviceId = device.id;
    session.deviceName = device.name;
    session.deviceType = device.type;
    session.deviceOsVersion = device.osVersion;
    session.appVersion = device.appVersion;
    // No address-to-place lookup is made: the service sends no one's address anywhere.
    session.city = kUnknownLocation;
    session.country = kUnknownLocation;
    session.createdAt = now;
    session.lastUsedAt = now;

    // Only the refresh token's hash is stored. The plain token goes out in this answer for the
    // client to keep.
    const IssuedRefreshToken refresh = issueRefreshToken();
    context.store.insertSession(session, refresh.hash);
    return {{"token", context.accessTokens.issue(account.id, account.email, session.id)},
            {"refresh_token", refresh.token},
            {"user", {{"id", account.id}, {"email", account.email}}}};
}

void registerSessionRoutes(httplib::Server& server, ApiContext& context) {
    server.Get("/auth/sessions", [&](const httplib::Request& request, httplib::Response& response) {
        const Caller caller = authenticate(request, context);
        Json list = Json::array();
        for (const auto& s : context.store.sessionsOf(caller.account.id))
            list.push_back(sessionJson(s, s.id == caller.session.id));
        reply(response, list);
    });

    server.Delete("/auth/sessions/([^/]+)", [&](const httplib::Request& request,
                                                httplib::Response& response) {
        const Caller caller = authenticate(request, context);
        // The path segment is any non-empty text without a slash. It is passed together with the
        // caller's account id, and a false result becomes a 404.
        if (!context.store.deleteSession(caller.account.id, request.matches[1]))
            throw ApiError(404, "Session not found. It may have been revoked already.");
        reply(response, {{"message", "Session revoked"}});
    });

    server.Delete("/auth/sessions",
                  [&](const httplib::Request& request, httplib::Response& response) {
                      const Caller caller = authenticate(request, context);
                      context.store.deleteSessionsOf(caller.account.id);
                      reply(response, {{"message", "All sessions revoked"}});
                  });
}

} // namespace velnor::accountd
