/*
 * Checks RateLimiter as a token bucket per key: a burst allowed at once, then refill at a
 * per-minute rate, driven by a clock the test moves by hand.
 */
#include "limits/RateLimiter.h"

#include <gtest/gtest.h>

using namespace velnor::accountd;

namespace {

class StepClock final : public Clock {
public:
    // Reads the public `now`, which the test changes directly between calls.
    std::int64_t nowMs() const override { return now; }
    std::int64_t now = 0;
};

TEST(RateLimiter, AllowsTheBurstThenRefillsAtTheRatePerAddress) {
    StepClock clock;
    // acquire returns 0 when a request is allowed, or else the seconds to wait; at 6 per minute a
    // token takes 60 / 6 = 10 s.
    RateLimiter limiter(clock, 2, 6); // one token every 10 s

    EXPECT_EQ(limiter.acquire("a"), 0);
    EXPECT_EQ(limiter.acquire("a"), 0);
    EXPECT_EQ(limiter.acquire("a"), 10);
    EXPECT_EQ(limiter.acquire("b"), 0) << "addresses have their own buckets";

    clock.now += 4'000;
    // A refused call takes no token: 4 s refill 0.4 of a token, leaving 0.6 × 10 = 6 s.
    EXPECT_EQ(limiter.acquire("a"), 6);
    clock.now += 6'000;
    EXPECT_EQ(limiter.acquire("a"), 0);
    EXPECT_GT(limiter.acquire("a"), 0);

    // Idle time refills no further than the burst.
    clock.now += 3'600'000;
    // An hour would refill 360 tokens, but the bucket holds at most the burst of 2.
    EXPECT_EQ(limiter.acquire("a"), 0);
    EXPECT_EQ(limiter.acquire("a"), 0);
    EXPECT_GT(limiter.acquire("a"), 0);
}

} // namespace
