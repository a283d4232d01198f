#pragma once

#include "NavigatorKey.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace velnor::test {

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Drives the real app's window the way a user does: mouse clicks at the centre of
// items and typed keys. Items are found by object name anywhere in the window
// (pages, sheets and dialogs alike), the visible one first.
class AppDriver {
public:
    explicit AppDriver(QQuickWindow& window) : m_window(window) {}

    void waitForRoute(const QString& route) {
        if (!QTest::qWaitFor([&] { return NavigatorKey::instance().currentRoute() == route; },
                             20'000))
            fail("never reached " + route + " (at " + NavigatorKey::instance().currentRoute() +
                 ")");
        settle(600); // the page has finished sliding in
    }

    QQuickItem* find(const QString& objectName) {
        QQuickItem* item = lookUp(objectName);
        if (!item)
            fail("no item " + objectName);
        return item;
    }

    // Every item of that name, whether made by a Repeater or a list, in a popup or declared.
    QList<QQuickItem*> findAll(const QString& objectName) {
        QList<QQuickItem*> items = m_window.findChildren<QQuickItem*>(objectName);
        QQuickItem* root = m_window.contentItem();
        while (root->parentItem())
            root = root->parentItem();
        collectVisual(root, objectName, items);
        return items;
    }

    bool isShown(const QString& objectName) {
        QQuickItem* item = lookUp(objectName);
        return item && item->isVisible();
    }

    void click(const QString& objectName) { clickItem(find(objectName), objectName); }

    void clickItem(QQuickItem* item, const QString& what) {
        if (!QTest::qWaitFor([item] { return item->isVisible() && item->isEnabled(); }, 10'000))
            fail(what + " is not clickable");
        scrollIntoView(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, centre.toPoint());
    }

    void type(const QString& fieldName, const QString& text) {
        click(fieldName);
        typeKeys(text);
        expectText(fieldName, text);
    }

    // Selects what the field holds and types over it.
    void retype(const QString& fieldName, const QString& text) {
        click(fieldName);
        QTest::keyClick(&m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(text);
        expectText(fieldName, text);
    }

    void expectText(const QString& fieldName, const QString& text) {
        QQuickItem* field = find(fieldName);
        const QString landed = field->property("text").toString();
        if (landed != text)
            fail(QStringLiteral("typing into %1 at %2,%3 gave \"%4\"")
                     .arg(fieldName)
                     .arg(field->mapToScene({}).x())
                     .arg(field->mapToScene({}).y())
                     .arg(landed));
    }

    void waitFor(const std::function<bool()>& condition, const QString& what) {
        if (!QTest::qWaitFor(condition, 20'000))
            fail("timed out waiting for " + what);
        settle(400); // a field or sheet that slides open has settled by then
    }

    static void settle(int milliseconds) { QTest::qWait(milliseconds); }

    [[noreturn]] static void fail(const QString& why) { throw StepFailed(why.toStdString()); }

private:
    void typeKeys(const QString& text) {
        // QTest types whole strings only into widgets; a window takes one key at a time.
        for (const QChar ch : text)
            QTest::keyClick(&m_window, ch.toLatin1());
    }

    // A user scrolls a long form until the field shows; so do we, in the nearest
    // scrollable area that holds the item.
    void scrollIntoView(QQuickItem* item) {
        for (QQuickItem* area = item->parentItem(); area; area = area->parentItem()) {
            if (!area->inherits("QQuickFlickable"))
                continue;
            auto* content = area->property("contentItem").value<QQuickItem*>();
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal visibleTop = area->property("contentY").toReal();
            if (top >= visibleTop && top + item->height() <= visibleTop + area->height())
                return;
            const qreal most =
                std::max<qreal>(0, area->property("contentHeight").toReal() - area->height());
            area->setProperty("contentY", std::clamp<qreal>(top - area->height() / 3, 0, most));
            settle(100);
            return;
        }
    }

    // Items made by a Repeater or a list or shown in a popup are only reachable as
    // visual children, declared ones only as object children: look both ways.
    QQuickItem* lookUp(const QString& objectName) {
        const QList<QQuickItem*> items = findAll(objectName);
        for (QQuickItem* item : items)
            if (item->isVisible())
                return item;
        return items.isEmpty() ? nullptr : items.constFirst();
    }

    static void collectVisual(QQuickItem* item, const QString& objectName,
                              QList<QQuickItem*>& into) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName && !into.contains(child))
                into << child;
            collectVisual(child, objectName, into);
        }
    }

    QQuickWindow& m_window;
};

} // namespace velnor::test
