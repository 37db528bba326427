#pragma once
// "Stations": every system file of the default folder and its sub-folders in one table, sortable
// by any column and narrowed by a filter that matches any of them. The folder is read on a
// worker while the window is up (a progress line with Cancel shows how far); the rows grow as
// files are read. The selection is the stations chosen: a reload keeps them selected and keeps
// the sort order, wherever their rows move.

#include "campaign/station_list.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QWidget;

namespace orvo {

namespace ui {
class StationScan;
class StationTableModel;
}  // namespace ui

// What the window does with the selected stations; an empty one leaves its button disabled.
struct StationActions {
    std::function<void(const QString& path)> open;
    std::function<void(const QStringList& paths)> retrieve;
    std::function<void(const QStringList& paths)> compare;
    // Sends each station only what differs from its console.
    std::function<void(const QStringList& paths)> sendChanges;
    // Stations: the selected ones, or every one shown when none is selected.
    std::function<void(const QStringList& paths)> newPriceChange;
    // Goes on with a price change stored earlier, one the program may have left unfinished.
    std::function<void()> openPriceChange;
    // What the consoles hold against their files; stations as for a new price change.
    std::function<void(const QStringList& paths)> audit = {};
};

class CStationsDlg : public QDialog {
    Q_OBJECT
public:
    CStationsDlg(const std::string& folder, QWidget* parent = nullptr);
    ~CStationsDlg() override;

    // Reads the folder again; the rows already shown stay until the reading has come past them.
    void Reload();
    // Whether the folder is being read.
    bool Scanning() const;
    // The visible rows' file paths, in the order shown.
    QStringList VisiblePaths() const;
    // The selected rows' file paths, in the order shown.
    QStringList SelectedPaths() const;
    void SetActions(StationActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter();
    void UpdateButtons();
    void OpenSelected();
    void ScanFinished(bool complete);
    QPushButton* AddAction(const QString& text, const char* name);

    std::string m_folder;
    ui::StationTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    std::unique_ptr<ui::StationScan> m_scan;
    bool m_scanning = false;
    std::size_t m_files = 0;
    std::size_t m_read = 0;
    QLineEdit* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_count = nullptr;
    StationActions m_actions;
    QPushButton* m_open = nullptr;
    QPushButton* m_retrieve = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_sendChanges = nullptr;
    QPushButton* m_priceChange = nullptr;
    QPushButton* m_openPriceChange = nullptr;
    QPushButton* m_audit = nullptr;
};

}  // namespace orvo
