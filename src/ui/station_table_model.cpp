#include "ui/station_table_model.h"

#include "model/value_domains.h"

namespace orvo::ui {

namespace {

bool SameStation(const campaign::StationInfo& a, const campaign::StationInfo& b)
{
    return a.systemName == b.systemName && a.telephone == b.telephone && a.direct == b.direct &&
           a.pumpMaker == b.pumpMaker && a.lastSync == b.lastSync && a.needsSync == b.needsSync &&
           a.newestHistory == b.newestHistory && a.error == b.error;
}

}  // namespace

int StationTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StationTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString StationTableModel::Text(int row, int column) const
{
    const campaign::StationInfo& station = Station(row);
    switch (column) {
    case kName: return QString::fromStdString(station.error.empty() ? station.systemName : station.error);
    case kTelephone: return QString::fromStdString(station.telephone);
    case kMaker: return QString::fromLatin1(DomainText(PumpMakerTable(), station.pumpMaker));
    case kConnection: return station.direct ? QStringLiteral("Direct") : QStringLiteral("Modem");
    case kLastSync: return QString::fromStdString(station.lastSync);
    case kNeedsSync: return station.needsSync ? QStringLiteral("Yes") : QStringLiteral("No");
    case kHistory: return QString::fromStdString(station.newestHistory);
    case kFile: return Path(row);
    default: return {};
    }
}

QString StationTableModel::Path(int row) const { return QString::fromStdString(Station(row).path); }

QVariant StationTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Text(index.row(), index.column());
    return {};
}

QVariant StationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case kName: return QStringLiteral("System name");
    case kTelephone: return QStringLiteral("Telephone");
    case kMaker: return QStringLiteral("Pump maker");
    case kConnection: return QStringLiteral("Connection");
    case kLastSync: return QStringLiteral("Last synchronisation");
    case kNeedsSync: return QStringLiteral("Needs synchronising");
    case kHistory: return QStringLiteral("Newest history");
    case kFile: return QStringLiteral("File");
    default: return {};
    }
}

void StationTableModel::Merge(std::vector<campaign::StationInfo> stations)
{
    std::vector<Row> added;
    for (campaign::StationInfo& station : stations) {
        const auto found = m_rowOf.find(station.path);
        if (found == m_rowOf.end()) {
            added.push_back({std::move(station), m_reading});
            continue;
        }
        Row& row = m_rows[static_cast<std::size_t>(found->second)];
        row.read = m_reading;
        if (SameStation(row.info, station)) continue;
        row.info = std::move(station);
        emit dataChanged(index(found->second, 0), index(found->second, kColumns - 1));
    }
    if (added.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (Row& row : added) {
        m_rowOf.emplace(row.info.path, static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void StationTableModel::DropUnread()
{
    bool dropped = false;
    // From the end, one run of unread rows at a time, so the rows before keep their numbers.
    for (int last = rowCount() - 1; last >= 0;) {
        if (m_rows[static_cast<std::size_t>(last)].read == m_reading) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && m_rows[static_cast<std::size_t>(first - 1)].read != m_reading) --first;
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        dropped = true;
        last = first - 1;
    }
    if (!dropped) return;
    m_rowOf.clear();
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        m_rowOf.emplace(m_rows[row].info.path, static_cast<int>(row));
}

}  // namespace orvo::ui
