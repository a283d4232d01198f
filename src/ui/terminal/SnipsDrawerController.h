#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velnor {

class VaultService;

// The snips drawer's state: the list (defaults added when the vault has none),
// the inline add form with its four checks, and the 2-second copy mark. A new
// controller is made each time the drawer opens, so the list is read afresh
// and an unsaved form is dropped when it closes.
class SnipsDrawerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList snips READ snips NOTIFY snipsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool showAddForm READ showAddForm WRITE setShowAddForm NOTIFY showAddFormChanged)
    Q_PROPERTY(QString copiedCommand READ copiedCommand NOTIFY copiedCommandChanged)

public:
    static constexpr int kMaxDescription = 20;
    static constexpr int kMaxCommand = 500;
    static constexpr int kCopyMarkMs = 2000;
    static constexpr int kErrorSnackMs = 2000;
    static constexpr int kAddedSnackMs = 1000;

    explicit SnipsDrawerController(QObject* parent = nullptr);

    QVariantList snips() const { return m_snips; }
    bool isLoading() const { return m_isLoading; }
    bool showAddForm() const { return m_showAddForm; }
    void setShowAddForm(bool show);
    QString copiedCommand() const { return m_copiedCommand; }

    // For tests; VaultService::instance() otherwise.
    void setVaultService(VaultService* vault);

    Q_INVOKABLE void loadSnips();
    // Runs the checks and stores the snip. True when stored (the view then
    // clears its fields); on failure a red snack bar says why.
    Q_INVOKABLE bool saveSnip(const QString& description, const QString& command);
    Q_INVOKABLE void copyToClipboard(const QString& command);

signals:
    void snipsChanged();
    void isLoadingChanged();
    void showAddFormChanged();
    void copiedCommandChanged();
    // Texts for the snack bars; TerminalPage shows them (tests listen here).
    void errorShown(const QString& message);
    void successShown(const QString& message);

private:
    VaultService& vault() const;
    void addDefaultSnips();
    void showError(const QString& message);
    void setLoading(bool loading);

    QPointer<VaultService> m_vault;
    QVariantList m_snips;
    bool m_isLoading = true;
    bool m_showAddForm = false;
    QString m_copiedCommand;
    QTimer m_copyMark;
};

} // namespace velnor
