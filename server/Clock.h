#pragma once

#include <chrono>
#include <cstdint>

namespace velnor::accountd {

// Every expiry and rate-limit decision reads time through this interface, so
// tests can move time forward instead of waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual std::int64_t nowMs() const = 0;
    std::int64_t nowSeconds() const { return nowMs() / 1000; }
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace velnor::accountd
