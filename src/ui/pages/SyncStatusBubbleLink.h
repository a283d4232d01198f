#pragma once

#include "SyncStatusBubbleState.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace velnor {

// Ties one on-screen sync indicator to the shared state behind
// SyncStatusBubbleState::globalKey(): it takes the state over from the page
// that was just left, or starts a fresh one.
class SyncStatusBubbleLink : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(velnor::SyncStatusBubbleState* bubbleState READ bubbleState NOTIFY bubbleStateChanged)

public:
    explicit SyncStatusBubbleLink(QObject* parent = nullptr);
    ~SyncStatusBubbleLink() override;

    SyncStatusBubbleState* bubbleState() const { return m_state; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void bubbleStateChanged();

private:
    QPointer<SyncStatusBubbleState> m_state;
    bool m_attached = false;
};

} // namespace velnor
