#pragma once

#include <QColor>
#include <QString>

namespace velnor {

// The rules the sign-up, password-reset and vault-setup forms share. Lengths count
// UTF-16 code units as typed; "upper-case", "digit" and "special" are ASCII classes
// only (A-Z, 0-9 and the 20 characters !@#$%^&*(),.?":{}|<>), so other letters and
// punctuation earn nothing.
struct PasswordStrength {
    double score = 0.0; // 0.0 to 1.0 in steps of 0.25
    QString label;      // "", "Weak", "Fair", "Good" or "Strong"
    QColor color;
};

PasswordStrength passwordStrength(const QString& password);

// The first broken rule's message ("Password must be at least 8 characters", ...),
// or an empty text when the password satisfies both rules.
QString passwordRuleViolation(const QString& password);

// The whole (already trimmed) text matches the e-mail pattern of the sign-in form.
bool isValidEmail(const QString& email);

} // namespace velnor
