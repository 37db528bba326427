#pragma once
// "New Price Change": the stations to change, the new Self/Mini/Full prices per product number
// or name (typed in, or imported from a CSV file), and a preview per station of every price
// that changes with the flags of the price limits and of products a station does not have.
// Start stores the campaign, in a campaign file in the folder or, with a campaign database
// given, as a name in that database; the caller runs it.

#include "campaign/campaign_journal.h"
#include "campaign/price_csv.h"
#include "campaign/price_plan.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace orvo::ui {

struct StationPreview {
    std::string path;
    std::string systemName;
    campaign::StationPlan plan;
    std::string error;  // the file could not be read
};

struct CampaignPreview {
    std::vector<StationPreview> stations;
    std::vector<std::string> errors;  // rows that are not prices, rows naming no chosen station
    int Flags() const;
    std::string Text() const;
};

class CDatabaseField;
class CScheduleFields;

class CPriceChangeDlg : public QDialog {
    Q_OBJECT
public:
    // stations: the files offered, every one chosen; folder: where the campaign file goes.
    CPriceChangeDlg(const QStringList& stations, campaign::PriceLimits limits, std::string folder,
                    QWidget* parent = nullptr);
    ~CPriceChangeDlg() override;

    // The typed prices as rows; errors for cells that are no price.
    campaign::PriceImport Rows() const;
    // Fills the price table from a CSV text; false (and the errors in the preview) when refused.
    bool ImportCsv(const std::string& text);
    QStringList ChosenStations() const;
    CampaignPreview Preview() const;
    // Shows the preview; true when nothing is flagged.
    bool UpdatePreview();
    // The campaign database the field starts with (the program settings'); empty for a file.
    void SetDatabase(const std::string& conninfo);
    // Stores the campaign; where it went (the file's path, or the name in the database with
    // the connection string as shown), or empty with the reason in the preview pane.
    std::string Store();
    std::unique_ptr<campaign::CampaignJournal> TakeStore() { return std::move(m_store); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnImport();
    void OnStart();
    void SetRowCount(int rows);

    campaign::PriceLimits m_limits;
    std::string m_folder;
    std::unique_ptr<campaign::CampaignJournal> m_store;
    QLineEdit* m_name = nullptr;
    QListWidget* m_stations = nullptr;
    QTableWidget* m_prices = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QCheckBox* m_leaveOutFlagged = nullptr;
    CScheduleFields* m_schedule = nullptr;
    CDatabaseField* m_database = nullptr;
};

}  // namespace orvo::ui
