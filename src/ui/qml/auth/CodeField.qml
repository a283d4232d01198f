// The six-digit code field of the verification step and the password reset.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets

AppTextField {
    required property var controller

    Layout.fillWidth: true
    hint: "000000"
    inputMethodHints: Qt.ImhDigitsOnly
    text: controller.code
    onTextChanged: controller.code = text
}
