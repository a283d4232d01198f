#pragma once

#include "api/ApiContext.h"

#include <string>

namespace velnor::accountd {

// Six-digit codes mailed for e-mail verification ("verify") and password
// resets ("reset"). Only a keyed hash is stored: a plain hash of six digits
// would be reversed by trying all million of them.
class OneTimeCodes {
public:
    explicit OneTimeCodes(ApiContext& context) : m_context(context) {}

    // Creates a new code (replacing the previous one) and returns it for mailing.
    std::string issue(const std::string& accountId, const std::string& purpose);
    // True once for the right code within its lifetime and attempt limit.
    bool redeem(const std::string& accountId, const std::string& purpose, const std::string& code);

private:
    std::string hashOf(const std::string& accountId, const std::string& purpose,
                       const std::string& code) const;

    ApiContext& m_context;
};

} // namespace velnor::accountd
