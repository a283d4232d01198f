#pragma once

#include "FormController.h"

#include <QCoroTask>
#include <nlohmann/json.hpp>

namespace velnor {

// The restore screen shown after sign-in when the account keeps a vault in the
// cloud: install that copy as the local vault and open it, skip, or delete the
// cloud copy when its master password is forgotten.
class RestoreCloudVaultController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    // The downloaded cloud vault as compact JSON text: passed as text so that every
    // value reaches the vault file exactly as the service sent it.
    Q_PROPERTY(QString cloudVaultJson READ cloudVaultJson WRITE setCloudVaultJson NOTIFY
                   cloudVaultJsonChanged)
    // The non-dismissable "Deleting cloud vault..." dialog is shown while this is set.
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)

public:
    using FormController::FormController;

    QString cloudVaultJson() const { return m_cloudVaultJson; }
    void setCloudVaultJson(const QString& json);
    bool isDeleting() const { return m_isDeleting; }

    Q_INVOKABLE void restoreVault(const QString& masterPassword);
    Q_INVOKABLE void skipRestore();
    Q_INVOKABLE void deleteCloudVaultAndReset() { _deleteCloudVaultAndReset(); }

    QCoro::Task<> _deleteCloudVaultAndReset();

signals:
    void cloudVaultJsonChanged();
    void isDeletingChanged();
    // The password was wrong: the view empties its field.
    void passwordRejected();

private:
    // Installs the cloud copy and opens it; false when the password does not open it.
    bool installAndUnlock(const QString& masterPassword);
    void setDeleting(bool deleting);

    QString m_cloudVaultJson;
    bool m_isDeleting = false;
};

} // namespace velnor
