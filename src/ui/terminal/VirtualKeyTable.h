#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velnor {

// The key bar's keys for QML, in display order: each a map with `label`,
// `sequence` (absent for Hide, Ctrl and Alt), `icon` (empty: show the label)
// and `type` ("character", "action" or "toggle").
class VirtualKeyTable : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList keys READ keys CONSTANT)

public:
    using QObject::QObject;
    QVariantList keys() const;
};

} // namespace velnor
