/*
 * Attaches this page's sync indicator to the shared key once QML has built it, and detaches on
 * destruction only if that attach happened.
 */
#include "SyncStatusBubbleLink.h"

namespace velnor {

SyncStatusBubbleLink::SyncStatusBubbleLink(QObject* parent) : QObject(parent) {}

SyncStatusBubbleLink::~SyncStatusBubbleLink()
{
    if (m_attached)
        SyncStatusBubbleState::globalKey().detach();
}

void SyncStatusBubbleLink::componentComplete()
{
    m_state = SyncStatusBubbleState::globalKey().attach();
    m_attached = true;
    emit bubbleStateChanged();
}

} // namespace velnor
