#include "HostsController.h"
#include "KeyEditorController.h"
#include "KeysController.h"
#include "PagesTestSupport.h"
#include "SnipEditorController.h"
#include "SnipsController.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace velnor;
using namespace velnor::test;
using json = nlohmann::ordered_json;

namespace {

QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(role).toString());
    return values;
}

QStringList field(const QVariantList& records, const char* key)
{
    QStringList values;
    for (const QVariant& record : records)
        values.append(record.toMap().value(key).toString());
    return values;
}

json host(const char* id, json label)
{
    json record = {{"id", id}, {"name", id}, {"hostname", std::string(id) + ".example"}, {"username", "root"}};
    if (!label.is_null())
        record["label"] = label;
    return record;
}

} // namespace

TEST(HostsPage, ChipsFollowFirstOccurrenceAndTheFilterComparesExactly)
{
    TestVault vault;
    for (const json& record : {host("a", "prod"), host("b", nullptr), host("c", "Prod"), host("d", "All"),
                               host("e", "prod"), host("f", 12), host("g", "dev")})
        vault.vault.addHost(record);

    HostsController page(vault.vault);
    EXPECT_EQ(page.labels(), (QStringList{"All", "prod", "Prod", "dev"}));
    EXPECT_EQ(column(*page.hosts(), HostListModel::HostIdRole), (QStringList{"a", "b", "c", "d", "e", "f", "g"}));

    page.setSelectedLabel("prod");
    EXPECT_EQ(column(*page.hosts(), HostListModel::HostIdRole), (QStringList{"a", "e"}));
    page.setSelectedLabel("Prod");
    EXPECT_EQ(column(*page.hosts(), HostListModel::HostIdRole), (QStringList{"c"}));

    // The last "dev" host goes: the label stays selected with nothing to show.
    page.setSelectedLabel("dev");
    page.deleteHost("g");
    EXPECT_EQ(page.selectedLabel(), "dev");
    EXPECT_EQ(page.labels(), (QStringList{"All", "prod", "Prod"}));
    EXPECT_EQ(page.hosts()->rowCount(), 0);
}

TEST(HostsPage, TilesShowFallbacksAndHandTheStoredRecordOn)
{
    TestVault vault;
    vault.vault.addHost({{"id", "1"}, {"hostname", "h"}, {"username", "u"}, {"port", 2222}, {"createdAt", 5}});
    vault.vault.addHost({{"id", "2"}, {"name", "Named"}});

    HostsController page(vault.vault);
    EXPECT_EQ(column(*page.hosts(), HostListModel::NameRole), (QStringList{"Unknown", "Named"}));
    EXPECT_EQ(column(*page.hosts(), HostListModel::SubtitleRole), (QStringList{"u@h", "@"}));

    const QVariantMap record = page.hostRecord(page.hosts()->index(0, 0).data(HostListModel::VaultIndexRole).toInt());
    EXPECT_EQ(record.value("port").toLongLong(), 2222);
    EXPECT_EQ(record.value("createdAt").toLongLong(), 5);
    EXPECT_TRUE(page.hostRecord(99).isEmpty());
}

TEST(HostsPage, ALockedVaultShowsNothingButTheAllChip)
{
    TestVault vault;
    vault.vault.addHost(host("a", "prod"));
    vault.vault.lockVault();
    HostsController page(vault.vault);
    EXPECT_EQ(page.labels(), QStringList{"All"});
    EXPECT_EQ(page.hosts()->rowCount(), 0);
}

TEST(KeysPage, ListsWithFallbacksAndDeletesWithoutTouchingHosts)
{
    TestVault vault;
    const QString used = vault.vault.addSshKey({{"title", "Deploy"}, {"keyType", "Not Supported"}});
    vault.vault.addSshKey({{"privateKey", "k"}});
    vault.vault.addHost({{"id", "h"}, {"authMethod", "ssh_key"}, {"sshKeyId", used.toStdString()}});

    KeysController page(vault.vault);
    EXPECT_EQ(field(page.keys(), "title"), (QStringList{"Deploy", "Untitled Key"}));
    EXPECT_EQ(field(page.keys(), "keyType"), (QStringList{"Not Supported", "Unknown"}));

    QSignalSpy succeeded(&page, &KeysController::succeeded);
    page.deleteKey(used);
    EXPECT_EQ(field(page.keys(), "title"), QStringList{"Untitled Key"});
    ASSERT_EQ(succeeded.count(), 1);
    EXPECT_EQ(succeeded.at(0).at(0).toString(), "SSH key deleted successfully");
    EXPECT_EQ(vault.hosts()[0]["sshKeyId"], used.toStdString());

    QSignalSpy errors(&page, &KeysController::errorOccurred);
    vault.vault.lockVault();
    page.deleteKey("whatever");
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Failed to delete key: Exception: Vault is locked");
    EXPECT_EQ(page.keys().size(), 1) << "a failed delete does not reload";
}

TEST(KeyEditor, ChecksInOrder)
{
    TestVault vault;
    struct Row {
        QString title, key;
        bool hasPassphrase;
        QString passphrase, expected;
    };
    const std::vector<Row> rows = {
        {"   ", "", true, "", "Please enter a title for the SSH key"},
        {"T", " \n ", true, "", "Please enter the private key"},
        {"T", "k", true, "", "Please enter the passphrase"},
        {"T", "k", true, "   ", ""},
        {"T", "k", false, "", ""},
    };
    for (const Row& row : rows) {
        KeyEditorController editor(vault.vault, vault.clock());
        editor.setProperty("title", row.title);
        editor.keyInput()->setText(row.key);
        editor.setProperty("hasPassphrase", row.hasPassphrase);
        editor.setProperty("passphrase", row.passphrase);
        EXPECT_EQ(editor.validate(), row.expected) << row.title.toStdString() << "/" << row.key.toStdString();
    }
}

TEST(KeyEditor, StoresTrimmedKeyAndThePassphraseOnlyWhileTicked)
{
    TestVault vault;
    const QString publicKey = "ssh-ed25519 AAAAC3Nza user@host";
    for (bool ticked : {true, false}) {
        KeyEditorController editor(vault.vault, vault.clock());
        editor.setProperty("title", "  Laptop ");
        editor.keyInput()->setText("\n\n" + publicKey + "\n");
        editor.setProperty("hasPassphrase", true);
        editor.setProperty("passphrase", " secret ");
        editor.setProperty("hasPassphrase", ticked);
        QSignalSpy finished(&editor, &KeyEditorController::finished);
        ASSERT_TRUE(QCoro::waitFor(editor.saveKey()));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toString(), "SSH key added successfully!");
    }
    const json keys = vault.keys();
    ASSERT_EQ(keys.size(), 2u) << "the same key twice is allowed";
    EXPECT_EQ(keysOf(keys[0]), (std::vector<std::string>{"title", "keyType", "privateKey", "createdAt",
                                                          "updatedAt", "passphrase", "id"}));
    EXPECT_EQ(keys[0]["title"], "Laptop");
    EXPECT_EQ(keys[0]["keyType"], "Not Supported");
    EXPECT_EQ(keys[0]["privateKey"], publicKey.toStdString());
    EXPECT_EQ(keys[0]["passphrase"], " secret ");
    EXPECT_FALSE(keys[1].contains("passphrase"));
}

TEST(KeyEditor, ImportNamesOnlyAnUntitledKey)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("id_rsa.pub");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ssh-rsa AAAAB3 me@host\n");
    file.close();

    TestVault vault;
    for (const auto& [before, after] : std::vector<std::pair<QString, QString>>{
             {"", "id_rsa"}, {" ", " "}, {"My First Key", "My First Key"}}) {
        KeyEditorController editor(vault.vault, vault.clock());
        editor.setProperty("title", before);
        editor.keyInput()->importFile(QUrl::fromLocalFile(path));
        EXPECT_EQ(editor.property("title").toString(), after);
        EXPECT_EQ(editor.keyInput()->detectedType(), "Not Supported");
    }
}

TEST(SnipEditor, ChecksCountUtf16CodeUnits)
{
    TestVault vault;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x80"); // two UTF-16 code units
    struct Row {
        QString description, command, expected;
    };
    const std::vector<Row> rows = {
        {"", "", "Please enter a description"},
        {"   ", "ls", "Please enter a description"},
        {QString(20, 'd'), "ls", ""},
        {" " + QString(20, 'd') + " ", "ls", ""},
        {QString(21, 'd'), "ls", "Description must be 20 characters or less"},
        {emoji.repeated(10), "ls", ""},
        {emoji.repeated(10) + "x", "ls", "Description must be 20 characters or less"},
        {"d", " \n ", "Please enter a command"},
        {"d", QString(500, 'c'), ""},
        {"d", QString(501, 'c'), "Command must be 500 characters or less"},
        {"d", emoji.repeated(250) + "c", "Command must be 500 characters or less"},
    };
    for (const Row& row : rows) {
        SnipEditorController editor(vault.vault, vault.clock());
        editor.setProperty("description", row.description);
        editor.setProperty("command", row.command);
        EXPECT_EQ(editor.validate(), row.expected) << row.description.size() << "/" << row.command.size();
    }
}

TEST(SnipEditor, StoresTrimmedTextWithBothTimes)
{
    TestVault vault;
    SnipEditorController editor(vault.vault, vault.clock());
    editor.setProperty("description", "  Disk ");
    editor.setProperty("command", "\n df -h\n du -sh * \n");
    QSignalSpy finished(&editor, &SnipEditorController::finished);
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(finished.at(0).at(0).toString(), "Snip added successfully!");

    const json snip = vault.snips().back();
    EXPECT_EQ(keysOf(snip), (std::vector<std::string>{"description", "command", "createdAt", "updatedAt", "id"}));
    EXPECT_EQ(snip["description"], "Disk");
    EXPECT_EQ(snip["command"], "df -h\n du -sh *");

    QSignalSpy errors(&editor, &SnipEditorController::errorOccurred);
    vault.vault.lockVault();
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(errors.at(0).at(0).toString(), "Failed to save snip: Exception: Vault is locked");
}

TEST(SnipsPage, AnEmptyVaultGetsTheThreeDefaultsEveryTime)
{
    TestVault vault;
    SnipsController page(vault.vault);
    EXPECT_FALSE(page.isLoading());
    EXPECT_EQ(field(page.snips(), "description"), (QStringList{"Check Memory", "Find Node Process", "System Monitor"}));
    EXPECT_EQ(field(page.snips(), "command"), (QStringList{"free -h", "ps aux | grep node", "htop"}));
    for (const json& snip : vault.snips())
        EXPECT_EQ(keysOf(snip), (std::vector<std::string>{"description", "command", "createdAt", "id"}));

    QSignalSpy succeeded(&page, &SnipsController::succeeded);
    for (const QString& id : field(page.snips(), "id"))
        page.deleteSnip(id);
    EXPECT_EQ(succeeded.count(), 3);
    EXPECT_EQ(succeeded.at(2).at(0).toString(), "Snip deleted successfully!");
    EXPECT_EQ(field(page.snips(), "description"), (QStringList{"Check Memory", "Find Node Process", "System Monitor"}));
}

TEST(SnipsPage, ALockedVaultEndsTheLoadWithAnEmptyList)
{
    TestVault vault;
    vault.vault.lockVault();
    SnipsController page(vault.vault);
    EXPECT_FALSE(page.isLoading());
    EXPECT_TRUE(page.snips().isEmpty());
}

TEST(SnipsPage, CopyMarksEveryTileWithThatCommandUntilItsTimeIsUp)
{
    TestVault vault;
    vault.vault.addSnip({{"description", "a"}, {"command", "uptime"}});
    vault.vault.addSnip({{"description", "b"}, {"command", "uptime"}});
    SnipsController page(vault.vault);
    page.setCopyMarkDuration(50);

    page.copyToClipboard("uptime");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "uptime");
    EXPECT_EQ(page.copiedCommand(), "uptime");
    EXPECT_TRUE(waitUntil([&] { return page.copiedCommand().isEmpty(); }));
}
