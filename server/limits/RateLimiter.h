#pragma once

#include "Clock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velnor::accountd {

// A token bucket per key (the client address): up to `burst` requests at once,
// refilled at `perMinute` requests per minute. Kept in memory: each instance
// limits what reaches it, which is what protects its own CPU from password
// hashing floods; the limits that must hold across instances live in the store.
class RateLimiter {
public:
    RateLimiter(const Clock& clock, int burst, int perMinute);

    // Takes one token for `key`. Returns 0 when the request may go ahead,
    // otherwise the whole seconds until the next token is available.
    int acquire(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::int64_t updatedMs;
    };
    void forgetIdleBuckets(std::int64_t nowMs);

    const Clock& m_clock;
    double m_burst;
    double m_tokensPerMs;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

} // namespace velnor::accountd
