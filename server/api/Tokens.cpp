#include "ApiError.h"
#include "api/Messages.h"
#include "api/Routes.h"
#include "tokens/RefreshTokens.h"

namespace velnor::accountd {

namespace {

// Both renewal routes answer alike: a new access token for a live session,
// 401 for a revoked, expired or unknown refresh token. The refresh token
// itself is not rotated; the client keeps the one it got at sign-in.
void renewAccessToken(ApiContext& context, const httplib::Request& request,
                      httplib::Response& response) {
    const Json body = parseBody(request);
    const std::string token = requireText(body, "refresh_token", 4096);
    const auto session = context.store.sessionByRefreshHash(refreshTokenHash(token));
    if (!session)
        throw ApiError(401, messages::kSessionInvalid);

    const std::int64_t now = context.clock.nowMs();
    if (now - session->lastUsedAt > kRefreshIdleLimitMs ||
        now - session->createdAt > kRefreshAbsoluteLimitMs) {
        context.store.deleteSession(session->accountId, session->id);
        throw ApiError(401, messages::kSessionExpired);
    }
    const auto account = context.store.accountById(session->accountId);
    if (!account)
        throw ApiError(401, messages::kSessionInvalid);
    context.store.touchSession(session->id, now);
    reply(response,
          {{"token", context.accessTokens.issue(account->id, account->email, session->id)}});
}

} // namespace

void registerTokenRoutes(httplib::Server& server, ApiContext& context) {
    server.Post("/auth/refresh", [&](const httplib::Request& request, httplib::Response& response) {
        renewAccessToken(context, request, response);
    });
    server.Post("/auth/validate-and-refresh",
                [&](const httplib::Request& request, httplib::Response& response) {
                    renewAccessToken(context, request, response);
                });
}

} // namespace velnor::accountd
