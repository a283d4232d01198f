/*
 * Tests SnipsDrawerController against a real VaultService kept in a temporary folder. Before each
 * test, the fixture creates a vault with a master password and hands it to the drawer. The tests
 * cover seeding the defaults into an empty vault, the add form's checks and the shape of the
 * stored record, the behaviour with a locked vault, and how long a copied command stays marked.
 * Most checks read both the controller's snips list and the vault's stored JSON, so what is shown
 * and what is saved are compared together.
 */
#include "SnipsDrawerController.h"

#include "vault/VaultService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace velnor {
namespace {

class SnipsDrawerTest : public ::testing::Test {
protected:
    // The vault is created, and so unlocked, before the drawer gets it; the locked-vault test
    // locks it again afterwards.
    void SetUp() override {
        vault = std::make_unique<VaultService>(folder.path());
        vault->createVault(QStringLiteral("master"));
        drawer.setVaultService(vault.get());
    }
    // Collects each snip's description in list order, so a whole ordering can be compared as one
    // QStringList.
    QStringList descriptions() const {
        QStringList out;
        for (const QVariant& snip : drawer.snips())
            out << snip.toMap().value("description").toString();
        return out;
    }

    // Members are destroyed in reverse order: the drawer first, then the vault service, then the
    // folder, so the drawer's vault pointer and the vault's files outlive everything that uses
    // them.
    QTemporaryDir folder;
    std::unique_ptr<VaultService> vault;
    SnipsDrawerController drawer;
};

TEST_F(SnipsDrawerTest, EmptyVaultGetsTheThreeDefaultsOnceInOrder) {
    // A fresh controller reports loading until loadSnips() has run.
    EXPECT_TRUE(drawer.isLoading());
    drawer.loadSnips();
    EXPECT_FALSE(drawer.isLoading());
    EXPECT_EQ(descriptions(), QStringList({"Check Memory", "Find Node Process", "System Monitor"}));
    // The stored JSON is checked as well as the list: the seeded records must carry no updatedAt
    // field.
    const auto stored = vault->getSnips().toJson();
    EXPECT_EQ(stored[0]["command"], "free -h");
    EXPECT_FALSE(stored[0].contains("updatedAt"));

    // A second controller on the same, now non-empty, vault must not seed again: the count stays
    // at 3.
    SnipsDrawerController reopened;
    reopened.setVaultService(vault.get());
    reopened.loadSnips();
    EXPECT_EQ(vault->getSnips().size(), 3);
}

TEST_F(SnipsDrawerTest, AddFormChecksInOrderAndStoresTrimmedRecordsWithoutUpdatedAt) {
    drawer.loadSnips();
    QSignalSpy errors(&drawer, &SnipsDrawerController::errorShown);
    struct Case {
        QString description;
        QString command;
        QString message;
    };
    // QString length counts UTF-16 units, so this is 21 units but only 11 visible characters, one
    // unit over the 20 limit.
    const QString twentyOneUnits = QStringLiteral("😀😀😀😀😀😀😀😀😀😀x"); // 10 pairs + 1
    // Each case breaks exactly one rule. Whitespace-only input counts as empty, and 501 characters
    // is one over the command limit.
    const std::vector<Case> cases = {
        {"   ", "ls", "Please enter a description"},
        {twentyOneUnits, "ls", "Description must be 20 characters or less"},
        {"List", " \n ", "Please enter a command"},
        {"List", QString(501, 'x'), "Command must be 500 characters or less"},
    };
    drawer.setShowAddForm(true);
    for (const Case& c : cases) {
        EXPECT_FALSE(drawer.saveSnip(c.description, c.command));
        // ASSERT stops the loop before takeLast() could run on an empty spy.
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.takeLast().at(0).toString(), c.message);
    }
    EXPECT_TRUE(drawer.showAddForm()); // the form keeps its input after a refusal

    QSignalSpy added(&drawer, &SnipsDrawerController::successShown);
    // Surrounding spaces and the trailing newline are expected to be trimmed, giving "Disk" and
    // "df -h".
    EXPECT_TRUE(drawer.saveSnip("  Disk  ", "  df -h\n"));
    EXPECT_FALSE(drawer.showAddForm());
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].at(0).toString(), "Snip added successfully!");
    EXPECT_EQ(descriptions().last(), "Disk");
    const auto record = vault->getSnips().toJson().back();
    // Keys are gathered in iteration order, so the comparison checks field order as well as the
    // absence of updatedAt.
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"description", "command", "createdAt", "id"}));
    EXPECT_EQ(record["command"], "df -h");
}

TEST_F(SnipsDrawerTest, LockedVaultNeitherSpinsForeverNorPretendsToSave) {
    vault->lockVault();
    drawer.loadSnips();
    EXPECT_FALSE(drawer.isLoading());
    EXPECT_TRUE(drawer.snips().isEmpty());

    QSignalSpy errors(&drawer, &SnipsDrawerController::errorShown);
    drawer.setShowAddForm(true);
    EXPECT_FALSE(drawer.saveSnip("Disk", "df -h"));
    EXPECT_EQ(errors.takeLast().at(0).toString(),
              "Failed to save snip: Exception: Vault is locked");
    EXPECT_TRUE(drawer.showAddForm());
}

// Uses the real application clipboard. The mark must still be there at 1.5 s and gone within the
// next 2 s.
TEST_F(SnipsDrawerTest, CopyPutsTheCommandOnTheClipboardAndMarksItForTwoSeconds) {
    drawer.copyToClipboard("htop");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "htop");
    EXPECT_EQ(drawer.copiedCommand(), "htop");
    QTest::qWait(1500);
    EXPECT_EQ(drawer.copiedCommand(), "htop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawer.copiedCommand().isEmpty(); }, 2000));
}

} // namespace
} // namespace velnor
