/*
 * Backs the add-key sheet: title and passphrase come from QML properties, the key text and its
 * detected type from the owned PrivateKeyInput. saveKey validates, builds the record with the
 * injected clock's time, waits briefly and hands the record to the vault service, reporting
 * through errorOccurred or finished. A QPointer guards those signals, since the editor may be
 * destroyed during the wait while the store still goes ahead.
 */
#include "KeyEditorController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "RecordFields.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <chrono>

namespace velnor {

// Takes the application's shared vault service and the system clock; the other constructor takes
// both directly.
KeyEditorController::KeyEditorController(QObject* parent)
    : KeyEditorController(AppServices::current().vault(), systemClock(), parent)
{
}

KeyEditorController::KeyEditorController(VaultService& vault, Clock clock, QObject* parent)
    : QObject(parent), m_vault(vault), m_clock(std::move(clock))
{
    connect(&m_keyInput, &PrivateKeyInput::imported, this, [this](const QString& suggestedTitle) {
        // The file name is only a suggestion for a key the user has not named.
        if (m_title.isEmpty()) {
            m_title = suggestedTitle;
            emit titleChanged();
        }
    });
    // Key file read failures reach the view through the same errorOccurred signal as save
    // failures.
    connect(&m_keyInput, &PrivateKeyInput::importFailed, this, &KeyEditorController::errorOccurred);
}

QString KeyEditorController::validate() const
{
    // Checks run in order and only the first failing message is returned, so a blank title is
    // reported before a missing key.
    if (m_title.trimmed().isEmpty())
        return QStringLiteral("Please enter a title for the SSH key");
    if (m_keyInput.text().trimmed().isEmpty())
        return QStringLiteral("Please enter the private key");
    // A passphrase is used exactly as typed: one made of spaces is a passphrase.
    if (m_hasPassphrase && m_passphrase.isEmpty())
        return QStringLiteral("Please enter the passphrase");
    return {};
}

nlohmann::ordered_json KeyEditorController::buildKeyRecord(qint64 now) const
{
    nlohmann::ordered_json key = nlohmann::ordered_json::object();
    // Title and key text are trimmed, but the passphrase is stored untouched.
    key["title"] = toJson(m_title.trimmed());
    key["keyType"] = toJson(m_keyInput.storedKeyType());
    key["privateKey"] = toJson(m_keyInput.text().trimmed());
    // Both timestamps take the same value, as a new key has not been updated yet.
    key["createdAt"] = now;
    key["updatedAt"] = now;
    // With the passphrase switch off no passphrase field is written, even if one was typed.
    if (m_hasPassphrase)
        key["passphrase"] = toJson(m_passphrase);
    return key;
}

QCoro::Task<bool> KeyEditorController::saveKey()
{
    if (const QString problem = validate(); !problem.isEmpty()) {
        emit errorOccurred(problem);
        co_return false;
    }
    // Copied to locals before the suspension, because after the await only vault and key are used
    // and the controller may be gone.
    VaultService& vault = m_vault;
    // The time is taken before the wait, so createdAt is the moment save was pressed.
    nlohmann::ordered_json key = buildKeyRecord(m_clock());

    QPointer<KeyEditorController> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(300)); // keyboard settles

    try {
        vault.addSshKey(std::move(key));
    } catch (const std::exception& error) {
        if (self)
            emit self->errorOccurred(QStringLiteral("Failed to save key: ") + failureText(error));
        co_return false;
    }
    if (self)
        emit self->finished(QStringLiteral("SSH key added successfully!"));
    co_return true;
}

} // namespace velnor
