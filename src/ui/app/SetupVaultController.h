#pragma once

#include "FormController.h"
#include "StrengthMeter.h"

namespace velnor {

// The vault setup screen: the strength meter of the master password and the
// creation of a new vault, checked rule by rule in a fixed order.
class SetupVaultController : public FormController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velnor::StrengthMeter* strength READ strength CONSTANT)

public:
    explicit SetupVaultController(QObject* parent = nullptr);

    StrengthMeter* strength() { return &m_strength; }

    Q_INVOKABLE void checkPasswordStrength(const QString& password) { m_strength.update(password); }
    // On success the route becomes "/home" and isLoading stays set (the screen goes).
    Q_INVOKABLE void createVault(const QString& masterPassword, const QString& confirmation);

private:
    StrengthMeter m_strength;
};

} // namespace velnor
