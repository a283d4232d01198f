#pragma once

#include "FormController.h"

#include <QCoroTask>

namespace velnor {

// The two decision screens: the account check that the program starts on, and the
// vault check that sign-in and restore lead to. Each decision replaces the check
// screen, and only while the controller (its screen) still exists.
class LaunchCheckController : public FormController {
    Q_OBJECT
    QML_ELEMENT

public:
    using FormController::FormController;

    // Stored session? -> validated? -> "/unlock" or "/setup"; otherwise "/auth".
    Q_INVOKABLE void checkAuth() { _checkAuth(); }
    // "/unlock" when a vault file exists, else "/setup".
    Q_INVOKABLE void checkVault() { _checkVault(); }

    QCoro::Task<> _checkAuth();
    QCoro::Task<> _checkVault();

private:
    void routeToVault();
};

} // namespace velnor
