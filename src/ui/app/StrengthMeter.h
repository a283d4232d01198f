#pragma once

#include "PasswordRules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velnor {

// The strength bar's state, recomputed on every change of a password field.
// Properties notify only when they change.
class StrengthMeter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a form controller")
    Q_PROPERTY(double score READ score NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)

public:
    using QObject::QObject;

    double score() const { return m_strength.score; }
    QString label() const { return m_strength.label; }
    QColor color() const { return m_strength.color; }

    void update(const QString& password) { set(passwordStrength(password)); }
    // Back to an empty meter, keeping the colour (the sign-in form's mode switch).
    void clearKeepingColor() { set({0.0, QString(), m_strength.color}); }

signals:
    void changed();

private:
    void set(const PasswordStrength& strength) {
        if (strength.score == m_strength.score && strength.label == m_strength.label &&
            strength.color == m_strength.color)
            return;
        m_strength = strength;
        emit changed();
    }

    PasswordStrength m_strength = passwordStrength(QString());
};

} // namespace velnor
