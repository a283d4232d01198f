// The devices signed in to the account, with sign-out of one or all of them. The
// list is fetched once each time the sheet opens.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.Pages

EditorSheet {
    id: sheet
    objectName: "sessionsSheet"
    title: "Active Sessions"
    // As tall as the content, at most 85 % of the window.
    readonly property real contentFraction: (body.implicitHeight + 96) / Math.max(1, height)
    initialFraction: Math.min(0.85, Math.max(0.3, contentFraction))
    minFraction: 0.3
    maxFraction: 0.85

    SessionsController {
        id: controller
        onNotice: message => NavigatorKey.showSuccess(message)
        onErrorOccurred: message => NavigatorKey.showError(message)
        onCloseRequested: sheet.close(false)
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 24
        anchors.topMargin: 0
        spacing: 12

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: controller.isLoading || controller.sessions.length === 0
                            ? 120 : Math.min(sessionList.contentHeight, 600)

            Spinner {
                anchors.centerIn: parent
                size: 32
                running: controller.isLoading
            }
            Text {
                objectName: "sessionsError"
                anchors.centerIn: parent
                width: parent.width
                visible: !controller.isLoading && controller.errorMessage.length > 0
                text: controller.errorMessage
                color: Theme.error
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            Text {
                anchors.centerIn: parent
                visible: !controller.isLoading && controller.errorMessage.length === 0
                         && controller.sessions.length === 0
                text: "No active sessions"
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            ListView {
                id: sessionList
                objectName: "sessionList"
                anchors.fill: parent
                visible: !controller.isLoading && controller.errorMessage.length === 0
                clip: true
                spacing: 8
                model: controller.sessions
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: item
                    required property var modelData
                    width: sessionList.width
                    height: 68
                    radius: Theme.radius
                    color: Qt.rgba(0, 0, 0, 0.25)
                    border.color: modelData.isCurrent ? Theme.border : "transparent"

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 4
                        spacing: 12
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 8
                            color: Theme.background
                            Icon {
                                anchors.centerIn: parent
                                name: item.modelData.icon
                                size: 22
                                color: Theme.secondaryText
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: item.modelData.deviceName
                                elide: Text.ElideRight
                                color: Theme.foreground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: item.modelData.city + ", " + item.modelData.country
                                elide: Text.ElideRight
                                color: Theme.secondaryText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        IconButton {
                            objectName: "revokeSessionButton"
                            iconName: "logout"
                            color: Theme.error
                            onClicked: controller.revoke(item.modelData.sessionId)
                        }
                    }
                }
            }
        }

        Button {
            id: revokeAll
            objectName: "revokeAllButton"
            visible: !controller.isLoading && controller.sessions.length > 0
            Layout.fillWidth: true
            implicitHeight: Theme.buttonHeight
            hoverEnabled: true
            onClicked: controller.revokeAll()
            contentItem: Text {
                text: "Logout of All Sessions"
                color: Theme.error
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontLarge
                font.weight: Font.DemiBold
            }
            background: Rectangle {
                radius: Theme.radius
                color: revokeAll.hovered ? Theme.errorTint : "transparent"
                border.color: Theme.error
            }
        }
    }
}
