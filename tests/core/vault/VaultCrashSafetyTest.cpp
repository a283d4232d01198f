// A process that saves in a loop is killed at random moments; whatever moment the
// kill lands on, the vault file left behind must open to a complete document.
#include "VaultTestSupport.h"

#include <QDir>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;

const QString kPassword = QStringLiteral("crash test");

// Reports on `ready` once unlocked and once more after its first save, so the
// parent can time a save on this machine (sanitizers and load change it tenfold).
[[noreturn]] void saveForever(const QString& folder, int ready) {
    VaultService vault(folder);
    if (!vault.unlockVault(kPassword))
        _exit(3);
    for (int i = 0;; ++i) {
        if (i < 2 && write(ready, "x", 1) != 1)
            _exit(4);
        vault.addSnip(
            {{"description", "snip"}, {"command", "echo " + std::to_string(i)}, {"createdAt", i}});
    }
}

bool awaitSignal(int fd) {
    char byte = 0;
    return read(fd, &byte, 1) == 1;
}

TEST(VaultCrashSafety, KilledSavesAlwaysLeaveACompleteVault) {
    test::VaultSandbox sandbox;
    {
        auto vault = sandbox.makeService();
        vault->createVault(kPassword);
        // Hundreds of hosts make every write large enough to be caught halfway.
        Json document = vault->document()->json();
        for (int i = 0; i < 300; ++i)
            document["hosts"].push_back(
                {{"id", std::to_string(i)}, {"name", std::string(200, 'h')}});
        vault->replaceDocument(VaultDocument::fromJson(document));
        vault->saveVault();
    }

    std::mt19937 random(std::random_device{}());
    qsizetype lastSnipCount = 0;
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(pipeFds[0]);
            saveForever(sandbox.folder(), pipeFds[1]);
        }
        close(pipeFds[1]);
        const bool unlocked = awaitSignal(pipeFds[0]);
        const auto saveStart = std::chrono::steady_clock::now();
        const bool firstSaveDone = unlocked && awaitSignal(pipeFds[0]);
        const auto saveTime = std::chrono::steady_clock::now() - saveStart;
        if (firstSaveDone) {
            // Somewhere within the next three saves: mostly in the middle of one.
            const auto window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);
            std::uniform_int_distribution<long> delay(0, std::max<long>(1, window.count()));
            usleep(static_cast<useconds_t>(delay(random)));
        }
        kill(child, SIGKILL);
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(firstSaveDone && WIFSIGNALED(status))
            << "the saver stopped by itself in round " << round;

        auto survivor = sandbox.makeService();
        ASSERT_TRUE(survivor->unlockVault(kPassword)) << "round " << round;
        EXPECT_EQ(survivor->getHosts().size(), 300);
        // The file never goes back to an older document.
        EXPECT_GE(survivor->getSnips().size(), lastSnipCount);
        lastSnipCount = survivor->getSnips().size();
    }
    // Unlocking cleared what the interrupted writes left behind.
    EXPECT_EQ(QDir(sandbox.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"vault.encrypted"});
}

} // namespace
} // namespace velnor
