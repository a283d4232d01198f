// The root of the window: theme, the route table, the root navigator wrapped in the
// inactivity lock, and the snack bars. The program starts on the account check.
import QtQuick
import QtQuick.Controls.Basic
import Velnor.Widgets
import Velnor.App

ApplicationWindow {
    id: window
    width: 1280
    height: 800
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "Velnor"
    color: Theme.background
    font.family: Theme.fontFamily

    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.base: Theme.surface
    palette.text: Theme.foreground
    palette.buttonText: Theme.foreground
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.foreground
    palette.placeholderText: Theme.hintText

    SessionManager {
        id: sessionManager
        objectName: "sessionManager"
        anchors.fill: parent

        NavigatorHost {
            objectName: "navigator"
            anchors.fill: parent
            routes: ({
                "/home": "qrc:/qt/qml/Velnor/App/AppNavigation.qml",
                "/unlock": "qrc:/qt/qml/Velnor/App/UnlockVaultPage.qml",
                "/setup": "qrc:/qt/qml/Velnor/App/SetupVaultPage.qml",
                "/auth": "qrc:/qt/qml/Velnor/App/AuthPage.qml",
                "/vaultCheck": "qrc:/qt/qml/Velnor/App/VaultCheckScreen.qml"
            })
            initialItem: "qrc:/qt/qml/Velnor/App/AuthCheckScreen.qml"
        }
    }

    SnackBarHost {}
}
