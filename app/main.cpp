/*
 * Runs the GUI app: frame setup is called before the QGuiApplication exists, the remaining setup
 * after it, and a failed main-app load exits with status 1.
 */
#include "AppServices.h"
#include "AppWindow.h"
#include "FramePacing.h"
#include "VelnorQmlPlugins.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[]) {
    velnor::startFramesWithoutIdleWait();
    QGuiApplication app(argc, argv);
    velnor::preferSoftwareRenderingWithoutGpu();
    velnor::prepareApplication(app);
    QQmlApplicationEngine engine;
    if (!velnor::loadMainApp(engine))
        return 1;
    return app.exec();
}
