#pragma once
// "New Price Change": the stations to change, the new Self/Mini/Full prices per product number
// or name (typed in, or imported from a CSV file), and a preview per station of every price
// that changes with the flags of the price limits, of products a station does not have and of
// two stations one console would answer for. A station is its file: one given twice is left
// out, and the dialog says so.
// Start stores the campaign, in a campaign file in the folder or, with a campaign database
// given, as a name in that database; the caller runs it.

#include "campaign/campaign_journal.h"
#include "campaign/price_csv.h"
#include "campaign/price_plan.h"
#include "operation/qt_messages.h"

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
    std::vector<std::string> errors;       // rows that are not prices, rows naming no chosen station
    std::vector<std::string> leftOut;      // station files given twice: which, and the one kept
    std::vector<std::string> sameConsole;  // pairs of stations one console would answer for
    int Flags() const;
    std::string Text() const;
};

class CDatabaseField;
class CScheduleFields;

class CPriceChangeDlg : public QDialog {
    Q_OBJECT
public:
    // stations: the files offered (a folder: its system files), every one chosen, each file
    // once; folder: where the campaign file goes.
    CPriceChangeDlg(const QStringList& stations, campaign::PriceLimits limits, std::string folder,
                    QWidget* parent = nullptr);
    ~CPriceChangeDlg() override;

    // The messages service of what the dialog tells; unset, it shows its own boxes.
    void SetMessages(Messages& messages) { m_messages = &messages; }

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
    void TellLeftOut();

    QtMessages m_ownMessages;
    Messages* m_messages = &m_ownMessages;
    campaign::PriceLimits m_limits;
    std::string m_folder;
    std::unique_ptr<campaign::CampaignJournal> m_store;
    std::vector<std::string> m_leftOut;  // "FILE: left out, the same station file as KEPT"
    QLineEdit* m_name = nullptr;
    QListWidget* m_stations = nullptr;
    QTableWidget* m_prices = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QCheckBox* m_leaveOutFlagged = nullptr;
    CScheduleFields* m_schedule = nullptr;
    CDatabaseField* m_database = nullptr;
};

}  // namespace orvo::ui
