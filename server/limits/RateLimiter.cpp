/*
 * Keeps one token bucket per key in a map guarded by one mutex, and refills it lazily: acquire
 * tops up a bucket only when its key is seen again, from the time since its last update. New keys
 * start full and pay their first token at once. When more than kPruneThreshold keys are tracked,
 * each acquire first drops every bucket that would be full by now.
 */
#include "limits/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace velnor::accountd {

namespace {
// Beyond this many tracked addresses, full buckets are dropped: a full bucket
// behaves exactly like a missing one, so forgetting it changes nothing.
constexpr std::size_t kPruneThreshold = 10000;
} // namespace

RateLimiter::RateLimiter(const Clock& clock, int burst, int perMinute)
    : m_clock(clock), m_burst(std::max(burst, 1)), m_tokensPerMs(std::max(perMinute, 1) / 60000.0) {
}

int RateLimiter::acquire(const std::string& key) {
    const std::int64_t now = m_clock.nowMs();
    std::lock_guard lock(m_mutex);
    if (m_buckets.size() > kPruneThreshold)
        forgetIdleBuckets(now);

    auto [it, inserted] = m_buckets.try_emplace(key, Bucket{m_burst, now});
    Bucket& bucket = it->second;
    if (!inserted) {
        // Clamped at zero so a clock that steps back adds no tokens, instead of removing them.
        const auto elapsed = std::max<std::int64_t>(now - bucket.updatedMs, 0);
        bucket.tokens = std::min(m_burst, bucket.tokens + elapsed * m_tokensPerMs);
        bucket.updatedMs = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // Worked example: perMinute 60 gives 0.001 tokens per ms; with 0.4 tokens left the wait is 0.6
    // / 0.001 = 600 ms, rounded up to 1 second. A wait under a second still reports 1, so 0 always
    // means go ahead.
    const double waitMs = (1.0 - bucket.tokens) / m_tokensPerMs;
    return std::max(1, static_cast<int>(std::ceil(waitMs / 1000.0)));
}

void RateLimiter::forgetIdleBuckets(std::int64_t nowMs) {
    std::erase_if(m_buckets, [&](const auto& entry) {
        const Bucket& b = entry.second;
        return b.tokens + (nowMs - b.updatedMs) * m_tokensPerMs >= m_burst;
    });
}

} // namespace velnor::accountd
