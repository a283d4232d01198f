/*
 * Backs the hosts page: loadHosts reads the vault's hosts into m_hostRecords, derives the label
 * chips and resets the model with the current filter. Deletion and every completed sync go back
 * through loadHosts, and hostRecord reads from the same array the model was built from, so a
 * vaultIndex taken from the model points at that record.
 */
#include "HostsController.h"

#include "AppServices.h"
#include "HostFields.h"
#include "JsonVariant.h"
#include "SyncStatusBubbleState.h"
#include "vault/VaultService.h"

namespace velnor {

// Uses the application's shared vault service; the second constructor takes one directly.
HostsController::HostsController(QObject* parent) : HostsController(AppServices::current().vault(), parent) {}

HostsController::HostsController(VaultService& vault, QObject* parent)
    : QObject(parent), m_vault(vault), m_labels{allLabel}, m_selectedLabel(allLabel)
{
    loadHosts();
}

HostsController::~HostsController()
{
    // The listener registered for this object must go before it is destroyed, otherwise a later
    // sync would run a lambda holding a dangling this.
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->removeSyncCompleteListener(this);
}

void HostsController::setSelectedLabel(const QString& label)
{
    if (label == m_selectedLabel)
        return;
    m_selectedLabel = label;
    m_model.setFilter(label);
    emit selectedLabelChanged();
}

void HostsController::loadHosts()
{
    // A locked vault shows no hosts instead of failing.
    m_hostRecords = m_vault.isUnlocked() ? m_vault.getHosts().toJson() : nlohmann::ordered_json::array();
    const QStringList labels = hostLabels(m_hostRecords);
    m_model.reset(m_hostRecords, m_selectedLabel);
    // labelsChanged fires only on a real change, so a reload with the same chips does not rebuild
    // them.
    if (labels != m_labels) {
        m_labels = labels;
        emit labelsChanged();
    }
}

void HostsController::deleteHost(const QString& id)
{
    try {
        m_vault.deleteHost(id);
    } catch (const std::exception&) {
        // The host editor's own delete reports failures; this quick delete does not.
    }
    loadHosts();
}

QVariantMap HostsController::hostRecord(int vaultIndex) const
{
    // A negative index or one past the loaded records yields an empty map.
    if (vaultIndex < 0 || vaultIndex >= static_cast<int>(m_hostRecords.size()))
        return {};
    return jsonToVariant(m_hostRecords[static_cast<size_t>(vaultIndex)]).toMap();
}

void HostsController::registerSyncListener()
{
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->addSyncCompleteListener(this, [this] { loadHosts(); });
}

} // namespace velnor
