// "/setup": create a new, empty vault protected by a master password.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.App

FormScreen {
    id: page

    SetupVaultController { id: controller }

    function create() { controller.createVault(masterField.text, confirmField.text); }

    AppLogo {}

    ScreenHeading {
        title: "Create Vault"
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 8
        spacing: 2
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Enter a strong master password to encrypt your vault."
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "warning"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "This password cannot be recovered if lost."
            color: Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }

    PasswordField {
        id: masterField
        objectName: "masterPasswordField"
        Layout.fillWidth: true
        label: "Master Password"
        hint: "At least 8 characters"
        focus: true
        onTextChanged: controller.checkPasswordStrength(text)
        Component.onCompleted: input.forceActiveFocus()
    }

    StrengthIndicator {
        objectName: "strengthIndicator"
        visible: masterField.text.length > 0
        meter: controller.strength
    }

    PasswordField {
        id: confirmField
        objectName: "confirmPasswordField"
        Layout.fillWidth: true
        label: "Confirm Password"
        onSubmitted: page.create()
    }

    ErrorBox {
        objectName: "errorBox"
        Layout.fillWidth: true
        message: controller.errorMessage
    }

    PrimaryButton {
        objectName: "createVaultButton"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: "Create Vault"
        loading: controller.isLoading
        onClicked: page.create()
    }
}
