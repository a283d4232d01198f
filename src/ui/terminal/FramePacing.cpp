#include "FramePacing.h"

#include <QByteArray>
#include <QtGlobal>

namespace velnor {

void startFramesWithoutIdleWait() {
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

} // namespace velnor
