/*
 * Runs the link checks on a worker thread and lists their results in a dialog, and builds the
 * failure box that leads to it. DoctorRequestFor turns a link request into the request the dialog
 * is given. Showing the dialog calls Start; the worker then posts AddCheck for each result and
 * Done at the end through m_queue, so the widgets are changed on the GUI thread. In the other
 * direction the atomic m_cancelled asks the worker to stop. The worker uses members of the dialog,
 * so it is joined in Done or, at the latest, in the destructor.
 */
#include "ui/test_connection_dlg.h"

#include "link/port_map.h"
#include "operation/qt_messages.h"
#include "settings/port_map_store.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>

namespace orvo::ui {

CTestConnectionDlg::CTestConnectionDlg(DoctorRequest request, QWidget* parent)
    : QDialog(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("testConnectionDialog"));
    setWindowTitle(QStringLiteral("Test Connection"));
    // The path is added only when it differs from the port: COM2 on /dev/ttyUSB1 reads "Checking
    // COM2 (/dev/ttyUSB1)", while a modem, whose port and path are both its device, is named once.
    auto* heading = new QLabel(
        QStringLiteral("Checking %1%2")
            .arg(QString::fromStdString(m_request.port),
                 m_request.path.empty() || m_request.path == m_request.port
                     ? QString()
                     : QStringLiteral(" (%1)").arg(QString::fromStdString(m_request.path))));
    heading->setObjectName(QStringLiteral("testConnectionHeading"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("checkList"));
    m_list->setWordWrap(true);
    m_list->setAccessibleName(QStringLiteral("Checks of the connection"));
    m_status = new QLabel(QStringLiteral("Running the checks..."));
    m_status->setObjectName(QStringLiteral("testConnectionStatus"));
    m_status->setWordWrap(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_close = new QPushButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Close stays disabled until Done, so the dialog cannot be accepted while the worker runs.
    m_close->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(720, 380);

    // Cancel only raises the flag and returns, which keeps the GUI thread free. The dialog stays
    // open until Done arrives and enables Close.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_status->setText(QStringLiteral("Cancelling..."));
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

CTestConnectionDlg::~CTestConnectionDlg()
{
    // The flag goes up before the join, so the wait need not last through the remaining checks.
    // Without the join, destroying a thread that is still joinable would end the program.
    m_cancelled = true;
    Join();
}

void CTestConnectionDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Start();
}

void CTestConnectionDlg::Start()
{
    // showEvent comes again whenever the dialog is shown anew, and Start may also be called
    // directly. Assigning to m_worker while it is still joinable would end the program, and a
    // later run would list the checks twice.
    if (m_started) return;
    m_started = true;
    // The queue belongs to the dialog, which waits for the worker before it goes.
    m_worker = std::thread([this] {
        // The posted call runs later, when the reference passed to the callback may no longer be
        // valid, so it captures a copy of check. m_request is not changed after construction, so
        // the worker reads it without a lock.
        const DoctorReport report = RunLinkDoctor(
            m_request, [this](const CheckResult& check) { m_queue.Post([this, check] { AddCheck(check); }); },
            &m_cancelled);
        // Posting the report is the worker's last step, which keeps the join in Done short.
        m_queue.Post([this, report] { Done(report); });
    });
}

void CTestConnectionDlg::AddCheck(const CheckResult& check)
{
    const bool problem = check.status == CheckStatus::kProblem;
    const char* word = check.status == CheckStatus::kOk ? "ok" : problem ? "problem" : "skipped";
    QString text = QStringLiteral("%1 \u2014 %2: %3")
                       .arg(QString::fromLatin1(word), QString::fromStdString(check.name),
                            QString::fromStdString(check.detail));
    // The remedy goes on a second line of the same item, and only for a problem; a check that was
    // passed or skipped shows its detail alone.
    if (problem && !check.remedy.empty())
        text += QStringLiteral("\nRemedy: ") + QString::fromStdString(check.remedy);
    // Giving m_list as the parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, m_list);
    const QStyle::StandardPixmap icon = check.status == CheckStatus::kOk ? QStyle::SP_DialogApplyButton
                                        : problem                        ? QStyle::SP_MessageBoxWarning
                                                                         : QStyle::SP_ArrowRight;
    item->setIcon(style()->standardIcon(icon));
    if (problem) item->setForeground(QColor(0xB7, 0x1C, 0x1C));
    m_list->scrollToItem(item);
}

void CTestConnectionDlg::Done(const DoctorReport& report)
{
    // Joining first means that m_finished also tells that the worker has gone, which reject relies
    // on to let the dialog close.
    Join();
    m_report = report;
    m_finished = true;
    m_cancel->setEnabled(false);
    m_close->setEnabled(true);
    m_close->setDefault(true);
    m_close->setFocus();
    // Cancelling is tested first: after a run that was cut short, "No problem found." could speak
    // for checks that were not made.
    if (m_cancelled) {
        m_status->setText(QStringLiteral("Cancelled."));
    } else if (report.problem) {
        m_status->setText(QStringLiteral("A problem was found: see its remedy above."));
    } else if (report.consoleAnswered) {
        m_status->setText(QStringLiteral("The console answered."));
    } else {
        m_status->setText(QStringLiteral("No problem found."));
    }
}

void CTestConnectionDlg::reject()
{
    // Closing means cancelling; the dialog stays until the worker has left.
    if (!m_finished && m_started) {
        // Escape and the window's close button both lead here. The base class is not called, so
        // the dialog stays visible, and closing works once Done has set m_finished.
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_status->setText(QStringLiteral("Cancelling..."));
        return;
    }
    QDialog::reject();
}

void CTestConnectionDlg::Join()
{
    // The thread is not joinable before Start or after an earlier join, so Done and the destructor
    // can both call this.
    if (m_worker.joinable()) m_worker.join();
}

}  // namespace orvo::ui

namespace orvo::ui {

DoctorRequest DoctorRequestFor(const LinkRequest& request, const ModemList& modems)
{
    DoctorRequest doctor;
    // The bound ports whose devices exist: /dev/ttyS0 as COM1 is a serial device too.
    std::vector<PortBinding> bindings;
    // With no port map store, or when loading fails, knownDevices stays empty and the request is
    // still built.
    if (auto ports = CurrentPortMapStore(); ports && ports->Load(bindings)) {
        for (const PortBinding& binding : bindings) {
            // The overload with an error code does not throw; a device whose existence cannot be
            // determined is left out.
            std::error_code error;
            if (std::filesystem::exists(binding.device, error))
                doctor.knownDevices.push_back(binding.name + " (" + binding.device + ")");
        }
    }
    if (request.direct) {
        doctor.port = request.serialPort;
        // port keeps the name the user knows and path gets what it resolves to, so messages can
        // show both.
        doctor.path = ResolvePortName(request.serialPort, CurrentPortMapStore().get());
        return doctor;
    }
    doctor.modem = true;
    // A negative index means that no modem is chosen. That case, and an index for which the list
    // gives no entry, leave port and path empty.
    if (request.modemIndex >= 0) {
        if (const ModemEntry* modem = modems.At(static_cast<std::size_t>(request.modemIndex))) {
            doctor.port = modem->device;
            doctor.path = modem->device;
            doctor.initString = modem->initString;
        }
    }
    // This is wording for the heading, not a device: path stays empty, so the dialog reads
    // "Checking the modem".
    if (doctor.port.empty()) doctor.port = "the modem";
    return doctor;
}

void ShowConnectionFailure(QWidget* parent, const std::string& detail, const std::string& port)
{
    LinkRequest direct;
    direct.serialPort = port;
    ShowConnectionFailure(parent, detail, DoctorRequestFor(direct, ModemList()));
}

void ShowConnectionFailure(QWidget* parent, const std::string& detail, const DoctorRequest& request,
                           const std::string& context)
{
    // An open modal dialog takes precedence over parent, so the box belongs to the window the user
    // is working in.
    QWidget* owner = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : parent;
    const QString text = QStringLiteral("Unable to establish a connection.");
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Orvo Configure"),
                    context.empty() ? text : QString::fromStdString(context) + QStringLiteral(": ") + text,
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    // Plain text keeps a station name with "<" or "&" in context from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // The reason with the port it is about: "COM2 (/dev/ttyUSB1): No such device."
    if (!detail.empty()) {
        QString where = QString::fromStdString(request.port);
        if (!request.path.empty() && request.path != request.port)
            where += QStringLiteral(" (%1)").arg(QString::fromStdString(request.path));
        // For a modem, or when no port is named, the reason stands alone.
        box.setInformativeText(where.isEmpty() || request.modem
                                   ? QString::fromStdString(detail)
                                   : where + QStringLiteral(": ") + QString::fromStdString(detail));
    }
    QPushButton* details = box.addButton(QStringLiteral("&Details..."), QMessageBox::ActionRole);
    details->setObjectName(QStringLiteral("detailsButton"));
    // Cut from the box's own handling, so the box stays open behind the checks.
    details->disconnect();
    // request is captured by copy and box by reference; box outlives the connection because exec
    // below blocks until it closes. Each click makes a new dialog and so runs the checks afresh.
    QObject::connect(details, &QPushButton::clicked, &box, [&box, request] {
        CTestConnectionDlg dialog(request, &box);
        dialog.exec();
    });
    // Escape closes the box, as OK does (the Details button would not let it).
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    ReturnKeyboard(owner);
}

}  // namespace orvo::ui
