#pragma once
// The audit of the chosen stations from the desktop: the same run as `orvoconf audit` (each
// console read over the program's links, nothing written), on a thread of its own, its table
// filled as stations finish: one row per difference, or one per station without any; sortable
// by any column, and printable (the print dialog also writes a PDF).

#include "campaign/audit.h"
#include "ui/report_printer.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace orvo::ui {

class CAuditDlg : public QDialog {
    Q_OBJECT
public:
    CAuditDlg(const QStringList& stations, std::vector<campaign::CampaignLink> links,
              campaign::AuditOptions options, QWidget* parent = nullptr);
    ~CAuditDlg() override;  // a running audit is cancelled and waited for

    void Start();
    // "FILE: left out, the same station file as KEPT", for each file chosen again by another name.
    const QStringList& LeftOut() const { return m_leftOut; }
    bool Running() const { return m_thread.joinable(); }
    bool Finished() const { return m_finished; }
    const campaign::AuditReport& Report() const { return m_report; }
    ReportPrinter& Printer() { return m_printer; }
    // The report as text through the print dialog; false when cancelled or nothing to print.
    bool Print();

    void reject() override;

private:
    void StationDone(const campaign::AuditStationResult& station);
    void RunEnded(const campaign::AuditReport& report);
    void AddRows(const campaign::AuditStationResult& station);

    std::vector<std::string> m_files;
    QStringList m_leftOut;
    std::vector<campaign::CampaignLink> m_links;
    campaign::AuditOptions m_options;
    std::unique_ptr<campaign::AuditRunner> m_runner;
    std::thread m_thread;
    campaign::AuditReport m_report;
    bool m_finished = false;
    int m_done = 0;
    ReportPrinter m_printer;

    QTableWidget* m_table = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_print = nullptr;
};

}  // namespace orvo::ui
