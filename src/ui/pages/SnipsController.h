#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velnor {

class VaultService;

// The snips page: the saved snips, tap to copy with a short "copied" mark,
// delete, and the three default snips whenever the vault has none.
class SnipsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Maps with id, description and command, in stored order.
    Q_PROPERTY(QVariantList snips READ snips NOTIFY snipsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The command copied last; empty once its mark has expired.
    Q_PROPERTY(QString copiedCommand READ copiedCommand NOTIFY copiedCommandChanged)

public:
    static constexpr int defaultCopyMarkMs = 2000;

    explicit SnipsController(QObject* parent = nullptr);
    explicit SnipsController(VaultService& vault, QObject* parent = nullptr);
    ~SnipsController() override;

    QVariantList snips() const { return m_snips; }
    bool isLoading() const { return m_isLoading; }
    QString copiedCommand() const { return m_copiedCommand; }

    // Reads the snips; a vault without any gets the three defaults first.
    Q_INVOKABLE void loadSnips();
    Q_INVOKABLE void copyToClipboard(const QString& command);
    // Deletes (after the view's confirmation), reloads, and reports.
    Q_INVOKABLE void deleteSnip(const QString& id);
    Q_INVOKABLE void registerSyncListener();

    void setCopyMarkDuration(int milliseconds) { m_copyMarkMs = milliseconds; }

signals:
    void snipsChanged();
    void isLoadingChanged();
    void copiedCommandChanged();
    void succeeded(const QString& message);
    void errorOccurred(const QString& message);

private:
    void addDefaultSnips();
    void setLoading(bool loading);
    void setCopiedCommand(const QString& command);

    VaultService& m_vault;
    QVariantList m_snips;
    bool m_isLoading = true;
    QString m_copiedCommand;
    int m_copyMarkMs = defaultCopyMarkMs;
};

} // namespace velnor
