#pragma once

#include "FormController.h"

#include <QCoroTask>

namespace velnor {

// The vault unlock screen, and the way out of a forgotten master password: delete
// the cloud copy (best effort) and the local vault, then set up a new vault.
class UnlockVaultController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    // The non-dismissable "Deleting vault..." dialog is shown while this is set.
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)

public:
    using FormController::FormController;

    bool isDeleting() const { return m_isDeleting; }

    Q_INVOKABLE void unlockVault(const QString& masterPassword);
    Q_INVOKABLE void deleteVaultAndReset() { _deleteVaultAndReset(); }

    QCoro::Task<> _deleteVaultAndReset();

signals:
    void isDeletingChanged();
    // The password was wrong: the view empties its field.
    void passwordRejected();

private:
    void setDeleting(bool deleting);

    bool m_isDeleting = false;
};

} // namespace velnor
