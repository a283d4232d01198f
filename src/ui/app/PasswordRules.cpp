/*
 * Holds the password rules and the e-mail check that the forms share. The strength score gives a
 * quarter point for each of four criteria and maps the total to a label and a colour. The rule
 * check asks for the same four criteria but reports only the first group that fails.
 */
#include "PasswordRules.h"

#include <QRegularExpression>

namespace velnor {
namespace {

const QColor kRed(0xFF, 0x52, 0x52);
const QColor kAmber(0xFF, 0xD7, 0x40);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);

// Only ASCII A to Z counts; for example "É" earns nothing.
bool hasUpperCase(const QString& text) {
    for (QChar c : text)
        if (c >= u'A' && c <= u'Z')
            return true;
    return false;
}

bool hasDigit(const QString& text) {
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            return true;
    return false;
}

bool hasSpecial(const QString& text) {
    // Only these 20 characters count as special; "-", "_" and spaces do not.
    static const QString special = QStringLiteral("!@#$%^&*(),.?\":{}|<>");
    for (QChar c : text)
        if (special.contains(c))
            return true;
    return false;
}

} // namespace

PasswordStrength passwordStrength(const QString& password) {
    if (password.isEmpty())
        return {0.0, QString(), kRed};
    double score = 0.0;
    // Quarter steps are exact in binary floating point, so the <= comparisons below match exactly.
    // Example: "Password1" meets length, upper-case and digit, which gives 0.75, labelled "Good".
    for (bool met : {password.size() >= 8, hasUpperCase(password), hasDigit(password),
                     hasSpecial(password)})
        score += met ? 0.25 : 0.0;
    // A non-empty password that meets no criterion, such as "abc", scores 0.0 and is still
    // labelled "Weak".
    if (score <= 0.25)
        return {score, QStringLiteral("Weak"), kRed};
    if (score <= 0.5)
        return {score, QStringLiteral("Fair"), kAmber};
    if (score <= 0.75)
        return {score, QStringLiteral("Good"), kBlue};
    return {score, QStringLiteral("Strong"), kGreen};
}

QString passwordRuleViolation(const QString& password) {
    // Length is reported first; the three character classes share one combined message.
    if (password.size() < 8)
        return QStringLiteral("Password must be at least 8 characters");
    if (!hasUpperCase(password) || !hasDigit(password) || !hasSpecial(password))
        return QStringLiteral("Password must contain at least 1 uppercase letter, 1 number, "
                              "and 1 special character");
    return {};
}

bool isValidEmail(const QString& email) {
    // \w stays ASCII here (no Unicode property option), as the form's pattern intends;
    // the anchored form refuses a trailing newline that a bare `$` would let through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\w.-]+@([\w-]+\.)+[\w-]{2,4})")));
    return pattern.match(email).hasMatch();
}

} // namespace velnor
