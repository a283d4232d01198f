#include "HostEditorController.h"
#include "HostFields.h"
#include "PagesTestSupport.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velnor;
using namespace velnor::test;
using json = nlohmann::ordered_json;

namespace {

const char* const opensshKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                               "-----END OPENSSH PRIVATE KEY-----";

json storedHost(const char* id, const char* hostname, json extra = json::object())
{
    json host = {{"id", id},          {"name", "Stored"}, {"hostname", hostname}, {"port", 22},
                 {"username", "root"}, {"label", "All"},  {"authMethod", "password"},
                 {"createdAt", 1000},  {"updatedAt", 1000}, {"password", "pw"}};
    host.update(extra);
    return host;
}

void fill(HostEditorController& editor, const char* name, const char* hostname, const char* username)
{
    editor.setProperty("name", QString::fromUtf8(name));
    editor.setProperty("hostname", QString::fromUtf8(hostname));
    editor.setProperty("username", QString::fromUtf8(username));
}

} // namespace

// Each row starts from a valid form and breaks it one way; only the first
// failing check may be reported.
TEST(HostEditorChecks, FirstFailingCheckWinsInOrder)
{
    struct Row {
        const char* what;
        std::function<void(HostEditorController&)> arrange;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"blank name hides every later problem",
         [](auto& e) { fill(e, "  ", "", ""); }, "Please enter a host name"},
        {"blank hostname", [](auto& e) { fill(e, "Web", " \t", "root"); }, "Please enter hostname or IP address"},
        {"blank username", [](auto& e) { fill(e, "Web", "10.0.0.9", "  "); }, "Please enter a username"},
        {"hostname differing only in case is a duplicate whatever port and user",
         [](auto& e) {
             fill(e, "Web", " SERVER1 ", "admin");
             e.setProperty("portText", "2222");
         },
         "A host with this hostname/IP already exists"},
        {"empty password", [](auto& e) { e.setProperty("password", ""); }, "Please enter a password"},
        {"password of spaces is a password", [](auto& e) { e.setProperty("password", "   "); }, ""},
        {"blank new key title",
         [](auto& e) {
             e.setProperty("authMethod", "ssh_key");
             e.chooseAddNewKey();
             e.setProperty("newKeyTitle", "  ");
         },
         "Please enter a title for the SSH key"},
        {"blank private key",
         [](auto& e) {
             e.setProperty("authMethod", "ssh_key");
             e.chooseAddNewKey();
             e.keyInput()->setText("\n  \n");
         },
         "Please enter the private key"},
        {"missing passphrase for a new key",
         [](auto& e) {
             e.setProperty("authMethod", "ssh_key_passphrase");
             e.chooseAddNewKey();
             e.keyInput()->setText(opensshKey);
         },
         "Please enter the passphrase"},
        {"key method with no key picked (keys exist, so picking is the default)",
         [](auto& e) { e.setProperty("authMethod", "ssh_key"); }, "Please select an SSH key or add a new one"},
        {"the passphrase is not asked for a plain key method",
         [](auto& e) {
             e.setProperty("authMethod", "ssh_key");
             e.chooseAddNewKey();
             e.keyInput()->setText(opensshKey);
         },
         ""},
    };

    TestVault vault;
    vault.vault.addHost(storedHost("1", "server1"));
    vault.vault.addSshKey({{"title", "Existing"}, {"keyType", "RSA"}, {"privateKey", "k"}});

    for (const Row& row : rows) {
        HostEditorController editor(vault.vault, vault.clock());
        fill(editor, "Web", "10.0.0.9", "root");
        editor.setProperty("password", "secret");
        row.arrange(editor);
        EXPECT_EQ(editor.validate(), row.expected) << row.what;
    }
}

TEST(HostEditorChecks, EditModeSkipsOnlyTheEditedHostInTheDuplicateTest)
{
    TestVault vault;
    vault.vault.addHost(storedHost("1", "alpha"));
    vault.vault.addHost(storedHost("2", "beta"));

    HostEditorController editor(vault.vault, vault.clock(), vault.hosts()[0]);
    EXPECT_EQ(editor.validate(), "") << "keeping its own hostname";
    editor.setProperty("hostname", "Beta");
    EXPECT_EQ(editor.validate(), "A host with this hostname/IP already exists");
}

TEST(HostEditorRecord, AddModeWritesTheFieldsInOrderTrimmedWithThePasswordAsTyped)
{
    TestVault vault;
    HostEditorController editor(vault.vault, vault.clock());
    fill(editor, "  Web  ", " 10.0.0.9 ", " deploy ");
    editor.setProperty("portText", " 2222 ");
    editor.setProperty("password", " p a ss ");
    QSignalSpy finished(&editor, &HostEditorController::finished);

    ASSERT_TRUE(QCoro::waitFor(editor.saveHost()));

    ASSERT_EQ(vault.hosts().size(), 1u);
    const json host = vault.hosts()[0];
    EXPECT_EQ(keysOf(host), (std::vector<std::string>{"id", "name", "hostname", "port", "username", "label",
                                                       "authMethod", "createdAt", "updatedAt", "password"}));
    EXPECT_EQ(host["name"], "Web");
    EXPECT_EQ(host["hostname"], "10.0.0.9");
    EXPECT_EQ(host["username"], "deploy");
    EXPECT_EQ(host["port"], 2222);
    EXPECT_EQ(host["label"], "All");
    EXPECT_EQ(host["password"], " p a ss ");
    EXPECT_EQ(host["createdAt"], host["updatedAt"]);
    EXPECT_EQ(host["id"], std::to_string(host["createdAt"].get<qint64>()));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), "Host added successfully!");
}

TEST(HostEditorRecord, PortTextIsReadAsAWholeNumberWith22AsTheFallback)
{
    const std::vector<std::pair<QString, qint64>> rows = {
        {"2222", 2222}, {"70000", 70000}, {" 8022\t", 8022}, {"+22", 22},     {"-1", -1},
        {"0x1F", 31},   {"", 22},         {"ssh", 22},       {"22 22", 22},   {"0x", 22},
        {"12.5", 22},   {"+-3", 22},      {"99999999999999999999", 22},
    };
    for (const auto& [text, port] : rows)
        EXPECT_EQ(parsePort(text), port) << text.toStdString();
}

TEST(HostEditorRecord, EditKeepsIdAndCreatedAtAndSwitchingToANewKeyStoresTheKeyFirst)
{
    TestVault vault;
    vault.vault.addSshKey({{"title", "Existing"}, {"keyType", "RSA"}, {"privateKey", "k"}});
    vault.vault.addHost(storedHost("host-1", "web", {{"label", "prod"}, {"extra", "dropped on save"}}));

    HostEditorController editor(vault.vault, vault.clock(), vault.hosts()[0]);
    EXPECT_EQ(editor.property("password").toString(), "pw");
    EXPECT_EQ(editor.selectedLabel(), "prod");
    // A password host switched to a key method starts with the inline form even though keys exist.
    editor.setProperty("authMethod", "ssh_key_passphrase");
    EXPECT_TRUE(editor.addNewKeyMode());
    editor.keyInput()->setText("\n" + QString::fromUtf8(opensshKey) + "\n\n");
    editor.setProperty("newKeyPassphrase", " phrase ");

    ASSERT_TRUE(QCoro::waitFor(editor.saveHost()));

    const json keys = vault.keys();
    ASSERT_EQ(keys.size(), 2u);
    const json& key = keys[1];
    EXPECT_EQ(keysOf(key), (std::vector<std::string>{"title", "keyType", "privateKey", "createdAt", "updatedAt",
                                                      "passphrase", "id"}));
    EXPECT_EQ(key["title"], "My First Key");
    EXPECT_EQ(key["keyType"], "Ed25519");
    EXPECT_EQ(key["privateKey"], opensshKey);
    EXPECT_EQ(key["passphrase"], " phrase ");

    const json host = vault.hosts()[0];
    EXPECT_EQ(host["id"], "host-1");
    EXPECT_EQ(host["createdAt"], 1000);
    EXPECT_GT(host["updatedAt"].get<qint64>(), 1000);
    EXPECT_EQ(host["label"], "prod");
    EXPECT_EQ(host["authMethod"], "ssh_key_passphrase");
    EXPECT_EQ(host["sshKeyId"], key["id"]);
    EXPECT_FALSE(host.contains("password")) << "an edited host is replaced whole";
    EXPECT_FALSE(host.contains("passphrase"));
    EXPECT_FALSE(host.contains("extra"));
}

TEST(HostEditorRecord, LabelComesFromTheUnconfirmedFieldOrTheDropdown)
{
    TestVault vault;
    vault.vault.addHost(storedHost("1", "a", {{"label", "prod"}}));
    vault.vault.addHost(storedHost("2", "b", {{"label", "All"}}));
    vault.vault.addHost(storedHost("3", "c", {{"label", "dev"}}));
    vault.vault.addHost(storedHost("4", "d", {{"label", "prod"}}));

    HostEditorController editor(vault.vault, vault.clock());
    EXPECT_EQ(editor.labels(), (QStringList{"All", "prod", "dev"}));

    editor.chooseLabel("add_new");
    EXPECT_TRUE(editor.addingNewLabel());
    editor.setProperty("newLabelText", "  staging ");
    EXPECT_EQ(editor.buildHostRecord(5)["label"], "staging") << "typed but never confirmed";

    editor.setProperty("newLabelText", "   ");
    EXPECT_EQ(editor.buildHostRecord(5)["label"], "All") << "\"add_new\" itself is never stored";

    editor.setProperty("newLabelText", " qa ");
    editor.confirmNewLabel();
    EXPECT_EQ(editor.labels(), (QStringList{"All", "prod", "dev", "qa"}));
    EXPECT_EQ(editor.selectedLabel(), "qa");
    EXPECT_FALSE(editor.addingNewLabel());
    EXPECT_EQ(editor.property("newLabelText").toString(), "");

    editor.chooseLabel("dev");
    EXPECT_EQ(editor.buildHostRecord(5)["label"], "dev");
}

TEST(HostEditorRecord, RecordsFromElsewhereOpenWithoutLosingWhatTheEditorCannotShow)
{
    TestVault vault;
    // A key host whose key is gone, and a host with an authentication method
    // this version does not know, both with fields of the wrong type.
    vault.vault.addHost({{"id", "k"}, {"hostname", "k.example"}, {"port", "2200"}, {"authMethod", "ssh_key"},
                         {"sshKeyId", "gone"}, {"name", 42}, {"username", "u"}});
    vault.vault.addHost({{"id", "x"}, {"name", "X"}, {"hostname", "x.example"}, {"username", "u"},
                         {"authMethod", "kerberos"}, {"label", 7}});

    HostEditorController missingKey(vault.vault, vault.clock(), vault.hosts()[0]);
    EXPECT_EQ(missingKey.property("name").toString(), "");
    EXPECT_EQ(missingKey.property("portText").toString(), "2200");
    EXPECT_FALSE(missingKey.addNewKeyMode());
    EXPECT_EQ(missingKey.selectedKeyTitle(), "Unknown");
    EXPECT_EQ(missingKey.selectedKeyType(), "Unknown");
    missingKey.setProperty("name", "K");
    ASSERT_TRUE(QCoro::waitFor(missingKey.saveHost()));
    EXPECT_EQ(vault.hosts()[0]["sshKeyId"], "gone");
    EXPECT_EQ(vault.hosts()[0]["port"], 2200);

    HostEditorController unknownMethod(vault.vault, vault.clock(), vault.hosts()[1]);
    EXPECT_EQ(unknownMethod.selectedLabel(), "All");
    ASSERT_TRUE(QCoro::waitFor(unknownMethod.saveHost()));
    const json host = vault.hosts()[1];
    EXPECT_EQ(host["authMethod"], "kerberos");
    EXPECT_FALSE(host.contains("password"));
    EXPECT_FALSE(host.contains("sshKeyId"));
}

TEST(HostEditorKeys, AddModeStartsWithTheInlineFormOnlyWhenTheVaultHasNoKeys)
{
    TestVault vault;
    HostEditorController withoutKeys(vault.vault, vault.clock());
    EXPECT_TRUE(withoutKeys.addNewKeyMode());
    EXPECT_EQ(withoutKeys.property("newKeyTitle").toString(), "My First Key");

    const QString id = vault.vault.addSshKey({{"title", "Deploy"}, {"keyType", "ECDSA"}, {"privateKey", "k"}});
    HostEditorController withKeys(vault.vault, vault.clock());
    EXPECT_FALSE(withKeys.addNewKeyMode());
    EXPECT_EQ(withKeys.selectedKeyTitle(), "Unknown");

    withKeys.chooseKey(id);
    EXPECT_EQ(withKeys.selectedKeyTitle(), "Deploy");
    EXPECT_EQ(withKeys.selectedKeyType(), "ECDSA");
    withKeys.chooseAddNewKey();
    EXPECT_TRUE(withKeys.addNewKeyMode());
    EXPECT_EQ(withKeys.selectedKeyId(), "");
}

TEST(HostEditorSave, AFailedStoreIsReportedAndTheEditorKeepsItsFields)
{
    TestVault vault;
    HostEditorController editor(vault.vault, vault.clock());
    fill(editor, "Web", "web", "root");
    editor.setProperty("password", "pw");
    QSignalSpy errors(&editor, &HostEditorController::errorOccurred);
    vault.vault.lockVault();

    EXPECT_FALSE(QCoro::waitFor(editor.saveHost()));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), "Failed to save host: Exception: Vault is locked");
    EXPECT_EQ(editor.property("hostname").toString(), "web");
}

TEST(HostEditorSave, ASaveThatPassedItsChecksCompletesAfterTheEditorIsClosed)
{
    TestVault vault;
    auto* editor = new HostEditorController(vault.vault, vault.clock());
    fill(*editor, "Web", "web", "root");
    editor->setProperty("password", "pw");

    auto save = editor->saveHost(); // now waiting for the keyboard to settle
    delete editor;
    EXPECT_TRUE(QCoro::waitFor(std::move(save)));
    EXPECT_EQ(vault.hosts().size(), 1u);
}

TEST(HostEditorDelete, DeletesTheHostButNotItsKey)
{
    TestVault vault;
    const QString keyId = vault.vault.addSshKey({{"title", "K"}, {"keyType", "RSA"}, {"privateKey", "k"}});
    vault.vault.addHost(storedHost("1", "web", {{"authMethod", "ssh_key"}, {"sshKeyId", keyId.toStdString()}}));
    HostEditorController editor(vault.vault, vault.clock(), vault.hosts()[0]);
    QSignalSpy finished(&editor, &HostEditorController::finished);

    editor.deleteHost();

    EXPECT_TRUE(vault.hosts().empty());
    EXPECT_EQ(vault.keys().size(), 1u);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toString(), "Host deleted successfully");
}

TEST(HostEditorImport, TheFileNameReplacesOnlyTheInitialOrEmptyTitle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("server.pem");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN RSA PRIVATE KEY-----\nabc\n-----END RSA PRIVATE KEY-----\n");
    }
    TestVault vault;
    struct Row {
        QString titleBefore;
        QString titleAfter;
    };
    for (const Row& row : {Row{"My First Key", "server"}, Row{"", "server"}, Row{"  ", "  "}, Row{"Mine", "Mine"}}) {
        HostEditorController editor(vault.vault, vault.clock());
        editor.setProperty("newKeyTitle", row.titleBefore);
        editor.keyInput()->importFile(QUrl::fromLocalFile(path));
        EXPECT_EQ(editor.property("newKeyTitle").toString(), row.titleAfter) << row.titleBefore.toStdString();
        EXPECT_EQ(editor.keyInput()->detectedType(), "RSA");
    }
}
