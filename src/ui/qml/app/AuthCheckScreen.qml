// The screen the program starts on: decides between sign-in, unlock and setup.
import QtQuick
import Velnor.App

CheckScreen {
    LaunchCheckController { id: controller }
    // After the navigator has finished showing this screen, so the decision can replace it.
    Component.onCompleted: Qt.callLater(controller.checkAuth)
}
