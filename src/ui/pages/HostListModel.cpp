/*
 * A list model of host tiles: reset copies each host record into a fixed Row, and the label filter
 * only rebuilds m_visible, a list of positions into those rows that rowCount and data read
 * through. Both reset and setFilter wrap their change in a full model reset and emit countChanged
 * only when the visible count differs. The vaultIndex role gives a row's position in the host
 * array passed to reset.
 */
#include "HostListModel.h"

#include "HostFields.h"
#include "RecordFields.h"

namespace velnor {

HostListModel::HostListModel(QObject* parent) : QAbstractListModel(parent) {}

void HostListModel::reset(const nlohmann::ordered_json& hosts, const QString& label)
{
    // Counted before the reset so countChanged fires only when the number of visible rows actually
    // changes.
    const int before = rowCount();
    beginResetModel();
    m_rows.clear();
    if (hosts.is_array()) {
        m_rows.reserve(hosts.size());
        for (const auto& host : hosts) {
            // The name falls back to "Unknown" and the other fields to empty text; with neither
            // username nor hostname the subtitle is just "@".
            m_rows.push_back({textField(host, "id", QString()),
                              textField(host, "name", QStringLiteral("Unknown")),
                              textField(host, "username", QString()) + u'@'
                                  + textField(host, "hostname", QString()),
                              textField(host, "label", QString())});
        }
    }
    // The filter must be set before rebuildVisible, which reads it.
    m_filter = label;
    rebuildVisible();
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

void HostListModel::setFilter(const QString& label)
{
    if (label == m_filter)
        return;
    const int before = rowCount();
    beginResetModel();
    m_filter = label;
    rebuildVisible();
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

void HostListModel::rebuildVisible()
{
    m_visible.clear();
    const bool showAll = m_filter == allLabel;
    // Only the "All" case reserves, since only there is the final size known in advance.
    m_visible.reserve(showAll ? m_rows.size() : 0);
    // A host with no label appears only under "All"; even an empty filter matches none of them.
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        // Labels compare exactly: "prod" and "Prod" are two labels.
        if (showAll || (!m_rows[i].label.isEmpty() && m_rows[i].label == m_filter))
            m_visible.push_back(i);
    }
}

int HostListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

QVariant HostListModel::data(const QModelIndex& index, int role) const
{
    // A row past the visible count, such as an index from before a filter change, gives an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[m_visible[index.row()]];
    switch (role) {
    case HostIdRole: return row.id;
    case NameRole: return row.name;
    case SubtitleRole: return row.subtitle;
    case LabelRole: return row.label;
    // The position in the host array given to reset, not the visible row; with filter "prod" the
    // first tile may report 7.
    case VaultIndexRole: return m_visible[index.row()];
    default: return {};
    }
}

QHash<int, QByteArray> HostListModel::roleNames() const
{
    return {{HostIdRole, "hostId"}, {NameRole, "name"}, {SubtitleRole, "subtitle"}, {LabelRole, "label"},
            {VaultIndexRole, "vaultIndex"}};
}

} // namespace velnor
