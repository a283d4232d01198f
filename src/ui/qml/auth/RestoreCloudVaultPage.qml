// Shown after sign-in when the account keeps a vault in the cloud: restore it with
// its master password, skip, or delete the cloud copy. Pushed with
// { cloudVaultJson: <the downloaded object as JSON text> }.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.App

FormScreen {
    id: page
    property string cloudVaultJson

    RestoreCloudVaultController {
        id: controller
        cloudVaultJson: page.cloudVaultJson
        onPasswordRejected: passwordField.text = ""
        onIsDeletingChanged: controller.isDeleting ? progress.open() : progress.close()
    }

    readonly property bool busy: controller.isLoading || controller.isDeleting

    function restore() { controller.restoreVault(passwordField.text); }

    Icon {
        Layout.alignment: Qt.AlignHCenter
        name: "cloud_download"
        size: 80
        color: Theme.foreground
    }

    ScreenHeading {
        title: "Restore Cloud Vault"
        subtitle: "Enter your master password to restore\nyour vault from the cloud"
        Layout.bottomMargin: 8
    }

    PasswordField {
        id: passwordField
        objectName: "masterPasswordField"
        Layout.fillWidth: true
        label: "Master Password"
        focus: true
        onSubmitted: page.restore()
        Component.onCompleted: input.forceActiveFocus()
    }

    ErrorBox {
        objectName: "errorBox"
        Layout.fillWidth: true
        message: controller.errorMessage
    }

    PrimaryButton {
        objectName: "restoreButton"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "Restore Vault"
        loading: controller.isLoading
        enabled: !page.busy
        onClicked: page.restore()
    }

    TextLinkButton {
        objectName: "skipButton"
        Layout.alignment: Qt.AlignHCenter
        text: "Skip & Create New Vault"
        enabled: !page.busy
        onClicked: controller.skipRestore()
    }

    TextLinkButton {
        objectName: "forgotButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: -8
        text: "Forgot Master Password?"
        color: Theme.error
        enabled: !page.busy
        onClicked: forgotDialog.open()
    }

    ConfirmDialog {
        id: forgotDialog
        objectName: "forgotDialog"
        title: "Forgot Master Password?"
        titleColor: Theme.error
        confirmText: "Delete Cloud Vault"
        onConfirmed: controller.deleteCloudVaultAndReset()

        DialogText { text: "WARNING: This will permanently delete your cloud vault, including:" }
        DialogText {
            text: "• All saved SSH keys\n• All server connections\n• All command snippets"
            Layout.leftMargin: 8
        }
        DialogText { text: "You can then create a new vault with a new master password." }
        DialogText {
            text: "This action cannot be undone."
            color: Theme.error
            font.weight: Font.Bold
            Layout.topMargin: 4
        }
    }

    ProgressDialog {
        id: progress
        text: "Deleting cloud vault..."
    }
}
