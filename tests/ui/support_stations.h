#pragma once
// The station list in the desktop tests: waiting for its folder scan and working its table
// through the view's model, so a test reads and selects rows as the user sees them.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace orvo::test {

// Returns once the list has read its folder: its progress line is gone.
inline bool WaitForStationScan(QWidget& list, int timeoutMs = 20000)
{
    auto* progress = list.findChild<QWidget*>(QStringLiteral("stationScanProgress"));
    if (progress == nullptr) return true;
    return QTest::qWaitFor([&] { return !progress->isVisibleTo(&list); }, timeoutMs);
}

inline QAbstractItemView* StationTable(QWidget& list)
{
    return list.findChild<QAbstractItemView*>(QStringLiteral("stationTable"));
}

// The text of one column of every row, top to bottom.
inline QStringList ColumnTexts(QAbstractItemView& table, int column)
{
    QStringList texts;
    const QAbstractItemModel* model = table.model();
    for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
    return texts;
}

// Selects the rows whose first column reads one of `names`, as a Ctrl+click on each would.
inline void SelectByName(QAbstractItemView& table, const QStringList& names)
{
    table.clearSelection();
    const QAbstractItemModel* model = table.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (names.contains(index.data().toString()))
            table.selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace orvo::test
