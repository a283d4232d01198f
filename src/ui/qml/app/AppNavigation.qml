// "/home": the main screen. A narrow rail on the left (Hosts, Keys, Snips at the top,
// Profile at the bottom) and the selected tab's page beside it. Only the selected page
// exists: switching tabs discards the previous one, so a page selected again starts
// afresh and reloads from the vault.
import QtQuick
import QtQuick.Layouts
import Velnor.Widgets
import Velnor.App

Rectangle {
    id: navigation
    property int currentIndex: 0

    readonly property var tabs: [
        { icon: "dns", label: "Hosts", page: "qrc:/qt/qml/Velnor/Pages/HostsPage.qml" },
        { icon: "key", label: "Keys", page: "qrc:/qt/qml/Velnor/Pages/KeysPage.qml" },
        { icon: "integration_instructions", label: "Snips", page: "qrc:/qt/qml/Velnor/Pages/SnipsPage.qml" },
        { icon: "person", label: "", page: "qrc:/qt/qml/Velnor/Pages/ProfilePage.qml" }
    ]

    function select(index) {
        if (index !== currentIndex)
            currentIndex = index;
    }

    color: Theme.background

    Rectangle {
        id: rail
        objectName: "navigationRail"
        width: 80
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: Theme.background

        Rectangle {
            // The faint line on the rail's right edge.
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.faint
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            spacing: 4

            Repeater {
                model: 3
                NavItem {
                    required property int index
                    objectName: navigation.tabs[index].label.toLowerCase() + "Item"
                    icon: navigation.tabs[index].icon
                    label: navigation.tabs[index].label
                    selected: navigation.currentIndex === index
                    onClicked: navigation.select(index)
                }
            }
            Item { Layout.fillHeight: true }
            NavItem {
                objectName: "profileItem"
                icon: navigation.tabs[3].icon
                showLabel: false
                selected: navigation.currentIndex === 3
                onClicked: navigation.select(3)
            }
        }
    }

    Loader {
        id: pageLoader
        objectName: "pageLoader"
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        readonly property string page: navigation.tabs[navigation.currentIndex].page
        source: ResourceCheck.exists(page) ? page : ""
    }

    Text {
        // Shown only in a build without the pages module.
        visible: pageLoader.status !== Loader.Ready
        anchors.centerIn: pageLoader
        text: navigation.tabs[navigation.currentIndex].label || "Profile"
        color: Theme.hintText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
    }
}
