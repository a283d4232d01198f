// Renders the hosts, keys, snips and profile pages and their sheets and dialogs to
// PNG files for review, with an empty vault and with a full one (10,000 hosts), at
// the window sizes given; exits 1 when QML reports any warning or a scene finds
// the page other than expected.
//
//   velnor-render-pages OUTPUT_DIR [WIDTHxHEIGHT ...]      (default 1280x800 800x600)
//
// The whole app runs offscreen against a temporary vault and an unreachable
// account service (the sessions sheet shows its error state).
#include "AppWindow.h"
#include "HostsController.h"
#include "NavigatorKey.h"
#include "RenderJob.h"
#include "SyncStatusBubbleState.h"
#include "TestServices.h"
#include "VelnorQmlPlugins.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

using namespace velnor;
using json = nlohmann::ordered_json;

namespace {

void expect(bool condition, const QString& what) {
    if (!condition)
        test::RenderJob::problem(QStringLiteral("render: expected ") + what);
}

void settle(int milliseconds = 600) {
    QTest::qWait(milliseconds);
}

struct Scene {
    QString name;
    bool fullVault;
    int tab; // 0 Hosts, 1 Keys, 2 Snips, 3 Profile
    // Runs on the tab's page once it is shown (may be empty).
    std::function<void(QQuickWindow& window, QQuickItem* page)> prepare;
};

template <typename T = QObject> T* find(QObject* root, const char* objectName) {
    return root ? root->findChild<T*>(QString::fromLatin1(objectName)) : nullptr;
}

// The first object below root that is an instance of the C++ class.
QObject* instanceOf(QObject* root, const char* className) {
    if (root) {
        for (QObject* object : root->findChildren<QObject*>())
            if (object->inherits(className))
                return object;
    }
    return nullptr;
}

void click(QObject* root, const char* objectName) {
    if (QObject* item = find(root, objectName))
        QMetaObject::invokeMethod(item, "clicked");
    else
        test::RenderJob::problem(
            QStringLiteral("render: no button %1").arg(QLatin1String(objectName)));
}

// Long names, odd labels, every authentication method and records as another
// device may write them (a port as text, no name, an unknown method).
void fillVault(VaultService& vault) {
    json& document = vault.document()->json();
    json& hosts = document["hosts"];
    const char* labels[] = {"production", "staging", "All",
                            "a-label-that-is-much-too-long-to-fit-in-a-chip"};
    for (int i = 0; i < 10'000; ++i) {
        json host = {
            {"id", std::to_string(1'700'000'000'000 + i)},
            {"name",
             i == 0 ? "An extraordinarily long host name that cannot fit on one line of the list "
                      "at any window width"
                    : "web-" + std::to_string(i)},
            {"hostname", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)},
            {"port", 22},
            {"username", i % 2 ? "deploy" : "root"},
            {"label", labels[i % 4]},
            {"authMethod", i % 3 ? "password" : "ssh_key"},
            {"createdAt", 1},
            {"updatedAt", 1}};
        if (i % 3)
            host["password"] = "pw";
        else
            host["sshKeyId"] = "k1";
        hosts.push_back(host);
    }
    hosts[1].erase("name");
    hosts[2]["port"] = "2222";
    hosts[3]["authMethod"] = "kerberos";

    json& keys = document["sshKeys"];
    keys.push_back({{"title", "Production deploy key"},
                    {"keyType", "Ed25519"},
                    {"privateKey", "k"},
                    {"id", "k1"}});
    keys.push_back(
        {{"title", "Old laptop"}, {"keyType", "Not Supported"}, {"privateKey", "k"}, {"id", "k2"}});
    keys.push_back({{"privateKey", "k"}, {"id", "k3"}});

    json& snips = document["savedSnips"];
    snips.push_back({{"description", "Disk usage"}, {"command", "df -h"}, {"id", "s1"}});
    snips.push_back(
        {{"description", "Follow the journal"},
         {"command", "journalctl -u velnor-accountd.service --since today --follow --output "
                     "short-iso --no-hostname | grep -v healthcheck\nsystemctl status nginx"},
         {"id", "s2"}});
    snips.push_back({{"description", "Disk again"}, {"command", "df -h"}, {"id", "s3"}});
    vault.saveVault();
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir runtimeDir;
    test::RenderJob::prepareProcess(runtimeDir);
    QGuiApplication app(argc, argv);
    auto job = test::RenderJob::fromCommandLine(argc, argv, "velnor-render-pages");
    if (!job)
        return 2;
    test::RenderJob::collectWarnings();
    prepareApplication(app);
    test::TestServices emptyServices;
    emptyServices.vault.createVault(QStringLiteral("Master1!pass"));
    test::TestServices fullServices;
    fullServices.vault.createVault(QStringLiteral("Master1!pass"));
    fillVault(fullServices.vault);

    const std::vector<Scene> scenes = {
        {"hosts-empty", false, 0,
         [](QQuickWindow&, QQuickItem* page) {
             auto* text = find<QQuickItem>(page, "emptyHostsText");
             expect(text && text->isVisible(), "\"No hosts added yet\" on an empty vault");
         }},
        {"add-host-sheet", false, 0,
         [](QQuickWindow&, QQuickItem* page) { click(page, "addHostButton"); }},
        {"add-host-sheet-new-key", false, 0,
         [](QQuickWindow& window, QQuickItem* page) {
             click(page, "addHostButton");
             settle(300);
             QObject* editor =
                 instanceOf(find(&window, "addHostSheet"), "velnor::HostEditorController");
             expect(editor != nullptr, "the host editor");
             if (editor) {
                 editor->setProperty("authMethod", QStringLiteral("ssh_key_passphrase"));
                 editor->setProperty("name", QStringLiteral("Build box"));
             }
         }},
        {"hosts-full", true, 0,
         [](QQuickWindow&, QQuickItem* page) {
             auto* list = find<QQuickItem>(page, "hostList");
             expect(list && list->property("count").toInt() == 10'000, "10,000 host tiles");
         }},
        {"hosts-full-filtered", true, 0,
         [](QQuickWindow&, QQuickItem* page) {
             if (auto* controller = page->findChild<HostsController*>())
                 controller->setSelectedLabel(QStringLiteral("staging"));
             auto* list = find<QQuickItem>(page, "hostList");
             expect(list && list->property("count").toInt() == 2'500, "2,500 staging hosts");
         }},
        {"edit-host-sheet", true, 0,
         [](QQuickWindow&, QQuickItem* page) {
             auto* controller = page->findChild<HostsController*>();
             QMetaObject::invokeMethod(page, "openEditor",
                                       Q_ARG(QVariant, QVariant(controller->hostRecord(0))));
         }},
        {"edit-host-sheet-key", true, 0,
         [](QQuickWindow&, QQuickItem* page) {
             auto* controller = page->findChild<HostsController*>();
             QMetaObject::invokeMethod(page, "openEditor",
                                       Q_ARG(QVariant, QVariant(controller->hostRecord(3 * 5))));
         }},
        {"ssh-key-picker", true, 0,
         [](QQuickWindow& window, QQuickItem* page) {
             auto* controller = page->findChild<HostsController*>();
             QMetaObject::invokeMethod(page, "openEditor",
                                       Q_ARG(QVariant, QVariant(controller->hostRecord(3))));
             settle(300);
             QObject* sheet = find(&window, "addHostSheet");
             if (QObject* editor = instanceOf(sheet, "velnor::HostEditorController"))
                 editor->setProperty("authMethod", QStringLiteral("ssh_key"));
             if (QObject* delay = find(sheet, "pickerDelay"))
                 QMetaObject::invokeMethod(delay, "start");
             settle(500);
             expect(find(&window, "sshKeyPicker") != nullptr, "the key picker");
         }},
        {"keys-empty", false, 1, {}},
        {"keys-full", true, 1, {}},
        {"add-key-sheet", true, 1,
         [](QQuickWindow& window, QQuickItem* page) {
             click(page, "addKeyButton");
             settle(300);
             auto* sheet = find(&window, "addKeySheet");
             if (auto* area = find(sheet, "privateKeyArea"))
                 area->setProperty(
                     "text", QStringLiteral("-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEI\n"
                                            "-----END PRIVATE KEY-----"));
             if (QObject* editor = instanceOf(sheet, "velnor::KeyEditorController"))
                 editor->setProperty("hasPassphrase", true);
         }},
        {"snips-defaults", false, 2, {}},
        {"snips-full-copied", true, 2,
         [](QQuickWindow&, QQuickItem* page) {
             QMetaObject::invokeMethod(instanceOf(page, "velnor::SnipsController"),
                                       "copyToClipboard", Q_ARG(QString, QStringLiteral("df -h")));
         }},
        {"add-snip-sheet", true, 2,
         [](QQuickWindow& window, QQuickItem* page) {
             click(page, "addSnipButton");
             settle(300);
             auto* sheet = find(&window, "addSnipSheet");
             if (auto* field = find(sheet, "descriptionField"))
                 field->setProperty("text", QStringLiteral("Check Memory"));
             if (auto* area = find(sheet, "commandArea"))
                 area->setProperty("text", QStringLiteral("free -h\nvmstat 1 5"));
         }},
        {"sync-password-mismatch", true, 0,
         [](QQuickWindow&, QQuickItem*) {
             if (auto* state = SyncStatusBubbleState::globalKey().currentState())
                 emit state->passwordMismatch();
         }},
        {"profile", true, 3, {}},
        {"profile-delete-account", true, 3,
         [](QQuickWindow&, QQuickItem* page) {
             if (QObject* dialog = find(page, "deleteAccountDialog"))
                 QMetaObject::invokeMethod(dialog, "open");
         }},
        {"sessions-sheet-unreachable", true, 3,
         [](QQuickWindow&, QQuickItem* page) { click(page, "sessionsTile"); }},
    };

    QQmlApplicationEngine engine;
    if (!loadMainApp(engine))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    settle();

    auto& navigator = NavigatorKey::instance();
    for (const QSize& size : job->sizes) {
        window->resize(size);
        for (const Scene& scene : scenes) {
            test::TestServices& services = scene.fullVault ? fullServices : emptyServices;
            AppServices::install({&services.vault, &services.auth, &services.sync});
            // A fresh main screen: the sheets and dialogs of the last scene go with it.
            navigator.resetTo(QStringLiteral("/auth"));
            settle(200);
            navigator.resetTo(QStringLiteral("/home"));
            settle(400);
            if (QObject* bar = window->findChild<QObject*>(QStringLiteral("snackBar")))
                bar->setProperty("shown", false);
            auto* loader = find(window, "pageLoader");
            if (!loader) {
                test::RenderJob::problem(QStringLiteral("render: the main screen did not open"));
                break;
            }
            loader->parent()->setProperty("currentIndex", scene.tab);
            settle(400);
            auto* page = loader->property("item").value<QQuickItem*>();
            if (scene.prepare && page) {
                scene.prepare(*window, page);
                settle();
            }
            job->save(*window, scene.name, size);
        }
    }
    return job->finish();
}
