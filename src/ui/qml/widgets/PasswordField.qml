// A password field: hidden text shown as "•", and an eye button that shows or hides it
// (open eye while hidden, crossed-out eye while shown).
// Use: `PasswordField { id: pw; label: "Master Password"; onSubmitted: ... }`, read `pw.text`;
// `obscured` is the current state and may be bound or reset.
import QtQuick

AppTextField {
    id: field
    property bool obscured: true

    echoMode: obscured ? TextInput.Password : TextInput.Normal
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    trailing: Component {
        IconButton {
            objectName: "eyeButton"
            iconName: field.obscured ? "visibility" : "visibility_off"
            onClicked: field.obscured = !field.obscured
        }
    }
}
