// A process that saves in a loop is killed at random moments; whatever moment the
// kill lands on, the vault file left behind must open to a complete document.
#include "VaultTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

const QString kPassword = QStringLiteral("crash test");

[[noreturn]] void saveForever(const QString& folder) {
    VaultService vault(folder);
    if (!vault.unlockVault(kPassword))
        _exit(3);
    for (int i = 0;; ++i)
        vault.addSnip({{"description", "snip"}, {"command", "echo " + std::to_string(i)}, {"createdAt", i}});
}

TEST(VaultCrashSafety, KilledSavesAlwaysLeaveACompleteVault) {
    test::VaultSandbox sandbox;
    {
        auto vault = sandbox.makeService();
        vault->createVault(kPassword);
        // A few hundred hosts make every write large enough to be caught halfway.
        Json document = vault->document()->json();
        for (int i = 0; i < 500; ++i)
            document["hosts"].push_back({{"id", std::to_string(i)}, {"name", std::string(200, 'h')}});
        vault->replaceDocument(VaultDocument::fromJson(document));
        vault->saveVault();
    }

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicros(5'000, 150'000);
    qsizetype lastSnipCount = 0;
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            saveForever(sandbox.folder());

        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself in round " << round;

        auto survivor = sandbox.makeService();
        ASSERT_TRUE(survivor->unlockVault(kPassword)) << "round " << round;
        EXPECT_EQ(survivor->getHosts().size(), 500);
        // The file never goes back to an older document.
        EXPECT_GE(survivor->getSnips().size(), lastSnipCount);
        lastSnipCount = survivor->getSnips().size();
    }
    EXPECT_GT(lastSnipCount, 0) << "no save finished; the kills proved nothing";
    // Unlocking cleared what the interrupted writes left behind.
    EXPECT_EQ(QDir(sandbox.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"vault.encrypted"});
}

} // namespace
} // namespace velnor
