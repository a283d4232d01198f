/*
 * Checks the two edited fields and, once they pass, stores one new snip record in the vault,
 * reporting errors and success through signals. validate and buildSnipRecord both trim the texts,
 * so surrounding whitespace is neither counted nor stored.
 */
#include "SnipEditorController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "RecordFields.h"

namespace velnor {

SnipEditorController::SnipEditorController(QObject* parent)
    : SnipEditorController(AppServices::current().vault(), systemClock(), parent)
{
}

SnipEditorController::SnipEditorController(VaultService& vault, Clock clock, QObject* parent)
    : QObject(parent), m_vault(vault), m_clock(std::move(clock))
{
}

// Checks run in a fixed order and the first failure wins: an empty description with a
// 600-character command reports only the description. Sizes are taken after trimming, so "  ls  "
// counts as 2.
QString SnipEditorController::validate() const
{
    const QString description = m_description.trimmed();
    const QString command = m_command.trimmed();
    if (description.isEmpty())
        return QStringLiteral("Please enter a description");
    if (description.size() > maxDescriptionLength)
        return QStringLiteral("Description must be 20 characters or less");
    if (command.isEmpty())
        return QStringLiteral("Please enter a command");
    if (command.size() > maxCommandLength)
        return QStringLiteral("Command must be 500 characters or less");
    return {};
}

nlohmann::ordered_json SnipEditorController::buildSnipRecord() const
{
    nlohmann::ordered_json snip = nlohmann::ordered_json::object();
    snip["description"] = toJson(m_description.trimmed());
    snip["command"] = toJson(m_command.trimmed());
    snip["createdAt"] = m_clock();
    snip["updatedAt"] = m_clock();
    return snip;
}

bool SnipEditorController::save()
{
    if (const QString problem = validate(); !problem.isEmpty()) {
        emit errorOccurred(problem);
        return false;
    }
    try {
        // Any exception from the vault becomes an error message and a false result. finished is
        // emitted only after the record was added.
        m_vault.addSnip(buildSnipRecord());
    } catch (const std::exception& error) {
        emit errorOccurred(QStringLiteral("Failed to save snip: ") + failureText(error));
        return false;
    }
    emit finished(QStringLiteral("Snip added successfully!"));
    return true;
}

} // namespace velnor
