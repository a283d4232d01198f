// The Profile tab: the account's address, its signed-in devices, the service's
// pages, sign-out and account deletion.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

Rectangle {
    id: page
    objectName: "profilePage"
    color: Theme.background

    ProfileController {
        id: controller
        onErrorOccurred: message => NavigatorKey.showError(message, 4000)
    }

    SheetOpener {
        id: sheets
    }
    Component {
        id: sessionsComponent
        SessionsSheet {}
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(scroller.width - 48, 720)
            spacing: 8

            Text {
                text: "Profile"
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
            }
            Item { implicitHeight: 16 }

            SettingsTile {
                objectName: "emailTile"
                Layout.fillWidth: true
                icon: "mail_outline"
                title: controller.userEmail.length > 0 ? controller.userEmail : "Unknown"
                hasAction: false
                fitTitle: true
            }
            SettingsTile {
                objectName: "sessionsTile"
                Layout.fillWidth: true
                icon: "devices"
                title: "Active Sessions"
                onClicked: sheets.open(sessionsComponent, {}, null)
            }
            Item { implicitHeight: 16 }

            SettingsTile {
                Layout.fillWidth: true
                icon: "shield"
                title: "Security"
                onClicked: controller.launchUrl(controller.securityUrl)
            }
            SettingsTile {
                Layout.fillWidth: true
                icon: "description"
                title: "Terms and Conditions"
                onClicked: controller.launchUrl(controller.termsUrl)
            }
            SettingsTile {
                Layout.fillWidth: true
                icon: "privacy_tip"
                title: "Privacy Policy"
                onClicked: controller.launchUrl(controller.privacyUrl)
            }
            Item { implicitHeight: 16 }

            SettingsTile {
                Layout.fillWidth: true
                icon: "help_outline"
                title: "Help & Support"
                onClicked: controller.launchUrl(controller.supportUrl)
            }
            SettingsTile {
                objectName: "logoutTile"
                Layout.fillWidth: true
                icon: "logout"
                title: "Logout"
                onClicked: controller.logout()
            }
            Item { implicitHeight: 4 }
            SettingsTile {
                objectName: "deleteAccountTile"
                Layout.fillWidth: true
                icon: "delete_forever"
                title: "Delete Account"
                isDanger: true
                onClicked: deleteDialog.open()
            }
        }
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteAccountDialog"
        title: "Delete Account?"
        text: "This will permanently delete your account, vault, and all associated data. This action cannot be undone."
        confirmText: "Delete Account"
        onConfirmed: controller.deleteAccount()
    }
}
