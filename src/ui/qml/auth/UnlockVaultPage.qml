// "/unlock": open the existing vault with its master password, or give it up when
// the master password is forgotten.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.App

FormScreen {
    id: page

    UnlockVaultController {
        id: controller
        onPasswordRejected: passwordField.text = ""
        onIsDeletingChanged: controller.isDeleting ? progress.open() : progress.close()
    }

    function unlock() { controller.unlockVault(passwordField.text); }

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: "shield"
        size: 80
        color: Theme.foreground
    }

    ScreenHeading {
        title: "Unlock Vault"
        subtitle: "Enter your master password to continue"
        Layout.bottomMargin: 8
    }

    PasswordField {
        id: passwordField
        objectName: "masterPasswordField"
        Layout.fillWidth: true
        label: "Master Password"
        focus: true
        onSubmitted: page.unlock()
        Component.onCompleted: input.forceActiveFocus()
    }

    ErrorBox {
        objectName: "errorBox"
        Layout.fillWidth: true
        message: controller.errorMessage
    }

    PrimaryButton {
        objectName: "unlockButton"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "Unlock"
        loading: controller.isLoading
        onClicked: page.unlock()
    }

    TextLinkButton {
        objectName: "forgotButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Forgot Master Password?"
        onClicked: forgotDialog.open()
    }

    ConfirmDialog {
        id: forgotDialog
        objectName: "forgotDialog"
        title: "Forgot Master Password?"
        titleColor: Theme.error
        confirmText: "Delete Everything"
        onConfirmed: controller.deleteVaultAndReset()

        DialogText { text: "WARNING: This will permanently delete ALL your vault data, including:" }
        DialogText {
            text: "• All saved SSH keys\n• All server connections\n• All command snippets\n• Cloud backup (if synced)"
            Layout.leftMargin: 8
        }
        DialogText {
            text: "This action cannot be undone."
            color: Theme.error
            font.weight: Font.Bold
            Layout.topMargin: 4
        }
    }

    ProgressDialog {
        id: progress
        text: "Deleting vault..."
    }
}
