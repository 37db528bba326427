#pragma once
// "Test Connection": runs the link doctor's checks on a worker thread and lists each check as
// it completes (ok, or the problem with its remedy); Cancel stops it between checks and waits.

#include "link/modem_list.h"
#include "operation/gui_queue.h"
#include "operation/link_controller.h"
#include "protocol/link_doctor.h"

#include <QDialog>

#include <atomic>
#include <thread>

class QLabel;
class QListWidget;
class QPushButton;

namespace orvo::ui {

class CTestConnectionDlg : public QDialog {
    Q_OBJECT
public:
    CTestConnectionDlg(DoctorRequest request, QWidget* parent = nullptr);
    ~CTestConnectionDlg() override;

    // Starts the checks (showing the dialog does it too).
    void Start();
    bool Finished() const { return m_finished; }
    const DoctorReport& Report() const { return m_report; }
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void AddCheck(const CheckResult& check);
    void Done(const DoctorReport& report);
    void Join();

    DoctorRequest m_request;
    QListWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    GuiQueue m_queue;  // the worker's checks, handed to the GUI thread
    std::atomic<bool> m_cancelled{false};
    std::thread m_worker;
    bool m_started = false;
    bool m_finished = false;
    DoctorReport m_report;
};

}  // namespace orvo::ui

namespace orvo::ui {

// What the checks look at after a connect failed: the serial port of a direct link (COM names
// through the port map), or the modem of the modem list with its init string.
DoctorRequest DoctorRequestFor(const LinkRequest& request, const ModemList& modems);

// "Unable to establish a connection." with the reason as its informative text and a
// "Details..." button that runs the Test Connection checks, leaving the box open.
// context: the work it belongs to, named before the text (the station of a batch).
void ShowConnectionFailure(QWidget* parent, const std::string& detail, const DoctorRequest& request,
                           const std::string& context = {});
// The same for a direct link on port.
void ShowConnectionFailure(QWidget* parent, const std::string& detail, const std::string& port);

}  // namespace orvo::ui
