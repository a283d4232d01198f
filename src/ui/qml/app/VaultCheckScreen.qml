// "/vaultCheck": unlock the vault file when there is one, else set up a new vault.
import QtQuick
import Velnor.App

CheckScreen {
    LaunchCheckController { id: controller }
    Component.onCompleted: Qt.callLater(controller.checkVault)
}
