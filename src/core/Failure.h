#pragma once

#include <QString>
#include <exception>
#include <string>

namespace velnor {

// A failure whose text reaches the user. Every failure of the program is one of
// these (or a subclass): `message()` is the bare message, `textForm()` is how a
// screen prints it after its own prefix ("Failed to save host: " + textForm()).
// A plain Failure prints as "Exception: " + message; subclasses that print
// differently (format failures, account failures that show the bare text, the
// password-mismatch failure) override textForm().
class Failure : public std::exception {
public:
    explicit Failure(QString message) : m_message(std::move(message)) {}

    const QString& message() const noexcept { return m_message; }
    virtual QString textForm() const { return QStringLiteral("Exception: ") + m_message; }

    const char* what() const noexcept override {
        if (m_what.empty())
            m_what = textForm().toStdString();
        return m_what.c_str();
    }

private:
    QString m_message;
    mutable std::string m_what;
};

} // namespace velnor
