/*
 * Scripts the work a user does on the host, key and snip pages, then checks the vault afterwards,
 * for the e2e steps that run inside the app's own process. Each public function starts at the
 * unlock screen through unlockVault. workOnPagesAndSync then adds a host with a freshly generated
 * key, renames it, adds and deletes a second key, adds a snip and syncs; syncAndFindTheChanges
 * only syncs. Both end in expectTheChanges, which reads the vault through AppServices rather than
 * the screen, so both devices are held to the same records. The page helpers depend on the state
 * left by earlier steps: the host list already holds the host synced at sign-up, so a count of 2
 * means that host plus the new one.
 */
#include "PagesJourney.h"

#include "AppServices.h"
#include "vault/VaultService.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace velnor::test {

namespace {

// The edited name differs from the first one, so expectTheChanges can check both that the new name
// is present and that the old one is gone.
const QString kHostName = QStringLiteral("db primary");
const QString kEditedHostName = QStringLiteral("db primary (edited)");
const QString kKeptKeyTitle = QStringLiteral("deploy key");
const QString kDeletedKeyTitle = QStringLiteral("old laptop");
const QString kSnipDescription = QStringLiteral("Uptime");

// A fresh Ed25519 private key in the OpenSSH format, as a user would paste it.
QString newPrivateKey() {
    // The temporary folder deletes the key files when it goes out of scope, which happens only
    // after the key has been read into the returned string.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("key"));
    QProcess keygen;
    // An empty -N argument gives a key with no passphrase and an empty -C gives no comment; -q
    // keeps the tool quiet, and the private key is written to path.
    keygen.start(QStringLiteral("ssh-keygen"),
                 {"-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path});
    // A keygen that does not finish within 30 seconds, or that exits non-zero, ends the step with
    // StepFailed before the UI is touched.
    if (!keygen.waitForFinished(30'000) || keygen.exitCode() != 0)
        AppDriver::fail(QStringLiteral("ssh-keygen failed"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Pastes instead of typing, so the multi-line key reaches the field whole through the clipboard
// and Ctrl+V; the field must then hold exactly the pasted text.
void pasteInto(AppDriver& app, const QString& fieldName, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    app.click(fieldName);
    // The click above comes first so that the Ctrl+V lands in that field.
    QTest::keyClick(app.find(fieldName)->window(), Qt::Key_V, Qt::ControlModifier);
    app.expectText(fieldName, text);
}

// Reads the count property of the list found by name; find ends the step if no item has that name.
int countOf(AppDriver& app, const QString& listName) {
    return app.find(listName)->property("count").toInt();
}

// Starts a sync by clicking the status bubble, then waits up to 20 seconds for the sync label to
// read exactly Synced; any other text runs into the timeout.
void syncWithTheBubble(AppDriver& app) {
    app.click(QStringLiteral("syncStatusBubble"));
    app.waitFor(
        [&] {
            return app.find(QStringLiteral("syncLabel"))->property("text").toString() ==
                   QLatin1String("Synced");
        },
        QStringLiteral("the sync to succeed"));
}

// The delete button on the tile of the key with that title.
QQuickItem* deleteButtonOfKey(AppDriver& app, const QString& title) {
    // Walks up from each delete button to its first ancestor that has a modelData property, which
    // is the tile for one key record, and compares that record's title. The break moves on to the
    // next button when the tile belongs to another key.
    for (QQuickItem* button : app.findAll(QStringLiteral("deleteKeyButton"))) {
        for (QQuickItem* tile = button; tile; tile = tile->parentItem()) {
            const QVariant record = tile->property("modelData");
            if (record.isValid()) {
                if (record.toMap().value(QStringLiteral("title")).toString() == title)
                    return button;
                break;
            }
        }
    }
    // Reached only when no button sits in a tile with that title; fail throws, so the function
    // never returns without a button.
    AppDriver::fail("no tile for the key " + title);
}

// Linear search for the first record whose field equals value as a string, skipping records that
// lack the field; when nothing matches it returns a null json, which callers test with is_null.
nlohmann::ordered_json recordWhere(const nlohmann::ordered_json& records, const char* field,
                                   const QString& value) {
    for (const auto& record : records)
        if (record.contains(field) && record[field] == value.toStdString())
            return record;
    return nullptr;
}

// Fills in the host editor and creates the key inline through the ssh_key auth tile. The closing
// wait expects the sheet to be gone and hostList to hold 2 entries: the host synced at sign-up
// plus this one.
void addHostWithANewKey(AppDriver& app, const QString& privateKey) {
    app.click(QStringLiteral("addHostButton"));
    app.waitFor([&] { return app.isShown(QStringLiteral("saveHostButton")); },
                QStringLiteral("the host editor"));
    app.type(QStringLiteral("nameField"), kHostName);
    app.type(QStringLiteral("hostnameField"), QStringLiteral("10.1.2.3"));
    app.type(QStringLiteral("usernameField"), QStringLiteral("admin"));
    app.click(QStringLiteral("authMethodTile_ssh_key"));
    app.waitFor([&] { return app.isShown(QStringLiteral("newKeyForm")); },
                QStringLiteral("the new key form"));
    app.retype(QStringLiteral("newKeyTitleField"), kKeptKeyTitle); // over the suggested title
    pasteInto(app, QStringLiteral("privateKeyArea"), privateKey);
    app.click(QStringLiteral("saveHostButton"));
    app.waitFor(
        [&] {
            return !app.isShown(QStringLiteral("addHostSheet")) &&
                   countOf(app, QStringLiteral("hostList")) == 2;
        },
        QStringLiteral("the new host in the list"));
}

void renameTheNewHost(AppDriver& app) {
    // The synced host of the first journey comes first; ours is the second tile.
    const auto menus = app.findAll(QStringLiteral("hostMenuButton"));
    QQuickItem* ours = nullptr;
    // Keeps the menu button lowest on screen by scene y, because findAll returns items in no
    // screen order.
    for (QQuickItem* menu : menus)
        if (!ours || menu->mapToScene({}).y() > ours->mapToScene({}).y())
            ours = menu;
    // No menu buttons at all means the host list is empty.
    if (!ours)
        AppDriver::fail(QStringLiteral("no host tile"));
    app.clickItem(ours, QStringLiteral("the host's menu"));
    app.waitFor([&] { return app.isShown(QStringLiteral("editHostMenuItem")); },
                QStringLiteral("the host's menu"));
    app.click(QStringLiteral("editHostMenuItem"));
    app.waitFor([&] { return app.isShown(QStringLiteral("saveHostButton")); },
                QStringLiteral("the host editor"));
    // retype selects the current name with Ctrl+A first, so afterwards the field holds only the
    // new name.
    app.retype(QStringLiteral("nameField"), kEditedHostName);
    app.click(QStringLiteral("saveHostButton"));
    app.waitFor([&] { return !app.isShown(QStringLiteral("addHostSheet")); },
                QStringLiteral("the editor to close"));
}

// The key list starts with the one key made inline with the host, so it holds 2 after saving and 1
// after deleting. Both keys carry the same private key, so only the title tells their tiles apart.
void addAndDeleteAKey(AppDriver& app, const QString& privateKey) {
    app.click(QStringLiteral("keysItem"));
    app.waitFor([&] { return app.isShown(QStringLiteral("keysPage")); },
                QStringLiteral("the keys page"));
    app.click(QStringLiteral("addKeyButton"));
    app.waitFor([&] { return app.isShown(QStringLiteral("saveKeyButton")); },
                QStringLiteral("the key editor"));
    app.type(QStringLiteral("keyTitleField"), kDeletedKeyTitle);
    pasteInto(app, QStringLiteral("privateKeyArea"), privateKey);
    app.click(QStringLiteral("saveKeyButton"));
    app.waitFor([&] { return countOf(app, QStringLiteral("keyList")) == 2; },
                QStringLiteral("the second key in the list"));

    QQuickItem* button = deleteButtonOfKey(app, kDeletedKeyTitle);
    app.clickItem(button, QStringLiteral("the key's delete button"));
    app.waitFor([&] { return app.isShown(QStringLiteral("confirmButton")); },
                QStringLiteral("the delete dialog"));
    // The confirm button is found by name anywhere in the window, so the dialog's button is
    // reached even though it sits outside the page.
    app.click(QStringLiteral("confirmButton"));
    app.waitFor([&] { return countOf(app, QStringLiteral("keyList")) == 1; },
                QStringLiteral("the key to go"));
}

void addASnip(AppDriver& app) {
    app.click(QStringLiteral("snipsItem"));
    app.waitFor([&] { return app.isShown(QStringLiteral("snipsPage")); },
                QStringLiteral("the snips page"));
    // The count is read first because the snip list may already hold records, so the wait is for
    // one more rather than for a fixed number.
    const int before = countOf(app, QStringLiteral("snipList"));
    app.click(QStringLiteral("addSnipButton"));
    app.waitFor([&] { return app.isShown(QStringLiteral("saveSnipButton")); },
                QStringLiteral("the snip editor"));
    app.type(QStringLiteral("descriptionField"), kSnipDescription);
    app.type(QStringLiteral("commandArea"), QStringLiteral("uptime"));
    app.click(QStringLiteral("saveSnipButton"));
    app.waitFor([&] { return countOf(app, QStringLiteral("snipList")) == before + 1; },
                QStringLiteral("the new snip in the list"));
}

// What both devices must hold once they are in step.
void expectTheChanges(VaultService& vault) {
    // Checks the records in the vault, not the screen: the host holds the edited name, keeps
    // ssh_key and admin, and points at the kept key through sshKeyId; the deleted key is absent
    // and the snip is present. value with a string default reads a missing field as empty instead
    // of throwing.
    const auto hosts = vault.getHosts().toJson();
    const auto keys = vault.getSshKeys().toJson();
    const auto host = recordWhere(hosts, "name", kEditedHostName);
    const auto key = recordWhere(keys, "title", kKeptKeyTitle);
    if (host.is_null() || key.is_null())
        AppDriver::fail(QStringLiteral("the edited host or its key is missing"));
    // A record still carrying the first name would mean the edit created a new host instead of
    // renaming this one.
    if (!recordWhere(hosts, "name", kHostName).is_null())
        AppDriver::fail(QStringLiteral("the host's old name is still there"));
    if (host.value("sshKeyId", std::string()) != key.value("id", std::string()) ||
        host.value("authMethod", std::string()) != "ssh_key" ||
        host.value("username", std::string()) != "admin")
        AppDriver::fail(QStringLiteral("the host record is not as edited"));
    if (!recordWhere(keys, "title", kDeletedKeyTitle).is_null())
        AppDriver::fail(QStringLiteral("the deleted key is back"));
    if (recordWhere(vault.getSnips().toJson(), "description", kSnipDescription).is_null())
        AppDriver::fail(QStringLiteral("the snip is missing"));
}

} // namespace

// Expects the app to open on /unlock, where a device with an existing vault starts; each route
// wait allows 20 seconds.
void unlockVault(AppDriver& app, const QString& masterPassword) {
    app.waitForRoute(QStringLiteral("/unlock"));
    app.type(QStringLiteral("masterPasswordField"), masterPassword);
    app.click(QStringLiteral("unlockButton"));
    app.waitForRoute(QStringLiteral("/home"));
}

void workOnPagesAndSync(AppDriver& app, const QString& masterPassword) {
    // The key is made before unlocking, so a failing ssh-keygen stops the step before any page is
    // touched; the same key serves both the inline key and the one later deleted.
    const QString privateKey = newPrivateKey();
    unlockVault(app, masterPassword);
    addHostWithANewKey(app, privateKey);
    renameTheNewHost(app);
    addAndDeleteAKey(app, privateKey);
    addASnip(app);
    syncWithTheBubble(app);
    // Runs after the sync has reported Synced, so the local vault is checked as it was uploaded.
    expectTheChanges(AppServices::current().vault());
}

void syncAndFindTheChanges(AppDriver& app, const QString& masterPassword) {
    unlockVault(app, masterPassword);
    // The sync has to pull in device A's changes before expectTheChanges can find them.
    syncWithTheBubble(app);
    expectTheChanges(AppServices::current().vault());
    // The last check goes through the hosts page, so the list on screen must also show both hosts
    // and not only the vault.
    app.click(QStringLiteral("hostsItem"));
    app.waitFor([&] { return countOf(app, QStringLiteral("hostList")) == 2; },
                QStringLiteral("both hosts in the list"));
}

} // namespace velnor::test
