#pragma once

#include <QFile>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velnor {

// Tells views whether a page that another module provides is part of this build,
// so the main navigation shows the pages that exist rather than a load error.
class ResourceCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `url` is a "qrc:" URL.
    Q_INVOKABLE bool exists(const QUrl& url) const {
        return QFile::exists(QStringLiteral(":") + url.path());
    }
};

} // namespace velnor
