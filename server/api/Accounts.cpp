/*
 * Handles the sign-in family of requests: sign-up, verification, login, password reset and account
 * deletion. Each handler first validates the body, then spends a token from the per-client-address
 * limiter. Where mail or failed logins are involved, it also checks an hourly per-address
 * allowance kept in the store. Answers are shaped so that a caller cannot tell whether an address
 * has an account. Sign-up and forgot-password reply the same either way, and login runs a dummy
 * hash for unknown addresses. Verification and login end by opening a device session.
 */
#include "ApiError.h"
#include "api/AuthGuard.h"
#include "api/Messages.h"
#include "api/OneTimeCodes.h"
#include "api/Routes.h"
#include "crypto/Random.h"

namespace velnor::accountd {

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr const char* kMailEvent = "mail";
constexpr const char* kLoginFailureEvent = "login_failure";

// Rounds the wait up to whole seconds, at least 1, which also covers zero or negative waits. 1500
// ms gives "2 seconds". 130000 ms gives 130 s, which is at least 120, so it reads "3 minutes"
// ((130+59)/60). The seconds also become the Retry-After header.
ApiError tooManyRequests(const std::string& what, std::int64_t waitMs) {
    const int seconds = static_cast<int>(std::max<std::int64_t>(1, (waitMs + 999) / 1000));
    const std::string wait = seconds >= 120 ? std::to_string((seconds + 59) / 60) + " minutes"
                                            : std::to_string(seconds) + " seconds";
    return ApiError(429, what + " Please try again in " + wait + ".", seconds);
}

// An hourly allowance per e-mail address, kept in the store so every instance
// sees it. Counted for unknown addresses too, so a 429 reveals nothing about
// whether an account exists.
void checkHourlyAllowance(ApiContext& context, const std::string& email, const char* kind,
                          int allowance, const std::string& what) {
    const std::int64_t now = context.clock.nowMs();
    // Counts this kind of event for the address within the last hour. The wait lasts until the
    // oldest one leaves the window. With an allowance of 5 and the oldest event 50 minutes ago,
    // the wait is 600000 ms, "10 minutes".
    const EventWindow window = context.store.addressEvents(email, kind, now - kHourMs);
    if (window.count >= allowance)
        throw tooManyRequests(what, window.oldestAt + kHourMs - now);
}

} // namespace

// acquire returns the seconds until the client address may try again. Any positive value refuses
// the request.
void limitAuthRequests(const httplib::Request& request, ApiContext& context) {
    const int waitSeconds =
        context.authLimiter.acquire(clientAddress(request, context.trustForwardedFor));
    if (waitSeconds > 0)
        throw tooManyRequests("Too many requests.", waitSeconds * std::int64_t{1000});
}

void registerAccountRoutes(httplib::Server& server, ApiContext& context) {
    server.Post("/auth/signup", [&](const httplib::Request& request, httplib::Response& response) {
        const Json body = parseBody(request);
        const std::string email = normalizeEmail(requireText(body, "email", 320));
        const std::string password = requireText(body, "password", kMaxPasswordBytes);
        checkNewPassword(password);
        readDeviceInfo(body); // validated only: the session opens at verification
        // Body validation comes first, so a malformed request is refused without spending a
        // limiter token.
        limitAuthRequests(request, context);
        checkHourlyAllowance(context, email, kMailEvent, context.limits.mailsPerHour,
                             "Too many codes were requested for this address.");

        const std::int64_t now = context.clock.nowMs();
        const std::string hash = context.passwords.hash(password);
        // The event is recorded before the account lookup, so every sign-up counts against the
        // allowance, whatever happens to the address.
        context.store.recordAddressEvent(email, kMailEvent, now);
        OneTimeCodes codes(context);

        // New accounts start unverified, with the password hash computed above.
        Account fresh{randomId(), email, hash, false, now};
        // A false return leads to a lookup by address. If that finds nothing, no mail goes out,
        // but the reply below is still the same.
        if (context.store.insertAccount(fresh)) {
            context.mailer.send({email, "verify", codes.issue(fresh.id, "verify")});
        } else if (auto existing = context.store.accountByEmail(email)) {
            if (existing->verified) {
                // The answer must not differ from a new sign-up; the owner is told by mail.
                context.mailer.send({email, "notice", std::nullopt});
            } else {
                // Nobody has proven this mailbox yet: the latest sign-up sets the password.
                context.store.setPasswordHash(existing->id, hash);
                context.mailer.send({email, "verify", codes.issue(existing->id, "verify")});
            }
        }
        // Every branch ends with this one reply.
        reply(response, {{"message", "Verification code sent. Please check your email."}});
    });

    server.Post("/auth/verify", [&](const httplib::Request& request, httplib::Response& response) {
        const Json body = parseBody(request);
        const std::string email = normalizeEmail(requireText(body, "email", 320));
        const std::string code = requireText(body, "code", 64);
        const DeviceFacts device = readDeviceInfo(body);
        limitAuthRequests(request, context);

        OneTimeCodes codes(context);
        auto account = context.store.accountByEmail(email);
        // An unknown address and a wrong code give the same error, so verification reveals nothing
        // about which addresses have accounts.
        if (!account || !codes.redeem(account->id, "verify", code))
            throw ApiError(400, messages::kBadVerifyCode);
        context.store.markVerified(account->id);
        // The local copy is updated so the session opens for a verified account without reading it
        // back from the store.
        account->verified = true;
        reply(response, openDeviceSession(context, *account, device));
    });

    server.Post("/auth/login", [&](const httplib::Request& request, httplib::Response& response) {
        const Json body = parseBody(request);
        const std::string email = normalizeEmail(requireText(body, "email", 320));
        const std::string password = requireText(body, "password", kMaxPasswordBytes);
        const DeviceFacts device = readDeviceInfo(body);
        limitAuthRequests(request, context);
        // The allowance is checked before the password. Once it is used up, even the right
        // password gets a 429 until the oldest failure is an hour old.
        checkHourlyAllowance(context, email, kLoginFailureEvent, context.limits.failedLoginsPerHour,
                             "Too many failed logins for this account.");

        const auto account = context.store.accountByEmail(email);
        // For an unknown address, the comma expression runs the dummy check for its cost, discards
        // the result and yields false. The timing then resembles a wrong password.
        const bool passwordMatches = account
                                         ? context.passwords.verify(account->passwordHash, password)
                                         : (context.passwords.verifyAgainstDummy(password), false);
        if (!passwordMatches) {
            // Only failures are recorded. A later successful login does not clear them.
            context.store.recordAddressEvent(email, kLoginFailureEvent, context.clock.nowMs());
            throw ApiError(401, messages::kBadLogin);
        }
        // This is checked after the password, so the 403 is only seen by someone who knows it.
        if (!account->verified)
            throw ApiError(403, messages::kNotVerified);
        // The plaintext is at hand only here, so an outdated hash is replaced during a successful
        // login.
        if (context.passwords.needsRehash(account->passwordHash))
            context.store.setPasswordHash(account->id, context.passwords.hash(password));
        reply(response, openDeviceSession(context, *account, device));
    });

    server.Post("/auth/forgot-password", [&](const httplib::Request& request,
                                             httplib::Response& response) {
        const Json body = parseBody(request);
        const std::string email = normalizeEmail(requireText(body, "email", 320));
        limitAuthRequests(request, context);
        checkHourlyAllowance(context, email, kMailEvent, context.limits.mailsPerHour,
                             "Too many codes were requested for this address.");
        // Recorded for unknown addresses too, keeping the 429 uninformative.
        context.store.recordAddressEvent(email, kMailEvent, context.clock.nowMs());
        if (const auto account = context.store.accountByEmail(email)) {
            OneTimeCodes codes(context);
            context.mailer.send({email, "reset", codes.issue(account->id, "reset")});
        }
        reply(response,
              {{"message", "If an account exists for this address, a reset code has been sent."}});
    });

    server.Post(
        "/auth/reset-password", [&](const httplib::Request& request, httplib::Response& response) {
            const Json body = parseBody(request);
            const std::string email = normalizeEmail(requireText(body, "email", 320));
            const std::string code = requireText(body, "code", 64);
            const std::string password = requireText(body, "new_password", kMaxPasswordBytes);
            checkNewPassword(password);
            limitAuthRequests(request, context);

            OneTimeCodes codes(context);
            const auto account = context.store.accountByEmail(email);
            // Same shared error as verification, for the same reason.
            if (!account || !codes.redeem(account->id, "reset", code))
                throw ApiError(400, messages::kBadResetCode);
            // Every device has to sign in again with the new password.
            context.store.resetPassword(account->id, context.passwords.hash(password));
            reply(response, {{"message", "Password has been reset. Please log in with "
                                         "your new password."}});
        });

    server.Delete("/auth/delete-account",
                  [&](const httplib::Request& request, httplib::Response& response) {
                      // The account comes from the caller's credentials, not from the body. A
                      // request without valid credentials stops in authenticate.
                      const Caller caller = authenticate(request, context);
                      context.store.deleteAccount(caller.account.id);
                      reply(response, {{"message", "Account deleted"}});
                  });
}

} // namespace velnor::accountd
