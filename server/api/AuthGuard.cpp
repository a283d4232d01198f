/*
 * Turns a request's bearer access token into the caller's account and device session, or throws
 * ApiError 401 with a message the client shows. The token is checked first, and then the session
 * and account it names are loaded from the store. A token that is still valid therefore stops
 * working once its session is gone.
 */
#include "api/AuthGuard.h"

#include "ApiError.h"
#include "api/Messages.h"

namespace velnor::accountd {

Caller authenticate(const httplib::Request& request, ApiContext& context) {
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (!header.starts_with(kBearer) || header.size() == kBearer.size())
        throw ApiError(401, messages::kNotAuthenticated);

    const auto check = context.accessTokens.check(header.substr(kBearer.size()));
    switch (check.outcome) {
    case AccessTokens::Outcome::Invalid:
        throw ApiError(401, messages::kSessionInvalid);
    case AccessTokens::Outcome::Expired:
        throw ApiError(401, messages::kSessionExpired);
    case AccessTokens::Outcome::Valid:
        break;
    }
    auto session = context.store.sessionById(check.claims.sessionId);
    // A session that belongs to a different account than the token names is refused in the same
    // way as a missing one.
    if (!session || session->accountId != check.claims.accountId)
        throw ApiError(401, messages::kSessionInvalid);
    auto account = context.store.accountById(session->accountId);
    if (!account)
        throw ApiError(401, messages::kSessionInvalid);
    return {std::move(*account), std::move(*session)};
}

} // namespace velnor::accountd
