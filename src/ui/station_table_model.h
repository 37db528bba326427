#pragma once
// The stations of the station list, one row each, held by file: a reload merges what it reads
// into the rows already there (a station that is still there keeps its row, and so its place in
// the selection and the sort order), adds new ones and drops those no reload found.

#include "campaign/station_list.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvo::ui {

class StationTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kName, kTelephone, kMaker, kConnection, kLastSync, kNeedsSync, kHistory, kFile, kColumns };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A new reading of the folder begins; rows it does not come back to are dropped by
    // DropUnread().
    void BeginReading() { ++m_reading; }
    void Merge(std::vector<campaign::StationInfo> stations);
    void DropUnread();

    const campaign::StationInfo& Station(int row) const { return m_rows[static_cast<std::size_t>(row)].info; }
    QString Path(int row) const;
    // The text of a cell, as shown and as the filter matches it.
    QString Text(int row, int column) const;

private:
    struct Row {
        campaign::StationInfo info;
        std::uint32_t read = 0;  // the reading that last found it
    };

    std::vector<Row> m_rows;
    std::unordered_map<std::string, int> m_rowOf;  // by path
    std::uint32_t m_reading = 0;
};

}  // namespace orvo::ui
