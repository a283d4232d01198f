#pragma once

#include "PrivateKeyInput.h"
#include "vault/VaultService.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace velnor {

// The host editor sheet: adds a host, or edits the one given in `host`. Every
// check runs in save(), in a fixed order; the first failing one is reported
// through `errorOccurred` and nothing is stored.
class HostEditorController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // The record to edit; set once, before the editor is shown. Empty = add.
    Q_PROPERTY(QVariantMap host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY hostChanged)

    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString hostname MEMBER m_hostname NOTIFY hostnameChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY usernameChanged)
    Q_PROPERTY(QString portText MEMBER m_portText NOTIFY portTextChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY passwordChanged)

    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY selectedLabelChanged)
    Q_PROPERTY(bool addingNewLabel READ addingNewLabel NOTIFY selectedLabelChanged)
    Q_PROPERTY(QString newLabelText MEMBER m_newLabelText NOTIFY newLabelTextChanged)

    Q_PROPERTY(QString authMethod MEMBER m_authMethod NOTIFY authMethodChanged)

    // Keys of the vault for the picker: maps with id, title and keyType.
    Q_PROPERTY(QVariantList keys READ keys NOTIFY keysChanged)
    Q_PROPERTY(QString selectedKeyId READ selectedKeyId NOTIFY selectedKeyChanged)
    Q_PROPERTY(bool addNewKeyMode READ addNewKeyMode NOTIFY selectedKeyChanged)
    Q_PROPERTY(QString selectedKeyTitle READ selectedKeyTitle NOTIFY selectedKeyChanged)
    Q_PROPERTY(QString selectedKeyType READ selectedKeyType NOTIFY selectedKeyChanged)

    Q_PROPERTY(QString newKeyTitle MEMBER m_newKeyTitle NOTIFY newKeyTitleChanged)
    Q_PROPERTY(velnor::PrivateKeyInput* keyInput READ keyInput CONSTANT)
    Q_PROPERTY(QString newKeyPassphrase MEMBER m_newKeyPassphrase NOTIFY newKeyPassphraseChanged)

public:
    static inline const QString addNewLabelValue = QStringLiteral("add_new");
    static inline const QString initialKeyTitle = QStringLiteral("My First Key");

    explicit HostEditorController(QObject* parent = nullptr);
    // For tests and C++ callers: reads the vault at once.
    HostEditorController(VaultService& vault, Clock clock,
                         std::optional<nlohmann::ordered_json> host = std::nullopt,
                         QObject* parent = nullptr);

    QVariantMap host() const;
    void setHost(const QVariantMap& host);
    bool isEditMode() const { return m_host.has_value(); }

    QStringList labels() const { return m_labels; }
    QString selectedLabel() const { return m_selectedLabel; }
    bool addingNewLabel() const { return m_addingNewLabel; }

    QVariantList keys() const;
    QString selectedKeyId() const { return m_selectedKeyId.value_or(QString()); }
    bool addNewKeyMode() const { return m_addNewKeyMode; }
    QString selectedKeyTitle() const;
    QString selectedKeyType() const;

    PrivateKeyInput* keyInput() { return &m_keyInput; }

    // Label dropdown: an entry of `labels`, or "add_new" to type a new one.
    Q_INVOKABLE void chooseLabel(const QString& value);
    // The "Add" button next to the new-label field.
    Q_INVOKABLE void confirmNewLabel();
    // Key picker: an existing key, or the inline new-key form.
    Q_INVOKABLE void chooseKey(const QString& keyId);
    Q_INVOKABLE void chooseAddNewKey();

    // The message of the first failing check, or an empty text.
    QString validate() const;
    // The host record a save stores, without its authentication part.
    nlohmann::ordered_json buildHostRecord(qint64 now) const;

    // Checks, waits for the keyboard to settle, stores an inline new key and
    // then the host. Answers whether the host was stored. Once the checks pass
    // the save runs to its end even if the editor is destroyed meanwhile.
    QCoro::Task<bool> saveHost();
    Q_INVOKABLE void save() { saveHost(); }
    // Deletes the edited host (after the view's confirmation).
    Q_INVOKABLE void deleteHost();

    void classBegin() override {}
    void componentComplete() override { initialize(); }

signals:
    void hostChanged();
    void nameChanged();
    void hostnameChanged();
    void usernameChanged();
    void portTextChanged();
    void passwordChanged();
    void labelsChanged();
    void selectedLabelChanged();
    void newLabelTextChanged();
    void authMethodChanged();
    void keysChanged();
    void selectedKeyChanged();
    void newKeyTitleChanged();
    void newKeyPassphraseChanged();

    // A red snack bar; the editor stays open.
    void errorOccurred(const QString& message);
    // The host was stored or deleted: close with the result true, then show
    // the green snack bar.
    void finished(const QString& message);

private:
    void initialize();
    void connectKeyInput();
    void applyImportedTitle(const QString& suggestedTitle);
    void setSelectedLabel(const QString& label, bool addingNew);
    void setSelectedKey(std::optional<QString> keyId, bool addNewKey);
    const nlohmann::ordered_json* selectedKey() const;
    bool isKeyMethod() const;

    VaultService& m_vault;
    Clock m_clock;
    std::optional<nlohmann::ordered_json> m_host;

    QString m_name;
    QString m_hostname;
    QString m_username;
    QString m_portText = QStringLiteral("22");
    QString m_password;

    QStringList m_labels;
    QString m_selectedLabel;
    bool m_addingNewLabel = false;
    QString m_newLabelText;

    QString m_authMethod = QStringLiteral("password");

    nlohmann::ordered_json m_keys = nlohmann::ordered_json::array();
    std::optional<QString> m_selectedKeyId;
    bool m_addNewKeyMode = true;
    QString m_newKeyTitle = initialKeyTitle;
    PrivateKeyInput m_keyInput;
    QString m_newKeyPassphrase;
};

} // namespace velnor
