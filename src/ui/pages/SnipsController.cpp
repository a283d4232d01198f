/*
 * Lists the vault's snips for the snips page, seeding the three default snips when the vault holds
 * none, and handles copy and delete. loadSnips is the one path that refreshes the list. It runs in
 * the constructor and after each delete. Once registerSyncListener has been called, it also runs
 * after each successful sync of the shared sync indicator.
 */
#include "SnipsController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "RecordFields.h"
#include "SyncStatusBubbleState.h"
#include "vault/VaultService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace velnor {

namespace {

struct DefaultSnip {
    const char* description;
    const char* command;
};
// addDefaultSnips stores these in this order, each with its own createdAt.
constexpr DefaultSnip defaultSnips[] = {
    {"Check Memory", "free -h"},
    {"Find Node Process", "ps aux | grep node"},
    {"System Monitor", "htop"},
};

} // namespace

SnipsController::SnipsController(QObject* parent) : SnipsController(AppServices::current().vault(), parent) {}

SnipsController::SnipsController(VaultService& vault, QObject* parent) : QObject(parent), m_vault(vault)
{
    loadSnips();
}

SnipsController::~SnipsController()
{
    // The shared indicator outlives this page, so the page's callback is removed here; otherwise a
    // later sync would call loadSnips on a destroyed controller.
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->removeSyncCompleteListener(this);
}

void SnipsController::loadSnips()
{
    setLoading(true);
    QVariantList snips;
    try {
        if (m_vault.getSnips().isEmpty()) {
            addDefaultSnips();
        }
        // The vault is read again so that any snips just seeded are included.
        const auto records = m_vault.getSnips().toJson();
        for (const auto& snip : records) {
            // Each field falls back to an empty text, so a record with a missing or non-string
            // field still appears instead of ending the load.
            snips.append(QVariantMap{{QStringLiteral("id"), textField(snip, "id", QString())},
                                     {QStringLiteral("description"), textField(snip, "description", QString())},
                                     {QStringLiteral("command"), textField(snip, "command", QString())}});
        }
    } catch (const std::exception&) {
        // A vault locked meanwhile cannot take the defaults; the page shows its
        // empty state instead of a spinner that never ends.
    }
    // Only a changed list notifies, so a reload after a sync that brought nothing new does not
    // rebuild the view.
    if (snips != m_snips) {
        m_snips = snips;
        emit snipsChanged();
    }
    setLoading(false);
}

void SnipsController::addDefaultSnips()
{
    for (const auto& snip : defaultSnips) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["description"] = snip.description;
        record["command"] = snip.command;
        record["createdAt"] = systemClock()();
        m_vault.addSnip(std::move(record));
    }
}

void SnipsController::copyToClipboard(const QString& command)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(command);
    setCopiedCommand(command);
    // Each copy clears whatever mark is current when its own time is up.
    QTimer::singleShot(m_copyMarkMs, this, [this] { setCopiedCommand(QString()); });
}

void SnipsController::deleteSnip(const QString& id)
{
    try {
        m_vault.deleteSnip(id);
    } catch (const std::exception& error) {
        emit errorOccurred(QStringLiteral("Failed to delete snip: ") + failureText(error));
        return;
    }
    loadSnips();
    emit succeeded(QStringLiteral("Snip deleted successfully!"));
}

void SnipsController::registerSyncListener()
{
    if (auto* bubble = SyncStatusBubbleState::globalKey().currentState())
        bubble->addSyncCompleteListener(this, [this] { loadSnips(); });
}

void SnipsController::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void SnipsController::setCopiedCommand(const QString& command)
{
    if (command == m_copiedCommand)
        return;
    m_copiedCommand = command;
    emit copiedCommandChanged();
}

} // namespace velnor
