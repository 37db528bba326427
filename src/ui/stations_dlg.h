#pragma once
// "Stations": every system file of the default folder and its sub-folders in one table, sortable
// by any column and narrowed by a filter that matches any of them.

#include "campaign/station_list.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orvo {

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
};

class CStationsDlg : public QDialog {
    Q_OBJECT
public:
    CStationsDlg(const std::string& folder, QWidget* parent = nullptr);

    const std::vector<campaign::StationInfo>& Stations() const { return m_stations; }
    // Re-reads the folder.
    void Reload();
    // The visible rows' file paths, in the order shown.
    QStringList VisiblePaths() const;
    // The selected rows' file paths, in the order shown.
    QStringList SelectedPaths() const;
    void SetActions(StationActions actions);

private:
    void ApplyFilter();
    void UpdateButtons();
    QPushButton* AddAction(const QString& text, const char* name);

    std::string m_folder;
    std::vector<campaign::StationInfo> m_stations;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_table = nullptr;
    StationActions m_actions;
    QPushButton* m_open = nullptr;
    QPushButton* m_retrieve = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_sendChanges = nullptr;
    QPushButton* m_priceChange = nullptr;
    QPushButton* m_openPriceChange = nullptr;
};

}  // namespace orvo
