/*
 * Sets up how Qt renders before any window appears. It turns off the X11 idle wait before frames,
 * and picks Qt Quick's software renderer when the OpenGL renderer's name marks it as a CPU
 * rasteriser.
 */
#include "FramePacing.h"

#include <QByteArray>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtGlobal>

namespace velnor {

namespace {

// A context that cannot be created or made current counts as not emulated, so only a recognised
// renderer name changes the backend.
bool openGlIsEmulated() {
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return false;
    const auto* renderer =
        reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
    context.doneCurrent();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast");
}

} // namespace

void startFramesWithoutIdleWait() {
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

void preferSoftwareRenderingWithoutGpu() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (openGlIsEmulated())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace velnor
