/*
 * Backs the keys page: loadKeys reads the vault's SSH keys into a list of small maps holding only
 * id, title and type, so the private key and passphrase are not handed to QML. Deletions and each
 * completed sync reload through loadKeys, and keysChanged fires only when the list differs.
 */
#include "KeysController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "RecordFields.h"
#include "SyncStatusBubbleState.h"
#include "vault/VaultService.h"

namespace velnor {

KeysController::KeysController(QObject* parent) : KeysController(AppServices::current().vault(), parent) {}

KeysController::KeysController(VaultService& vault, QObject* parent) : QObject(parent), m_vault(vault)
{
    loadKeys();
}

KeysController::~KeysController()
{
    // Removes the sync listener registered for this object so a later sync cannot reach a
    // destroyed controller.
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->removeSyncCompleteListener(this);
}

void KeysController::loadKeys()
{
    QVariantList keys;
    // A locked vault yields an empty list.
    if (m_vault.isUnlocked()) {
        const auto records = m_vault.getSshKeys().toJson();
        keys.reserve(static_cast<qsizetype>(records.size()));
        for (const auto& key : records) {
            keys.append(QVariantMap{{QStringLiteral("id"), textField(key, "id", QString())},
                                    {QStringLiteral("title"), textField(key, "title", QStringLiteral("Untitled Key"))},
                                    {QStringLiteral("keyType"), textField(key, "keyType", QStringLiteral("Unknown"))}});
        }
    }
    // Comparing the whole list avoids a view rebuild when a sync changed nothing shown here.
    if (keys != m_keys) {
        m_keys = keys;
        emit keysChanged();
    }
}

void KeysController::deleteKey(const QString& id)
{
    try {
        m_vault.deleteSshKey(id);
    } catch (const std::exception& error) {
        emit errorOccurred(QStringLiteral("Failed to delete key: ") + failureText(error));
        // On failure the list is not reloaded and no success is reported.
        return;
    }
    loadKeys();
    emit succeeded(QStringLiteral("SSH key deleted successfully"));
}

void KeysController::registerSyncListener()
{
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->addSyncCompleteListener(this, [this] { loadKeys(); });
}

} // namespace velnor
