#pragma once

#include "vault/VaultService.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <nlohmann/json.hpp>

namespace velnor::test {

// An unlocked vault in a temporary folder with a clock that ticks one
// millisecond per reading, so every id and timestamp is distinct and known.
struct TestVault {
    TestVault() { vault.createVault(QStringLiteral("correct horse battery")); }

    Clock clock() { return [this] { return ++now; }; }
    nlohmann::ordered_json hosts() const { return vault.getHosts().toJson(); }
    nlohmann::ordered_json keys() const { return vault.getSshKeys().toJson(); }
    nlohmann::ordered_json snips() const { return vault.getSnips().toJson(); }

    QTemporaryDir folder;
    qint64 now = 1'700'000'000'000;
    VaultService vault{folder.path(), [this] { return ++now; }};
};

// Runs the event loop until the condition holds; false when it never did.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The keys of a JSON object in their stored order.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

} // namespace velnor::test
