// The snip editor: a description of up to 20 characters and a command of up to 500.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

EditorSheet {
    id: sheet
    objectName: "addSnipSheet"
    title: "Add New Snip"
    initialFraction: 0.7
    minFraction: 0.5
    maxFraction: 0.9

    SnipEditorController {
        id: editor
        onErrorOccurred: message => NavigatorKey.showError(message)
        onFinished: message => {
            sheet.close(true);
            NavigatorKey.showSuccess(message);
        }
    }

    component Counter: Text {
        color: Theme.hintText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSmall
    }

    Flickable {
        id: form
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 8
            width: Math.min(form.width - 48, 720)
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                FieldCaption { text: "Description"; Layout.fillWidth: true }
                Counter {
                    objectName: "descriptionCounter"
                    text: editor.description.length + "/20"
                }
            }
            AppTextField {
                objectName: "descriptionField"
                Layout.fillWidth: true
                hint: "e.g., Check Memory"
                fieldBackground: Theme.surface
                maximumLength: 20
                text: editor.description
                onTextChanged: editor.description = text
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                FieldCaption { text: "Command"; Layout.fillWidth: true }
                Counter {
                    objectName: "commandCounter"
                    text: editor.command.length + "/500"
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: commandArea.font.pixelSize * 1.4 * 8 + commandArea.topPadding
                                        + commandArea.bottomPadding
                clip: true
                TextArea {
                    id: commandArea
                    objectName: "commandArea"
                    text: editor.command
                    onTextChanged: {
                        // A text area has no input limit of its own; keep the first 500.
                        if (text.length > 500)
                            text = text.substring(0, 500);
                        editor.command = text;
                    }
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.foreground
                    selectionColor: Theme.selection
                    selectedTextColor: Theme.foreground
                    selectByMouse: true
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    placeholderText: "free -h\n\nSupports multiline commands"
                    placeholderTextColor: Theme.hintText
                    padding: 12
                    background: Rectangle {
                        radius: Theme.radius
                        color: "transparent"
                        border.width: commandArea.activeFocus ? 2 : 1
                        border.color: commandArea.activeFocus ? Theme.foreground : Theme.border
                    }
                }
            }

            PrimaryButton {
                objectName: "saveSnipButton"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: "Add Snip"
                onClicked: {
                    sheet.dropFocus();
                    editor.save();
                }
            }
        }
    }
}
