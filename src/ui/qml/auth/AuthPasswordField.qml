// The account password field of the sign-in screen, with the strength indicator
// under it in sign-up mode and the reset flow.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

ColumnLayout {
    id: box
    required property var controller
    property string fieldName: "passwordField"

    Layout.fillWidth: true
    spacing: 12

    PasswordField {
        objectName: box.fieldName
        Layout.fillWidth: true
        label: "Password"
        hint: "Enter your password"
        text: box.controller.password
        onTextChanged: box.controller.password = text
    }
    StrengthIndicator {
        visible: box.controller.strengthVisible
        meter: box.controller.strength
    }
}
