// The application logo at the top of the sign-in and vault setup screens.
import QtQuick
import QtQuick.Layouts

Image {
    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: 96
    Layout.preferredHeight: 96
    source: "qrc:/velnor/assets/velnor_logo_transparent.png"
    sourceSize: Qt.size(192, 192)
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}
