#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "AppServices.h"
#include "FailureText.h"

namespace velnor {

// What every form screen's controller shares: the services it was created with,
// a busy flag that disables the main button, and the text of its error box.
// Properties notify only when their value changes.
class FormController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit FormController(QObject* parent = nullptr)
        : QObject(parent), m_services(AppServices::current()) {}

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }

signals:
    void isLoadingChanged();
    void errorMessageChanged();

protected:
    void setLoading(bool loading) {
        if (m_isLoading != loading) {
            m_isLoading = loading;
            emit isLoadingChanged();
        }
    }
    void setErrorMessage(const QString& message) {
        if (m_errorMessage != message) {
            m_errorMessage = message;
            emit errorMessageChanged();
        }
    }

    AppServices m_services;

private:
    bool m_isLoading = false;
    QString m_errorMessage;
};

} // namespace velnor
