/*
 * Records what the app asks of the root navigator while a test runs. The constructor starts two
 * QSignalSpy objects on NavigatorKey's navigation and snack-bar signals, then attaches a bare
 * QObject as the navigator so that requests are made at all. The destructor detaches it again. The
 * accessors turn the spied argument lists into Navigation and SnackBar values.
 */
#pragma once

#include "NavigatorKey.h"

#include <QObject>
#include <QSignalSpy>
#include <QVariantMap>

namespace velnor::test {

// Stands in for the root navigator window: attaches to NavigatorKey so that
// requests are made, and records every navigation and snack bar.
class NavigationRecorder {
public:
    struct Navigation {
        NavigatorKey::Operation operation;
        QString target;
        QVariantMap properties;
    };
    struct SnackBar {
        QString text;
        bool isError;
        int durationMs;
    };

    NavigationRecorder()
        : m_navigations(&NavigatorKey::instance(), &NavigatorKey::navigationRequested),
          m_snackBars(&NavigatorKey::instance(), &NavigatorKey::snackBarRequested) {
        NavigatorKey::instance().attach(&m_navigator);
    }
    ~NavigationRecorder() { NavigatorKey::instance().detach(&m_navigator); }

    int navigationCount() const { return int(m_navigations.count()); }
    // Reads argument 0 as the operation, 1 as the target and 3 as the properties; argument 2 is
    // not kept.
    Navigation navigation(int index) const {
        const QList<QVariant>& args = m_navigations.at(index);
        return {args.at(0).value<NavigatorKey::Operation>(), args.at(1).toString(),
                args.at(3).toMap()};
    }
    // Needs at least one recorded navigation: with none the index is -1.
    Navigation lastNavigation() const { return navigation(navigationCount() - 1); }

    int snackBarCount() const { return int(m_snackBars.count()); }
    // Needs at least one recorded snack bar.
    SnackBar lastSnackBar() const {
        const QList<QVariant>& args = m_snackBars.last();
        return {args.at(0).toString(), args.at(1).toBool(), args.at(2).toInt()};
    }

private:
    QObject m_navigator;
    QSignalSpy m_navigations;
    QSignalSpy m_snackBars;
};

} // namespace velnor::test
