#pragma once
// The campaign window: every station's state, a progress bar for the whole campaign, Pause,
// Resume and Cancel, and the receipt printed (or written as PDF). The runner works on a thread
// of its own and reports each state change through a queued call, so the window never waits.
// A campaign file is run by one window or terminal at a time (its run lock); a campaign in a
// database needs no lock, since every run claims its stations there. A database is never called
// on the GUI thread: its stations are read behind the window (Start waits for them) and the
// receipt behind a busy window, so a server that does not answer never freezes the program.

#include "campaign/campaign_lock.h"
#include "campaign/campaign_runner.h"
#include "operation/qt_messages.h"
#include "ui/report_printer.h"

#include <QDialog>

#include <map>
#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace orvo::ui {

class CCountdown;
class StationFollower;

class CCampaignDlg : public QDialog {
    Q_OBJECT
public:
    CCampaignDlg(std::unique_ptr<campaign::CampaignJournal> store, std::vector<campaign::CampaignLink> links,
                 campaign::RunnerOptions options, QWidget* parent = nullptr);
    ~CCampaignDlg() override;

    // The messages service of the close question; unset, the window shows its own boxes.
    void SetMessages(Messages& messages) { m_messages = &messages; }

    // Starts the run ("Start"; also again after a cancelled or ended run, for the stations
    // still open), once the stations have been read; a second call while it runs does nothing.
    void Start();
    void Pause();
    void Resume();
    // Running stations finish their step and sign off; the rest stay for a later run.
    void Cancel();
    bool Running() const { return m_thread.joinable() && !m_finished; }
    bool Finished() const { return m_finished; }
    // The stations have been read and are shown.
    bool Loaded() const { return m_loaded; }
    const campaign::RunSummary& Summary() const { return m_summary; }

    // Prints the receipt through printer's chooser; false when cancelled.
    bool PrintReceipt();
    ReportPrinter& Printer() { return m_printer; }
    // The receipt as printed.
    std::string ReceiptText() const;

    // Closing while it runs asks first: Yes stops it as Pause does (the running stations finish
    // and sign off, the state is kept in the file) and closes once they have; No keeps it going.
    void reject() override;

signals:
    void runEnded();

private:
    // The first read fills the table; later ones show each station again.
    void ShowStations(const std::vector<campaign::StationRecord>& stations);
    void ShowStation(const campaign::StationRecord& station);
    void RunEnded(const campaign::RunSummary& summary);
    void UpdateButtons();
    // A station's state as this window can vouch for it: a retry or a run only while it runs.
    QString StateShown(const campaign::StationRecord& station) const;

    QtMessages m_ownMessages;
    Messages* m_messages = &m_ownMessages;
    bool m_closing = false;
    // Shared with the thread that reads a database's stations, which may outlive the window.
    std::shared_ptr<campaign::CampaignJournal> m_store;
    std::unique_ptr<StationFollower> m_follower;  // a database's
    bool m_loaded = false;
    bool m_startWhenLoaded = false;
    std::vector<campaign::CampaignLink> m_links;
    campaign::RunnerOptions m_options;
    std::unique_ptr<campaign::CampaignRunner> m_runner;
    std::unique_ptr<campaign::CampaignLock> m_lock;  // a campaign file's, held while the run works
    std::thread m_thread;
    bool m_finished = false;
    campaign::RunSummary m_summary;
    std::map<std::int64_t, int> m_rowOf;  // station id -> table row
    std::map<std::int64_t, campaign::StationState> m_stateOf;
    int m_over = 0;                                              // stations done or failed
    std::map<std::int64_t, campaign::StationRecord> m_recordOf;  // as last shown
    ReportPrinter m_printer;

    QTableWidget* m_table = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    CCountdown* m_countdown = nullptr;  // the wait for the campaign's "not before" time
    QPushButton* m_start = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_receipt = nullptr;
};

}  // namespace orvo::ui
