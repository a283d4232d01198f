#pragma once

// Texts of refusals that several routes share. The client shows them as they
// are, so each tells the user what to do next.
namespace velnor::accountd::messages {

inline constexpr const char* kNotAuthenticated = "Authentication required. Please log in.";
inline constexpr const char* kSessionInvalid = "Session revoked or invalid. Please log in again.";
inline constexpr const char* kSessionExpired = "Your session has expired. Please log in again.";
inline constexpr const char* kBadLogin = "Invalid email or password";
inline constexpr const char* kNotVerified =
    "Please verify your email first. Sign up again with this address to get a new code.";
inline constexpr const char* kBadVerifyCode =
    "Invalid or expired verification code. Please check the code or request a new one.";
inline constexpr const char* kBadResetCode =
    "Invalid or expired reset code. Please check the code or request a new one.";
inline constexpr const char* kUnavailable =
    "The service is temporarily unavailable. Please try again later.";
inline constexpr const char* kInternal =
    "Something went wrong on our side. Please try again later.";

} // namespace velnor::accountd::messages
