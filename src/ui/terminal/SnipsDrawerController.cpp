/*
 * Backs the snips drawer in the terminal view: it lists the vault's snips, seeding three defaults
 * into an empty vault, adds new snips from its form, and copies commands with a timed "copied"
 * mark. It uses the injected vault or, without one, VaultService::instance(). Errors and successes
 * are both emitted as signals and shown as snack messages through NavigatorKey.
 */
#include "SnipsDrawerController.h"

#include "Failure.h"
#include "NavigatorKey.h"
#include "vault/VaultService.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace velnor {

namespace {

// A missing key or a non-string value gives an empty text.
QString textOf(const nlohmann::ordered_json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QString();
}

nlohmann::ordered_json snipRecord(const QString& description, const QString& command) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["description"] = description.toStdString();
    record["command"] = command.toStdString();
    record["createdAt"] = QDateTime::currentMSecsSinceEpoch();
    return record;
}

} // namespace

SnipsDrawerController::SnipsDrawerController(QObject* parent) : QObject(parent) {
    m_copyMark.setSingleShot(true);
    m_copyMark.setInterval(kCopyMarkMs);
    // One single-shot timer backs the mark. Each copy restarts it, so the mark clears kCopyMarkMs
    // after the latest copy, not the first.
    connect(&m_copyMark, &QTimer::timeout, this, [this] {
        m_copiedCommand.clear();
        emit copiedCommandChanged();
    });
}

void SnipsDrawerController::setVaultService(VaultService* vault) {
    m_vault = vault;
}

// Passing null to setVaultService returns to the shared instance.
VaultService& SnipsDrawerController::vault() const {
    return m_vault ? *m_vault : VaultService::instance();
}

void SnipsDrawerController::setShowAddForm(bool show) {
    if (show == m_showAddForm)
        return;
    m_showAddForm = show;
    emit showAddFormChanged();
}

void SnipsDrawerController::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void SnipsDrawerController::loadSnips() {
    setLoading(true);
    try {
        // Only the emptiness check and the seeding sit inside the try; the list is read below in
        // either case.
        if (vault().getSnips().isEmpty())
            addDefaultSnips();
    } catch (const std::exception&) {
        // A locked vault or a failed save leaves the list as it is; the spinner
        // must not keep running for good.
    }
    QVariantList list;
    const nlohmann::ordered_json records = vault().getSnips().toJson();
    for (const auto& record : records) {
        list << QVariantMap{{"id", textOf(record, "id")},
                            {"description", textOf(record, "description")},
                            {"command", textOf(record, "command")}};
    }
    m_snips = list;
    emit snipsChanged();
    setLoading(false);
}

void SnipsDrawerController::addDefaultSnips() {
    vault().addSnip(snipRecord(QStringLiteral("Check Memory"), QStringLiteral("free -h")));
    vault().addSnip(
        snipRecord(QStringLiteral("Find Node Process"), QStringLiteral("ps aux | grep node")));
    vault().addSnip(snipRecord(QStringLiteral("System Monitor"), QStringLiteral("htop")));
}

// Checks run in order on the trimmed texts, and the first failure is shown and returns false: a
// blank description with an empty command reports only the description. Sizes are counted after
// trimming, so " htop " is 4 long.
bool SnipsDrawerController::saveSnip(const QString& rawDescription, const QString& rawCommand) {
    const QString description = rawDescription.trimmed();
    const QString command = rawCommand.trimmed();
    if (description.isEmpty()) {
        showError(QStringLiteral("Please enter a description"));
        return false;
    }
    if (description.size() > kMaxDescription) {
        showError(QStringLiteral("Description must be 20 characters or less"));
        return false;
    }
    if (command.isEmpty()) {
        showError(QStringLiteral("Please enter a command"));
        return false;
    }
    if (command.size() > kMaxCommand) {
        showError(QStringLiteral("Command must be 500 characters or less"));
        return false;
    }
    try {
        vault().addSnip(snipRecord(description, command));
    } catch (const Failure& failure) {
        showError(QStringLiteral("Failed to save snip: ") + failure.textForm());
        return false;
    } catch (const std::exception& error) {
        showError(QStringLiteral("Failed to save snip: ") + QString::fromUtf8(error.what()));
        return false;
    }
    // The form closes before the reload, so the drawer returns to a list that already holds the
    // new snip.
    setShowAddForm(false);
    loadSnips();
    const QString added = QStringLiteral("Snip added successfully!");
    emit successShown(added);
    NavigatorKey::instance().showSuccess(added, kAddedSnackMs);
    return true;
}

void SnipsDrawerController::copyToClipboard(const QString& command) {
    QGuiApplication::clipboard()->setText(command);
    m_copyMark.start();
    // The timer restarts even when the same command is copied again; only a different command
    // notifies.
    if (command == m_copiedCommand)
        return;
    m_copiedCommand = command;
    emit copiedCommandChanged();
}

void SnipsDrawerController::showError(const QString& message) {
    emit errorShown(message);
    NavigatorKey::instance().showError(message, kErrorSnackMs);
}

} // namespace velnor
