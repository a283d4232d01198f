#pragma once

#include <QAbstractListModel>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace velnor {

// The host tiles of the hosts page. Rows are prepared once per load, and a
// label filter only rebuilds an index list, so a vault with thousands of hosts
// filters without touching QML.
class HostListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { HostIdRole = Qt::UserRole + 1, NameRole, SubtitleRole, LabelRole, VaultIndexRole };

    explicit HostListModel(QObject* parent = nullptr);

    // Takes the hosts in vault order and the label to show ("All" for every host).
    void reset(const nlohmann::ordered_json& hosts, const QString& label);
    void setFilter(const QString& label);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row {
        QString id;
        QString name;
        QString subtitle;
        QString label; // empty when the host has none
    };
    void rebuildVisible();

    std::vector<Row> m_rows;
    std::vector<int> m_visible;
    QString m_filter;
};

} // namespace velnor
