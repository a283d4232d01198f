/*
 * Exercises VaultService against a real vault file in a sandbox folder with a clock the test sets
 * by hand, covering create, unlock, save, record changes, locking, install and delete. The fixture
 * builds one service per test and counts its unlockedStateChanged emissions. reopenedDocument
 * builds a second service on the same folder, so tests read what was persisted rather than what
 * the first service holds in memory. Many tests compare the raw file bytes before and after a call
 * to show that refused or read-only calls write nothing.
 */
#include "VaultTestSupport.h"
#include "crypto/VaultCipher.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace velnor {
namespace {

using Json = nlohmann::ordered_json;
using test::failureText;

const QString kPassword = QStringLiteral("correct horse");

class VaultServiceTest : public testing::Test {
protected:
    test::VaultSandbox sandbox;
    // Members are initialized in declaration order, so sandbox must stay declared above this line
    // for its folder and clock to exist when makeService runs.
    std::unique_ptr<VaultService> vault = sandbox.makeService();
    int stateSignals = 0;

    // Counts every emission, so tests can check that the signal fires only on a real change
    // between locked and unlocked.
    void SetUp() override {
        QObject::connect(vault.get(), &VaultService::unlockedStateChanged,
                         [this] { ++stateSignals; });
    }

    // What a second program start would see in the file.
    Json reopenedDocument(const QString& password = kPassword) {
        auto other = sandbox.makeService();
        // A null Json on a failed unlock makes any comparison against a document fail visibly
        // instead of throwing.
        if (!other->unlockVault(password))
            return Json();
        return other->document()->json();
    }

    // The password value has surrounding spaces, so any trimming on save or load would show as a
    // mismatch.
    static Json host(const char* id, const char* name) {
        return {{"id", id},
                {"name", name},
                {"hostname", "10.0.0.1"},
                {"port", 22},
                {"username", "root"},
                {"label", "All"},
                {"authMethod", "password"},
                {"createdAt", 1},
                {"updatedAt", 1},
                {"password", " secret "}};
    }
};

TEST_F(VaultServiceTest, CreateWritesANewEnvelopeAndUnlocks) {
    vault->createVault(kPassword);

    const Json file = sandbox.fileJson();
    // ordered_json keeps insertion order, so collecting the keys pins the envelope's field order,
    // not just its field set.
    std::vector<std::string> keys;
    for (const auto& item : file.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"salt", "data", "version", "createdAt", "lastModified"}));
    const QString salt = QString::fromStdString(file["salt"].get<std::string>());
    // 16 bytes in padded Base64 take 24 characters: five full 3-byte groups give 20 characters,
    // and the leftover byte gives 4 more.
    EXPECT_EQ(salt.size(), 24);
    EXPECT_EQ(VaultCipher::decodeBase64(salt).size(), 16);
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["createdAt"], sandbox.now);
    EXPECT_EQ(file["lastModified"], sandbox.now);
    // fileMode masks st_mode down to the permission bits; 0600 means only the owner can read and
    // write.
    EXPECT_EQ(sandbox.fileMode(), 0600);

    EXPECT_TRUE(vault->isUnlocked());
    EXPECT_TRUE(vault->unlockedState());
    // One signal for the single change from locked to unlocked that create performs.
    EXPECT_EQ(stateSignals, 1);
    // A reopened document equal to createNew(now) shows that create stores no extra keys and
    // stamps the injected clock.
    EXPECT_EQ(reopenedDocument(), VaultDocument::createNew(sandbox.now).json());
}

TEST_F(VaultServiceTest, CreateOverAnExistingVaultReplacesItsSaltAndPassword) {
    vault->createVault(QStringLiteral("old"));
    const Json before = sandbox.fileJson();
    vault->createVault(kPassword);
    // The second create generates a new salt instead of keeping the old file's salt.
    EXPECT_NE(sandbox.fileJson()["salt"], before["salt"]);
    EXPECT_FALSE(sandbox.makeService()->unlockVault(QStringLiteral("old")));
    EXPECT_TRUE(sandbox.makeService()->unlockVault(kPassword));
}

TEST_F(VaultServiceTest, UnlockAnswersFalseWithoutAFileOrWithAWrongPassword) {
    // No file exists yet, and unlock answers false rather than throwing.
    EXPECT_FALSE(vault->unlockVault(kPassword));
    sandbox.makeService()->createVault(kPassword);
    const QByteArray original = sandbox.fileBytes();

    // Each wrong password differs from the right one by a single character (first-letter case,
    // then a trailing space), and neither changes the state, the signal count or the file.
    EXPECT_FALSE(vault->unlockVault(QStringLiteral("Correct horse")));
    EXPECT_FALSE(vault->unlockVault(kPassword + QLatin1Char(' '))); // never trimmed
    EXPECT_FALSE(vault->isUnlocked());
    EXPECT_EQ(stateSignals, 0);
    EXPECT_EQ(sandbox.fileBytes(), original);

    EXPECT_TRUE(vault->unlockVault(kPassword));
    EXPECT_EQ(stateSignals, 1);
    EXPECT_EQ(sandbox.fileBytes(), original); // unlocking never writes
}

TEST_F(VaultServiceTest, NonAsciiMasterPasswordOpensItsVault) {
    // Mixes accented Latin letters, CJK and an emoji outside the Basic Multilingual Plane. The
    // failing attempt below changes only the ASCII prefix, so the non-ASCII part alone does not
    // decide the result.
    const QString password = QStringLiteral("Pässwörd-日本-🔑");
    vault->createVault(password);
    EXPECT_TRUE(sandbox.makeService()->unlockVault(password));
    EXPECT_FALSE(sandbox.makeService()->unlockVault(QStringLiteral("Passwort-日本-🔑")));
}

// Damaged and hostile files answer false, leave the service locked and stay
// exactly as they were on disk.
TEST_F(VaultServiceTest, HostileFilesNeverUnlockAndAreNeverRewritten) {
    sandbox.makeService()->createVault(kPassword);
    const QByteArray valid = sandbox.fileBytes();
    const Json validJson = sandbox.fileJson();
    const QString salt = QString::fromStdString(validJson["salt"].get<std::string>());
    // withData encrypts any plaintext with the real password and salt, so those cases get past
    // decryption and reach the document parser. withField only damages the envelope.
    const auto withData = [&](const std::string& plaintext) {
        Json envelope = validJson;
        envelope["data"] =
            VaultCipher::encryptData(QString::fromStdString(plaintext), kPassword, salt)
                .toStdString();
        return QByteArray::fromStdString(envelope.dump());
    };
    const auto withField = [&](const char* key, Json value) {
        Json envelope = validJson;
        envelope[key] = std::move(value);
        return QByteArray::fromStdString(envelope.dump());
    };

    // The last three cases are valid envelopes whose decrypted document is bad. The 100,000-deep
    // case checks the depth limit after decryption, separately from the million-deep envelope.
    const struct {
        const char* why;
        QByteArray content;
    } cases[] = {
        {"empty file", QByteArray()},
        {"not JSON", "vault"},
        {"truncated", valid.left(valid.size() / 2)},
        {"JSON array", "[]"},
        {"salt not text", withField("salt", 12345)},
        {"data not text", withField("data", Json::array())},
        {"salt missing",
         [&] {
             Json e = validJson;
             e.erase("salt");
             return QByteArray::fromStdString(e.dump());
         }()},
        {"salt not Base64", withField("salt", "%%%")},
        {"data without separator", withField("data", "AAAA")},
        {"nested a million deep", QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']')},
        {"document not JSON", withData("hosts")},
        {"document not an object", withData("[1,2]")},
        {"document nested too deep",
         withData(R"({"a":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}")},
    };
    for (const auto& c : cases) {
        // Each iteration overwrites the file. The byte comparison then shows that a failed unlock
        // does not repair or rewrite it.
        sandbox.writeFile(c.content);
        EXPECT_FALSE(vault->unlockVault(kPassword)) << c.why;
        EXPECT_FALSE(vault->isUnlocked()) << c.why;
        EXPECT_EQ(sandbox.fileBytes(), c.content) << c.why;
    }
    // Zero after every case, because no failed unlock emits a state change.
    EXPECT_EQ(stateSignals, 0);
}

TEST_F(VaultServiceTest, SaveKeepsSaltAndCreatedAtAndStampsLastModified) {
    vault->createVault(kPassword);
    const Json before = sandbox.fileJson();
    // Moving the clock 5000 ms ahead makes lastModified differ from createdAt after the save that
    // addHost triggers.
    sandbox.now += 5000;
    vault->addHost(host("1", "web"));

    const Json after = sandbox.fileJson();
    EXPECT_EQ(after["salt"], before["salt"]);
    EXPECT_EQ(after["createdAt"], before["createdAt"]);
    EXPECT_EQ(after["lastModified"], sandbox.now);
    EXPECT_NE(after["data"], before["data"]);
    EXPECT_EQ(sandbox.fileMode(), 0600);
    EXPECT_EQ(reopenedDocument()["hosts"], Json::array({host("1", "web")}));
}

// A save takes salt and createdAt from the file as it is now, even when another
// writer replaced it (new inode) or rewrote it in place since this service saw it.
TEST_F(VaultServiceTest, SaveFollowsAFileChangedBehindItsBack) {
    vault->createVault(kPassword);
    sandbox.now += 10;
    // A second service recreates the vault at the later clock, giving a new salt and createdAt
    // that the first service never read.
    sandbox.makeService()->createVault(kPassword); // replaced: new salt, new createdAt
    const Json replaced = sandbox.fileJson();
    // The first service saves after the replacement and must take salt and createdAt from the
    // replaced file, not from what it created itself.
    vault->addHost(host("1", "web"));
    EXPECT_EQ(sandbox.fileJson()["salt"], replaced["salt"]);
    EXPECT_EQ(sandbox.fileJson()["createdAt"], replaced["createdAt"]);

    Json rewritten = sandbox.fileJson();
    rewritten["createdAt"] = 42;
    // writeFile truncates and rewrites the same path, so the inode stays the same while createdAt
    // changes. The next save must still pick up 42.
    sandbox.writeFile(QByteArray::fromStdString(rewritten.dump())); // same inode
    vault->addHost(host("2", "db"));
    EXPECT_EQ(sandbox.fileJson()["createdAt"], 42);
    // Both hosts are readable with kPassword, which shows that both saves encrypted with the
    // replaced salt.
    EXPECT_EQ(reopenedDocument()["hosts"].size(), 2u);
}

TEST_F(VaultServiceTest, FailedSaveKeepsTheChangeInMemoryAndCreatesNoFile) {
    vault->createVault(kPassword);
    // With the file removed, the save inside addHost fails. The host still stays in memory, and
    // the failed save does not recreate the file.
    QFile::remove(sandbox.filePath());
    EXPECT_NE(failureText([&] { vault->addHost(host("1", "web")); }),
              QStringLiteral("<no failure>"));
    EXPECT_EQ(vault->getHosts().size(), 1);
    EXPECT_FALSE(QFile::exists(sandbox.filePath()));
}

TEST_F(VaultServiceTest, LockedVaultRefusesChangesAndReadsEmpty) {
    sandbox.makeService()->createVault(kPassword);
    const QByteArray original = sandbox.fileBytes();
    // Every entry changes the vault, or in the last entry decrypts with the held password. Each
    // must throw the same "Vault is locked" Failure.
    const std::function<void()> changes[] = {
        [&] { vault->saveVault(); },
        [&] { vault->addHost(host("1", "web")); },
        [&] { vault->updateHost(host("1", "web")); },
        [&] { vault->deleteHost("1"); },
        [&] {
            vault->addSshKey({{"title", "k"}});
        },
        [&] { vault->deleteSshKey("1"); },
        [&] {
            vault->addSnip({{"description", "d"}});
        },
        [&] { vault->deleteSnip("1"); },
        [&] { vault->replaceDocument(VaultDocument()); },
        [&] { (void)vault->decryptVaultData("AAAA:AAAA", "AAAA"); },
    };
    for (const auto& change : changes)
        EXPECT_EQ(failureText(change), QStringLiteral("Exception: Vault is locked"));
    EXPECT_EQ(sandbox.fileBytes(), original);
    // Reads on a locked vault return empty lists, nullopt and a null document instead of throwing.
    EXPECT_TRUE(vault->getHosts().isEmpty());
    EXPECT_TRUE(vault->getSshKeys().isEmpty());
    EXPECT_TRUE(vault->getSnips().isEmpty());
    EXPECT_EQ(vault->getSshKeyById("1"), std::nullopt);
    EXPECT_EQ(vault->document(), nullptr);
}

TEST_F(VaultServiceTest, UpdateHostReplacesTheWholeRecordInPlace) {
    vault->createVault(kPassword);
    vault->addHost(host("1", "web"));
    vault->addHost(host("2", "db"));

    // The edit has fewer fields than the stored host. The expectation below shows that updateHost
    // replaces the whole record rather than merging it, and keeps it at index 0.
    Json edited = {{"id", "1"}, {"name", "web2"}, {"authMethod", "ssh_key"}, {"sshKeyId", "7"}};
    vault->updateHost(edited);
    EXPECT_EQ(vault->getHosts().toJson(), Json::array({edited, host("2", "db")}));

    // Keeps the saved bytes so the failed updates below can be shown not to write.
    const QByteArray saved = sandbox.fileBytes();
    EXPECT_EQ(failureText([&] { vault->updateHost(host("3", "new")); }),
              QStringLiteral("Exception: Host not found"));
    // A record without an id gets the same "Host not found" failure as an unknown id.
    EXPECT_EQ(failureText([&] {
                  vault->updateHost({{"name", "no id"}});
              }),
              QStringLiteral("Exception: Host not found"));
    EXPECT_EQ(vault->getHosts().toJson(), Json::array({edited, host("2", "db")}));
    EXPECT_EQ(sandbox.fileBytes(), saved);
}

TEST_F(VaultServiceTest, AddingKeysAndSnipsAssignsAnIdOnlyWhenMissing) {
    vault->createVault(kPassword);
    // Without an id, addSshKey and addSnip use the clock in decimal as the id: 1712345678901 ms
    // becomes "1712345678901".
    sandbox.now = 1712345678901;
    EXPECT_EQ(vault->addSshKey({{"title", "laptop"}}), QStringLiteral("1712345678901"));
    // An id given by the caller is kept unchanged.
    EXPECT_EQ(vault->addSshKey({{"title", "ci"}, {"id", "42"}}), QStringLiteral("42"));
    EXPECT_EQ(vault->addSnip({{"description", "d"}, {"command", "ls"}}),
              QStringLiteral("1712345678901"));

    const Json keys = reopenedDocument()["sshKeys"];
    EXPECT_EQ(keys[0].dump(), R"({"title":"laptop","id":"1712345678901"})"); // id added last
    EXPECT_EQ(keys[1]["id"], "42");
    EXPECT_EQ(vault->getSshKeyById("42")->value("title", ""), "ci");
    EXPECT_EQ(vault->getSshKeyById("4"), std::nullopt);
}

// One pattern, three lists: every match goes, the id is recorded once, and other
// lists (hosts naming a deleted key) are left alone.
TEST_F(VaultServiceTest, DeletesRemoveMatchesAndRecordTheIdOnce) {
    // Each row maps a kind to its list key and to its key inside deletedIds. Snips are stored
    // under savedSnips but recorded under snips.
    const struct {
        RecordKind kind;
        const char* list;
        const char* deletedKey;
    } kinds[] = {{RecordKind::Host, "hosts", "hosts"},
                 {RecordKind::SshKey, "sshKeys", "sshKeys"},
                 {RecordKind::Snip, "savedSnips", "snips"}};
    for (const auto& k : kinds) {
        // createVault resets the vault on each iteration, so every kind starts from a fresh
        // document.
        vault->createVault(kPassword);
        Json document = vault->document()->json();
        document.erase("deletedIds"); // an older document without deletion records
        // Two records share id 5, so the delete has to remove every match, not just the first.
        document[k.list] = Json::array({{{"id", "5"}}, {{"id", "6"}}, {{"id", "5"}}});
        // For key and snip deletes, a host refers to id 5 through sshKeyId. It must survive,
        // showing that deletes do not reach into other lists.
        if (k.kind != RecordKind::Host)
            document["hosts"] = Json::array({{{"id", "1"}, {"sshKeyId", "5"}}});
        vault->replaceDocument(VaultDocument::fromJson(document));

        const auto remove = [&](const QString& id) {
            switch (k.kind) {
            case RecordKind::Host:
                vault->deleteHost(id);
                break;
            case RecordKind::SshKey:
                vault->deleteSshKey(id);
                break;
            case RecordKind::Snip:
                vault->deleteSnip(id);
                break;
            }
        };
        // Deleting 5 twice records it once. 99 matches nothing but is still recorded, giving
        // ["5","99"] in call order.
        remove("5");
        remove("5");
        remove("99"); // matches nothing, still recorded

        const Json saved = reopenedDocument();
        EXPECT_EQ(saved[k.list], Json::array({{{"id", "6"}}})) << k.list;
        Json expectedDeleted = {
            {"sshKeys", Json::array()}, {"hosts", Json::array()}, {"snips", Json::array()}};
        expectedDeleted[k.deletedKey] = {"5", "99"};
        EXPECT_EQ(saved["deletedIds"], expectedDeleted) << k.list;
        if (k.kind != RecordKind::Host) {
            EXPECT_EQ(saved["hosts"], document["hosts"]) << k.list;
        }
    }
}

TEST_F(VaultServiceTest, ListsReflectLaterChangesAndEmptyWhenLocked) {
    vault->createVault(kPassword);
    // Copies taken before any change. The checks below show that they read the vault's current
    // contents rather than holding a snapshot.
    const RecordList hosts = vault->getHosts();
    const RecordList snips = vault->getSnips();
    vault->addHost(host("1", "web"));
    EXPECT_EQ(hosts.size(), 1);
    EXPECT_EQ(hosts.at(0)["name"], "web");

    Json merged = vault->document()->json();
    merged["hosts"].push_back(host("2", "db"));
    // replaceDocument swaps the whole document, and the list taken earlier still sees the new
    // contents.
    vault->replaceDocument(VaultDocument::fromJson(merged));
    EXPECT_EQ(hosts.size(), 2);

    // After locking, the same list objects read as empty, and at(0) returns null Json instead of
    // throwing.
    vault->lockVault();
    EXPECT_TRUE(hosts.isEmpty());
    EXPECT_TRUE(snips.at(0).is_null());
}

TEST_F(VaultServiceTest, UnlockedStateSignalsOnlyOnChange) {
    // Locking a vault that is already locked emits nothing.
    vault->lockVault();
    EXPECT_EQ(stateSignals, 0);
    // The vault is already unlocked after the first create, so this create and the unlock below
    // add no further signals.
    vault->createVault(kPassword);
    vault->createVault(kPassword);
    EXPECT_TRUE(vault->unlockVault(kPassword));
    EXPECT_EQ(stateSignals, 1);
    vault->lockVault();
    // The second lock finds the vault already locked and emits nothing, which leaves the count at
    // two.
    vault->lockVault();
    EXPECT_EQ(stateSignals, 2);
    EXPECT_FALSE(vault->unlockedState());
}

TEST_F(VaultServiceTest, DecryptVaultDataUsesTheGivenSaltWithTheHeldPassword) {
    vault->createVault(kPassword);
    // A salt different from the vault's own. decryptVaultData must combine the salt passed in with
    // the password the service holds.
    const QString otherSalt = VaultCipher::generateSalt();
    const QString cloud =
        VaultCipher::encryptData(QStringLiteral(R"({"hosts":[]})"), kPassword, otherSalt);
    EXPECT_EQ(vault->decryptVaultData(cloud, otherSalt), QStringLiteral(R"({"hosts":[]})"));

    // Encrypted under another password, so decrypting with the held one fails with an "Invalid
    // argument" Failure.
    const QString foreign =
        VaultCipher::encryptData(QStringLiteral("{}"), QStringLiteral("other"), otherSalt);
    EXPECT_TRUE(failureText([&] {
                    (void)vault->decryptVaultData(foreign, otherSalt);
                }).startsWith(QLatin1String("Invalid argument")));
}

TEST_F(VaultServiceTest, DeleteVaultRemovesTheFileAndLocks) {
    vault->createVault(kPassword);
    EXPECT_TRUE(vault->vaultExists());
    vault->deleteVault();
    EXPECT_FALSE(vault->vaultExists());
    EXPECT_FALSE(vault->isUnlocked());
    // Deleting again when no file exists does not throw.
    EXPECT_NO_THROW(vault->deleteVault());
}

// Restoring a cloud copy checks the password before anything is written, so a
// typo never costs the existing local vault.
TEST_F(VaultServiceTest, InstallVaultWritesOnlyWhenThePasswordOpensIt) {
    // A separate service in a sibling folder, with a fixed clock of 7, plays the cloud copy. Its
    // envelope is read straight from its file.
    auto cloudSide =
        std::make_unique<VaultService>(sandbox.dir.path() + "/cloud", [] { return 7; });
    cloudSide->createVault(kPassword);
    cloudSide->addHost(host("1", "from cloud"));
    const VaultEnvelope cloud = VaultFile(cloudSide->getVaultFile()).readEnvelope();

    vault->createVault(QStringLiteral("local"));
    const QByteArray local = sandbox.fileBytes();
    // The wrong password leaves the local file byte-identical.
    EXPECT_FALSE(vault->installVault(cloud, QStringLiteral("typo")));
    EXPECT_EQ(sandbox.fileBytes(), local);

    EXPECT_TRUE(vault->installVault(cloud, kPassword));
    // On success the local file becomes the cloud envelope exactly, salt included.
    EXPECT_EQ(sandbox.fileJson(), cloud.toJson());
    EXPECT_EQ(vault->getHosts().at(0)["name"], "from cloud");
    vault->addHost(host("2", "local edit")); // saves with the installed salt
    EXPECT_EQ(reopenedDocument()["hosts"].size(), 2u);
}

// Edits issued back to back (a delete nobody waits for, then another change)
// leave the file holding exactly the latest document.
TEST_F(VaultServiceTest, FileEndsHoldingTheLatestDocument) {
    vault->createVault(kPassword);
    // Writes an unknown key straight into the held document, and the later saves must carry it to
    // disk.
    vault->document()->json()["pluginData"] = {{"kept", true}};
    vault->addHost(host("1", "web"));
    vault->addHost(host("2", "db"));
    vault->deleteHost("1");
    vault->addSnip({{"description", "d"}, {"command", "ls"}, {"createdAt", 3}});
    // The reopened document's compact JSON must equal the in-memory one exactly, so every change,
    // including the delete that nobody waited for, reached the file.
    EXPECT_EQ(reopenedDocument().dump(), vault->document()->toCompactJson());
    // Only the vault file is left, so the saves left no extra or hidden files behind.
    EXPECT_EQ(QDir(sandbox.folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"vault.encrypted"});
}

TEST(VaultServicePaths, VaultFolderIsCreatedWithItsParentsAndMustBeKnown) {
    QTemporaryDir dir;
    // None of the three folders below the temporary directory exist yet, and constructing the
    // service creates them.
    VaultService nested(dir.path() + "/a/b/velnor");
    EXPECT_EQ(nested.getVaultFile(), dir.path() + "/a/b/velnor/vault.encrypted");
    EXPECT_TRUE(QFileInfo(dir.path() + "/a/b/velnor").isDir());
    EXPECT_FALSE(nested.vaultExists());

    // With an empty folder path, getVaultFile throws Failure while unlockVault just returns false.
    VaultService nowhere{QString()};
    EXPECT_THROW(nowhere.getVaultFile(), Failure);
    EXPECT_FALSE(nowhere.unlockVault(kPassword));
}

} // namespace
} // namespace velnor
