#pragma once

#include "HostListModel.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

namespace velnor {

class VaultService;

// The hosts page: the hosts of the open vault, the label chips and the label
// filter. It owns no data; every load reads the vault service afresh.
class HostsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(QString selectedLabel READ selectedLabel WRITE setSelectedLabel NOTIFY selectedLabelChanged)
    Q_PROPERTY(velnor::HostListModel* hosts READ hosts CONSTANT)

public:
    explicit HostsController(QObject* parent = nullptr);
    explicit HostsController(VaultService& vault, QObject* parent = nullptr);
    ~HostsController() override;

    QStringList labels() const { return m_labels; }
    QString selectedLabel() const { return m_selectedLabel; }
    void setSelectedLabel(const QString& label);
    HostListModel* hosts() { return &m_model; }

    // Re-reads the hosts and the labels; the selected label stays as it is, even
    // when no host carries it any more.
    Q_INVOKABLE void loadHosts();
    // Removes the host and reloads. A failed save is not reported here: the
    // record is already gone from the open vault, and the next save writes it.
    Q_INVOKABLE void deleteHost(const QString& id);
    // The host at a vault position (see HostListModel's vaultIndex), exactly as
    // stored, for the terminal page and the host editor.
    Q_INVOKABLE QVariantMap hostRecord(int vaultIndex) const;

    // Called once after the first frame: reload after every successful sync.
    Q_INVOKABLE void registerSyncListener();

signals:
    void labelsChanged();
    void selectedLabelChanged();

private:
    VaultService& m_vault;
    nlohmann::ordered_json m_hostRecords = nlohmann::ordered_json::array();
    QStringList m_labels;
    QString m_selectedLabel;
    HostListModel m_model;
};

} // namespace velnor
