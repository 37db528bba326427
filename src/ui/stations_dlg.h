#pragma once
// "Stations": every system file of the default folder and its sub-folders in one table, sortable
// by any column and narrowed by a filter that matches any of them.

#include "campaign/station_list.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QTableWidget;

namespace orvo {

class CStationsDlg : public QDialog {
    Q_OBJECT
public:
    CStationsDlg(const std::string& folder, QWidget* parent = nullptr);

    const std::vector<campaign::StationInfo>& Stations() const { return m_stations; }
    // Re-reads the folder.
    void Reload();
    // The visible rows' file paths, in the order shown.
    QStringList VisiblePaths() const;

private:
    void ApplyFilter();

    std::string m_folder;
    std::vector<campaign::StationInfo> m_stations;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_table = nullptr;
};

}  // namespace orvo
