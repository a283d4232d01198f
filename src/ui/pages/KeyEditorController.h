#pragma once

#include "PrivateKeyInput.h"
#include "vault/VaultService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace velnor {

// The key editor sheet: adds one SSH key to the vault. Keys are never edited.
class KeyEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER m_title NOTIFY titleChanged)
    Q_PROPERTY(velnor::PrivateKeyInput* keyInput READ keyInput CONSTANT)
    Q_PROPERTY(bool hasPassphrase MEMBER m_hasPassphrase NOTIFY hasPassphraseChanged)
    Q_PROPERTY(QString passphrase MEMBER m_passphrase NOTIFY passphraseChanged)

public:
    explicit KeyEditorController(QObject* parent = nullptr);
    KeyEditorController(VaultService& vault, Clock clock, QObject* parent = nullptr);

    PrivateKeyInput* keyInput() { return &m_keyInput; }

    // The message of the first failing check, or an empty text.
    QString validate() const;
    nlohmann::ordered_json buildKeyRecord(qint64 now) const;

    // Checks, waits for the keyboard to settle, stores the key. Answers
    // whether it was stored; a closed editor still stores it.
    QCoro::Task<bool> saveKey();
    Q_INVOKABLE void save() { saveKey(); }

signals:
    void titleChanged();
    void hasPassphraseChanged();
    void passphraseChanged();
    void errorOccurred(const QString& message);
    void finished(const QString& message);

private:
    VaultService& m_vault;
    Clock m_clock;
    QString m_title;
    PrivateKeyInput m_keyInput;
    bool m_hasPassphrase = false;
    QString m_passphrase;
};

} // namespace velnor
