/*
 * Backs the host editor sheet. It loads the vault's SSH keys and host labels and fills the form
 * from the record being edited. It keeps the label and key selections consistent with their notify
 * signals. On save it validates, builds the record, waits briefly, then stores any inline new key
 * before the host. The QML constructor defers loading to componentComplete because host arrives as
 * a property after construction, while the injected constructor loads at once. Outcomes leave only
 * through errorOccurred and finished.
 */
#include "HostEditorController.h"

#include "AppServices.h"
#include "FailureText.h"
#include "HostFields.h"
#include "JsonVariant.h"
#include "RecordFields.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <chrono>

namespace velnor {

namespace {

// Stored authMethod values. The password method matches the field's default.
const QString passwordMethod = QStringLiteral("password");
const QString keyMethod = QStringLiteral("ssh_key");
const QString keyWithPassphraseMethod = QStringLiteral("ssh_key_passphrase");

// Lets focus leave the field and the keyboard close before the store starts.
constexpr std::chrono::milliseconds keyboardSettleDelay{300};

} // namespace

// Created from QML: `host` arrives as a property afterwards, so the vault is
// read in componentComplete().
HostEditorController::HostEditorController(QObject* parent)
    : QObject(parent), m_vault(AppServices::current().vault()), m_clock(systemClock()), m_labels{allLabel},
      m_selectedLabel(allLabel)
{
    connectKeyInput();
}

HostEditorController::HostEditorController(VaultService& vault, Clock clock,
                                           std::optional<nlohmann::ordered_json> host, QObject* parent)
    : QObject(parent), m_vault(vault), m_clock(std::move(clock)), m_host(std::move(host)),
      m_labels{allLabel}, m_selectedLabel(allLabel)
{
    connectKeyInput();
    initialize();
}

void HostEditorController::connectKeyInput()
{
    connect(&m_keyInput, &PrivateKeyInput::imported, this, &HostEditorController::applyImportedTitle);
    connect(&m_keyInput, &PrivateKeyInput::importFailed, this, &HostEditorController::errorOccurred);
}

QVariantMap HostEditorController::host() const
{
    // An absent record reads as an empty map, which setHost in turn treats as add mode.
    return m_host ? jsonToVariant(*m_host).toMap() : QVariantMap();
}

void HostEditorController::setHost(const QVariantMap& host)
{
    // An empty map clears the record and turns isEditMode off. hostChanged is emitted even when
    // nothing changed, which also refreshes isEditMode.
    if (host.isEmpty())
        m_host.reset();
    else
        m_host = variantToJson(host);
    emit hostChanged();
}

void HostEditorController::initialize()
{
    // The key list is cached once, and later lookups by id search this copy, not the vault.
    m_keys = m_vault.getSshKeys().toJson();
    // Example: adding a host while two keys are stored starts the picker with no key chosen. If
    // the user then switches to a key method, validate asks them to select one. With no stored
    // keys, the new-key form shows instead.
    if (!m_host && !m_keys.empty())
        m_addNewKeyMode = false; // pick one of the existing keys
    emit keysChanged();

    // Replaces the initial list that held only allLabel.
    m_labels = hostLabels(m_vault.getHosts().toJson());
    emit labelsChanged();

    if (m_host) {
        const auto& host = *m_host;
        m_name = textField(host, "name", QString());
        m_hostname = textField(host, "hostname", QString());
        m_username = textField(host, "username", QString());
        m_portText = portText(host);
        // A missing label, or one equal to allLabel, leaves the selection at its allLabel default.
        if (const auto label = textField(host, "label"); label && *label != allLabel)
            m_selectedLabel = *label;
        if (const auto method = textField(host, "authMethod"))
            m_authMethod = *method;
        // Only the part matching the stored method is loaded. A password host fills the password,
        // and a key host takes its key id and leaves the new-key form. Any other method loads
        // neither.
        if (m_authMethod == passwordMethod) {
            m_password = textField(host, "password", QString());
        } else if (isKeyMethod()) {
            m_selectedKeyId = textField(host, "sshKeyId");
            if (m_selectedKeyId)
                m_addNewKeyMode = false;
        }
        emit nameChanged();
        emit hostnameChanged();
        emit usernameChanged();
        emit portTextChanged();
        emit passwordChanged();
        emit selectedLabelChanged();
        emit authMethodChanged();
    }
    // Emitted in both modes, because loading the keys may have changed addNewKeyMode even without
    // a record.
    emit selectedKeyChanged();
}

QVariantList HostEditorController::keys() const
{
    QVariantList keys;
    // A missing title or keyType falls back to display text rather than dropping the key.
    for (const auto& key : m_keys) {
        const auto id = textField(key, "id");
        if (!id)
            continue; // a key without an id could never be found again
        keys.append(QVariantMap{{QStringLiteral("id"), *id},
                                {QStringLiteral("title"), textField(key, "title", QStringLiteral("Untitled Key"))},
                                {QStringLiteral("keyType"), textField(key, "keyType", QStringLiteral("Unknown"))}});
    }
    return keys;
}

const nlohmann::ordered_json* HostEditorController::selectedKey() const
{
    // Returns a pointer into m_keys that is valid only until m_keys is reassigned. No id, or an id
    // absent from the cache, gives null.
    if (!m_selectedKeyId)
        return nullptr;
    for (const auto& key : m_keys) {
        if (textField(key, "id") == m_selectedKeyId)
            return &key;
    }
    return nullptr;
}

QString HostEditorController::selectedKeyTitle() const
{
    const auto* key = selectedKey();
    // A chosen id that is not in the cache shows as "Unknown" for both the title and the type.
    return key ? textField(*key, "title", QStringLiteral("Untitled Key")) : QStringLiteral("Unknown");
}

QString HostEditorController::selectedKeyType() const
{
    const auto* key = selectedKey();
    return key ? textField(*key, "keyType", QStringLiteral("Unknown")) : QStringLiteral("Unknown");
}

bool HostEditorController::isKeyMethod() const
{
    return m_authMethod == keyMethod || m_authMethod == keyWithPassphraseMethod;
}

void HostEditorController::setSelectedLabel(const QString& label, bool addingNew)
{
    // Both values are compared, so entering or leaving add-new mode with the same label still
    // notifies.
    if (label == m_selectedLabel && addingNew == m_addingNewLabel)
        return;
    m_selectedLabel = label;
    m_addingNewLabel = addingNew;
    emit selectedLabelChanged();
}

void HostEditorController::chooseLabel(const QString& value)
{
    // The add_new entry is stored as the selection with addingNewLabel set. buildHostRecord maps
    // it back to allLabel.
    setSelectedLabel(value, value == addNewLabelValue);
}

void HostEditorController::confirmNewLabel()
{
    // Example: "  prod " becomes "prod", which is appended to labels and selected, and the input
    // is emptied. Whitespace-only input changes nothing.
    const QString label = m_newLabelText.trimmed();
    if (label.isEmpty())
        return;
    m_labels.append(label);
    emit labelsChanged();
    setSelectedLabel(label, false);
    m_newLabelText.clear();
    emit newLabelTextChanged();
}

void HostEditorController::setSelectedKey(std::optional<QString> keyId, bool addNewKey)
{
    // Same guard as setSelectedLabel: a repeated pick emits nothing.
    if (keyId == m_selectedKeyId && addNewKey == m_addNewKeyMode)
        return;
    m_selectedKeyId = std::move(keyId);
    m_addNewKeyMode = addNewKey;
    emit selectedKeyChanged();
}

void HostEditorController::chooseKey(const QString& keyId)
{
    setSelectedKey(keyId, false);
}

void HostEditorController::chooseAddNewKey()
{
    // Clearing the chosen id sends validate and saveHost down the inline new-key path.
    setSelectedKey(std::nullopt, true);
}

void HostEditorController::applyImportedTitle(const QString& suggestedTitle)
{
    // The file name replaces the title only while the user has not named the key.
    if (m_newKeyTitle.isEmpty() || m_newKeyTitle == initialKeyTitle) {
        m_newKeyTitle = suggestedTitle;
        emit newKeyTitleChanged();
    }
}

QString HostEditorController::validate() const
{
    // Checks run in order and the first failure wins: required text fields, then a hostname clash,
    // then the authentication part.
    if (m_name.trimmed().isEmpty())
        return QStringLiteral("Please enter a host name");
    const QString hostname = m_hostname.trimmed();
    if (hostname.isEmpty())
        return QStringLiteral("Please enter hostname or IP address");
    if (m_username.trimmed().isEmpty())
        return QStringLiteral("Please enter a username");

    // Hosts are read afresh: a sync may have brought new ones since the editor opened.
    const auto editedId = m_host ? textField(*m_host, "id") : std::nullopt;
    // The comparison ignores case on trimmed text. Editing a host to "Server.LAN" clashes with a
    // stored "server.lan" unless that stored record is the one being edited.
    const QString wanted = hostname.toLower();
    const auto hosts = m_vault.getHosts().toJson();
    for (const auto& other : hosts) {
        // The edited record is skipped by id, so saving it unchanged is no clash. If the edited
        // record has no id, editedId is empty and every id-less host is skipped.
        if (m_host && textField(other, "id") == editedId)
            continue;
        const auto otherHostname = textField(other, "hostname");
        if (otherHostname && otherHostname->toLower() == wanted)
            return QStringLiteral("A host with this hostname/IP already exists");
    }

    // Only an empty password is rejected. A password of spaces passes, unlike the trimmed text
    // fields.
    if (m_authMethod == passwordMethod && m_password.isEmpty())
        return QStringLiteral("Please enter a password");
    if (isKeyMethod() && m_addNewKeyMode) {
        if (m_newKeyTitle.trimmed().isEmpty())
            return QStringLiteral("Please enter a title for the SSH key");
        if (m_keyInput.text().trimmed().isEmpty())
            return QStringLiteral("Please enter the private key");
        if (m_authMethod == keyWithPassphraseMethod && m_newKeyPassphrase.isEmpty())
            return QStringLiteral("Please enter the passphrase");
    }
    if (isKeyMethod() && !m_addNewKeyMode && !m_selectedKeyId)
        return QStringLiteral("Please select an SSH key or add a new one");
    return {};
}

nlohmann::ordered_json HostEditorController::buildHostRecord(qint64 now) const
{
    // Precedence: typed but unconfirmed text first, then allLabel for an empty or add_new
    // selection, then the chosen label.
    QString label;
    if (m_addingNewLabel && !m_newLabelText.trimmed().isEmpty())
        label = m_newLabelText.trimmed(); // typed but never confirmed with "Add"
    else if (m_selectedLabel.isEmpty() || m_selectedLabel == addNewLabelValue)
        label = allLabel; // "add_new" is a dropdown entry, not a label
    else
        label = m_selectedLabel;

    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    // An edited record keeps its id and createdAt. A new one takes the clock reading as text: now
    // = 42 gives id "42", with createdAt and updatedAt both 42.
    if (m_host && m_host->contains("id"))
        record["id"] = (*m_host)["id"];
    else
        record["id"] = toJson(QString::number(now));
    record["name"] = toJson(m_name.trimmed());
    record["hostname"] = toJson(m_hostname.trimmed());
    record["port"] = parsePort(m_portText);
    record["username"] = toJson(m_username.trimmed());
    record["label"] = toJson(label);
    record["authMethod"] = toJson(m_authMethod);
    if (m_host && m_host->contains("createdAt"))
        record["createdAt"] = (*m_host)["createdAt"];
    else
        record["createdAt"] = now;
    record["updatedAt"] = now;
    return record;
}

QCoro::Task<bool> HostEditorController::saveHost()
{
    if (const QString problem = validate(); !problem.isEmpty()) {
        emit errorOccurred(problem);
        co_return false;
    }

    // Everything the store needs is taken now: once the checks pass, the save
    // completes even if the sheet is closed during the waits below.
    VaultService& vault = m_vault;
    // The mode and the timestamp are taken before the wait, so the record and the success message
    // reflect the moment of the click.
    const bool editMode = isEditMode();
    const qint64 now = m_clock();
    nlohmann::ordered_json host = buildHostRecord(now);
    std::optional<nlohmann::ordered_json> newKey;
    // At most one branch applies. A password goes into the host, a new key is prepared for storing
    // after the wait, or an existing key's id is copied. Any other method adds nothing.
    if (m_authMethod == passwordMethod) {
        host["password"] = toJson(m_password);
    } else if (isKeyMethod() && m_addNewKeyMode) {
        nlohmann::ordered_json key = nlohmann::ordered_json::object();
        key["title"] = toJson(m_newKeyTitle.trimmed());
        key["keyType"] = toJson(m_keyInput.storedKeyType());
        key["privateKey"] = toJson(m_keyInput.text().trimmed());
        key["createdAt"] = now;
        key["updatedAt"] = now;
        if (m_authMethod == keyWithPassphraseMethod)
            key["passphrase"] = toJson(m_newKeyPassphrase);
        newKey = std::move(key);
    } else if (isKeyMethod()) {
        // validate has already rejected a key method with no id outside new-key mode, so the
        // optional holds a value here.
        host["sshKeyId"] = toJson(*m_selectedKeyId);
    }

    // After the wait, self is checked before each signal because the sheet may be gone. The store
    // itself uses only locals and the vault reference.
    QPointer<HostEditorController> self(this);
    co_await QCoro::sleepFor(keyboardSettleDelay);

    try {
        // The key goes first so that the host never names a key that is not stored.
        if (newKey)
            host["sshKeyId"] = toJson(vault.addSshKey(std::move(*newKey)));
        // If the key was stored but the host store throws, the key remains in the vault and the
        // error is reported.
        if (editMode)
            vault.updateHost(std::move(host));
        else
            vault.addHost(std::move(host));
    } catch (const std::exception& error) {
        // Any std::exception from either store becomes a message, but only while the editor still
        // exists.
        if (self)
            emit self->errorOccurred(QStringLiteral("Failed to save host: ") + failureText(error));
        co_return false;
    }
    if (self)
        emit self->finished(editMode ? QStringLiteral("Host updated successfully!")
                                     : QStringLiteral("Host added successfully!"));
    co_return true;
}

void HostEditorController::deleteHost()
{
    // Add mode has nothing to delete. A record without an id is deleted by empty text.
    if (!m_host)
        return;
    try {
        m_vault.deleteHost(textField(*m_host, "id", QString()));
    } catch (const std::exception& error) {
        emit errorOccurred(QStringLiteral("Failed to delete host: ") + failureText(error));
        return;
    }
    emit finished(QStringLiteral("Host deleted successfully"));
}

} // namespace velnor
