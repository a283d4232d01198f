// Renders every screen of the app to PNG files for review, at the window sizes
// given, and fails (exit status 1) when QML reports any warning on the way.
//
//   velnor-render-screens OUTPUT_DIR [WIDTHxHEIGHT ...]      (default 1280x800 800x600)
//
// The whole app runs, offscreen, against a temporary vault and an unreachable
// account service; each scene navigates through NavigatorKey and may then prepare
// the page (fill fields, open a dialog). Add a screen by adding a scene below.
#include "AppWindow.h"
#include "AuthPageController.h"
#include "NavigatorKey.h"
#include "RenderJob.h"
#include "TestServices.h"
#include "VelnorQmlPlugins.h"
#include "vault/VaultFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace velnor;

namespace {

// One picture: navigate puts the app on a route, and the optional prepare then acts on the page
// that currentPage finds; the name becomes the PNG file prefix.
struct Scene {
    QString name;
    std::function<void()> navigate;
    // Runs on the page once it is shown (may be empty).
    std::function<void(QQuickItem* page)> prepare;
};

// Items declared in the window are QObject children of the window itself, not of
// its content item, so look them up from the window.
QQuickItem* currentPage(QQuickWindow& window) {
    // Gives null when no item is named "navigator" or when its currentItem holds no QQuickItem.
    auto* navigator = window.findChild<QQuickItem*>(QStringLiteral("navigator"));
    return navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
}

// A null page gives null, so the helpers below report a missing item instead of touching it.
template <typename T = QObject> T* child(QQuickItem* page, const char* objectName) {
    return page ? page->findChild<T*>(QString::fromLatin1(objectName)) : nullptr;
}

// A missing field is recorded as a problem, so the run ends with status 1 instead of quietly
// saving an unfilled page.
void setText(QQuickItem* page, const char* field, const QString& text) {
    if (QObject* item = child(page, field))
        item->setProperty("text", text);
    else
        test::RenderJob::problem(QStringLiteral("render: no field %1").arg(QLatin1String(field)));
}

// Invokes the item's clicked member by name; no mouse event is sent.
void click(QQuickItem* page, const char* button) {
    if (QObject* item = child(page, button))
        QMetaObject::invokeMethod(item, "clicked");
    else
        test::RenderJob::problem(QStringLiteral("render: no button %1").arg(QLatin1String(button)));
}

void openPopup(QQuickItem* page, const char* popup) {
    if (QObject* item = child(page, popup))
        QMetaObject::invokeMethod(item, "open");
    else
        test::RenderJob::problem(QStringLiteral("render: no popup %1").arg(QLatin1String(popup)));
}

// Waits while processing events, so the page finishes its changes before the next step or the
// grab.
void settle(int milliseconds = 700) {
    QTest::qWait(milliseconds);
}

} // namespace

int main(int argc, char* argv[]) {
    // Declared first so that it is destroyed last, after the application that uses it as the
    // runtime folder.
    QTemporaryDir runtimeDir;
    // Must run before QGuiApplication is constructed, since it selects the platform and the
    // graphics API.
    test::RenderJob::prepareProcess(runtimeDir);
    QGuiApplication app(argc, argv);
    auto job = test::RenderJob::fromCommandLine(argc, argv, "velnor-render-screens");
    // Status 2 marks a bad command line, apart from status 1 for render problems.
    if (!job)
        return 2;
    // Only messages after this point count, so every later QML warning fails the run.
    test::RenderJob::collectWarnings();
    prepareApplication(app);
    test::TestServices services;
    const QString kMaster = QStringLiteral("Master1!pass");

    // A cloud vault as the restore screen receives it.
    QString cloudVaultJson;
    {
        // A separate TestServices makes the vault, so the main vault has none for the first
        // scenes. The JSON takes data and salt from that file, under the names encryptedData and
        // salt, with a fixed version and fixed timestamps.
        test::TestServices other;
        other.vault.createVault(kMaster);
        const auto file = VaultFile(other.vaultFile()).readJson();
        cloudVaultJson = QString::fromStdString(nlohmann::ordered_json{
            {"encryptedData", file["data"]},
            {"salt", file["salt"]},
            {"version", 1},
            {"createdAt", 1},
            {"lastModified", 2}}.dump());
    }

    auto& navigator = NavigatorKey::instance();
    // Builds a navigate function that resets to the named route; name is kept as a pointer, so it
    // must be a literal that outlives the lambda.
    const auto route = [&navigator](const char* name) {
        return [&navigator, name] { navigator.resetTo(QString::fromLatin1(name)); };
    };
    // Scenes run in this order for each size, and later scenes rely on the vault state that
    // earlier ones leave. setup-vault deletes the vault, unlock-vault creates and locks it, and
    // home unlocks it, so reordering changes the pictures.
    const std::vector<Scene> scenes = {
        {"auth-sign-up", route("/auth"), {}},
        {"auth-sign-up-password", route("/auth"),
         [](QQuickItem* page) {
             setText(page, "emailField", QStringLiteral("ada@example.com"));
             click(page, "mainButton");
             // A longer wait after the button, before the password field is filled.
             settle(900);
             setText(page, "passwordField", QStringLiteral("Abcdefg1"));
         }},
        {"auth-sign-in-password", route("/auth"),
         [](QQuickItem* page) {
             // Switches the page to sign-in before the email is entered.
             page->findChild<AuthPageController*>()->toggleAuthMode();
             setText(page, "emailField", QStringLiteral("ada@example.com"));
             click(page, "mainButton");
             settle(900);
             setText(page, "passwordField", QStringLiteral("secret"));
         }},
        {"auth-invalid-email", route("/auth"),
         [](QQuickItem* page) {
             // An address without a final dot-label, which isValidEmail rejects.
             setText(page, "emailField", QStringLiteral("ada@example"));
             click(page, "mainButton");
         }},
        {"auth-reset-password", route("/auth"),
         [](QQuickItem* page) {
             auto* controller = page->findChild<AuthPageController*>();
             controller->toggleAuthMode();
             controller->startForgotPasswordFlow();
         }},
        {"setup-vault",
         [&] {
             // The setup page is shown with no vault on disk.
             services.vault.deleteVault();
             navigator.resetTo("/setup");
         },
         {}},
        {"setup-vault-filled", [&] { navigator.resetTo("/setup"); },
         [](QQuickItem* page) {
             setText(page, "masterPasswordField", QStringLiteral("Abcdefg1"));
             setText(page, "confirmPasswordField", QStringLiteral("Abcdefg1"));
             click(page, "createVaultButton");
         }},
        {"unlock-vault",
         [&] {
             // The next two unlock scenes reuse this locked vault.
             services.vault.createVault(kMaster);
             services.vault.lockVault();
             navigator.resetTo("/unlock");
         },
         {}},
        {"unlock-vault-wrong-password", [&] { navigator.resetTo("/unlock"); },
         [](QQuickItem* page) {
             setText(page, "masterPasswordField", QStringLiteral("not it"));
             click(page, "unlockButton");
         }},
        {"unlock-vault-forgot-dialog", [&] { navigator.resetTo("/unlock"); },
         [](QQuickItem* page) { openPopup(page, "forgotDialog"); }},
        {"restore-cloud-vault",
         [&] {
             // Resets to /auth first, then replaces that page with the restore page carrying the
             // cloud JSON.
             navigator.resetTo("/auth");
             settle(100);
             navigator.replace(AuthPageController::kRestorePageUrl,
                               {{QStringLiteral("cloudVaultJson"), cloudVaultJson}});
         },
         {}},
        {"restore-cloud-vault-forgot-dialog",
         [&] {
             // Replaces the restore page left by the previous scene, with no reset.
             navigator.replace(AuthPageController::kRestorePageUrl,
                               {{QStringLiteral("cloudVaultJson"), cloudVaultJson}});
         },
         [](QQuickItem* page) { openPopup(page, "forgotDialog"); }},
        {"home",
         [&] {
             // Opens the vault created in unlock-vault with the same password.
             services.vault.unlockVault(kMaster);
             navigator.resetTo("/home");
         },
         {}},
        {"snack-bar-error", [&] { navigator.resetTo("/home"); },
         [&](QQuickItem*) {
             // The error is requested only after the home page is shown, so it appears over that
             // page.
             navigator.showError(
                 QStringLiteral("Failed to delete vault: Exception: Permission denied"));
         }},
    };

    QQmlApplicationEngine engine;
    // If the main app fails to load, status 1 is returned before any picture is written.
    if (!loadMainApp(engine))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    settle();

    for (const QSize& size : job->sizes) {
        // Sizes form the outer loop, so each size gets the full set of scenes, saved as
        // NAME-WxH.png.
        window->resize(size);
        for (const Scene& scene : scenes) {
            // Each picture shows only its own scene's snack bar.
            if (QObject* bar = window->findChild<QObject*>(QStringLiteral("snackBar")))
                bar->setProperty("shown", false);
            scene.navigate();
            settle();
            if (scene.prepare) {
                QQuickItem* page = currentPage(*window);
                if (!page) {
                    test::RenderJob::problem(QStringLiteral("render: no page shown for ") +
                                             scene.name);
                    // A scene with no page is recorded as a problem and not saved; the remaining
                    // scenes still run.
                    continue;
                }
                scene.prepare(page);
                // Waits after prepare so that the effect of the clicks and popups is drawn before
                // the grab.
                settle();
            }
            job->save(*window, scene.name, size);
        }
    }
    // Returns 0 only when no warning or problem was recorded.
    return job->finish();
}
