/*
 * Shows a window that reads a set of consoles and lists in a sortable table how each differs from
 * its station file. The constructor only prepares the file list and the widgets; Start runs an
 * AuditRunner on a thread of its own. Results come back as queued calls: StationDone adds rows
 * during the run, then RunEnded adds the stations left over, sums up and enables printing. Closing
 * the window cancels the run and waits for the thread, because the runner belongs to the dialog.
 */
#include "ui/audit_dlg.h"

#include "campaign/audit_report.h"
#include "campaign/shown_text.h"
#include "campaign/station_set.h"
#include "model/cp1252.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvo::ui {

using namespace orvo::campaign;

namespace {

// The order must match the header labels set in the constructor, and kOnConsole must stay last,
// since the column count is kOnConsole + 1.
enum Column {
    kStation,
    kFile,
    kLink,
    kResult,
    kReason,
    kFirmware,
    kSerial,
    kRecordedSerial,
    kClock,
    kItem,
    kField,
    kInFile,
    kOnConsole
};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString FromFile(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// A number cell sorts as a number.
QTableWidgetItem* NumberItem(const std::optional<std::int64_t>& value)
{
    // A number in the display role is compared by value, so 9 sorts before 10; as text, 10 would
    // come first. Without a value the cell stays empty.
    auto* item = new QTableWidgetItem;
    if (value) item->setData(Qt::DisplayRole, static_cast<qlonglong>(*value));
    return item;
}

}  // namespace

CAuditDlg::CAuditDlg(const QStringList& stations, std::vector<CampaignLink> links, AuditOptions options,
                     QWidget* parent)
    : QDialog(parent), m_links(std::move(links)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("auditDlg"));
    setWindowTitle(QStringLiteral("Audit"));
    std::vector<std::string> given;
    for (const QString& path : stations) given.push_back(QFile::encodeName(path).toStdString());
    // Each station file once, as a campaign takes them: each console is read once.
    const DistinctFiles distinct = GivenStationFiles(given);
    m_files = distinct.kept;
    for (const LeftOutFile& same : distinct.leftOut)
        m_leftOut << QFile::decodeName(QByteArray::fromStdString(LeftOutLine(same)));

    m_table = new QTableWidget(0, kOnConsole + 1);
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_table->setAccessibleName(QStringLiteral("What the consoles hold"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Station"), QStringLiteral("File"), QStringLiteral("Link"), QStringLiteral("Result"),
         QStringLiteral("Reason"), QStringLiteral("Firmware"), QStringLiteral("Serial"),
         QStringLiteral("Recorded serial"), QStringLiteral("Clock offset (s)"), QStringLiteral("Item"),
         QStringLiteral("Field"), QStringLiteral("File value"), QStringLiteral("Console value")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSortingEnabled(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("auditProgress"));
    // Counts the distinct files, not the paths passed in: a station given twice moves the bar
    // once.
    m_progress->setRange(0, static_cast<int>(m_files.size()));
    m_progress->setValue(0);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("auditStatus"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_cancel = buttons->addButton(QStringLiteral("&Stop"), QDialogButtonBox::ActionRole);
    m_cancel->setObjectName(QStringLiteral("stopAuditButton"));
    m_print = buttons->addButton(QStringLiteral("&Print..."), QDialogButtonBox::ActionRole);
    m_print->setObjectName(QStringLiteral("printAuditButton"));
    m_print->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Cancel is a request and not a wait: the run winds down on its thread, and RunEnded then
        // disables this button.
        if (m_runner) m_runner->Cancel();
        m_status->setText(QStringLiteral("Stopping: the stations being read finish and sign off."));
    });
    connect(m_print, &QPushButton::clicked, this, &CAuditDlg::Print);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAuditDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    resize(980, 480);
}

CAuditDlg::~CAuditDlg()
{
    if (m_runner) m_runner->Cancel();
    // A std::thread destroyed while joinable ends the program, and this one uses m_runner, so it
    // must be over before the members go.
    if (m_thread.joinable()) m_thread.join();
}

void CAuditDlg::Start()
{
    // One run per dialog: the thread is joinable during it, and m_finished is set after it.
    if (m_thread.joinable() || m_finished) return;
    AuditOptions options = m_options;
    QPointer<CAuditDlg> self(this);
    // From the workers: the result is copied into the queued call.
    options.done = [self](const AuditStationResult& station) {
        // Widgets may be touched only on the GUI thread, so a worker posts its result instead of
        // calling StationDone itself.
        QMetaObject::invokeMethod(
            self.data(),
            [self, station] {
                if (self) self->StationDone(station);
            },
            Qt::QueuedConnection);
    };
    m_runner = std::make_unique<AuditRunner>(m_files, m_links, options);
    m_status->setText(QStringLiteral("Reading the consoles."));
    m_thread = std::thread([this, self] {
        const AuditReport report = m_runner->Run();
        QMetaObject::invokeMethod(
            self.data(),
            [self, report] {
                if (self) self->RunEnded(report);
            },
            Qt::QueuedConnection);
    });
}

void CAuditDlg::StationDone(const AuditStationResult& station)
{
    AddRows(station);
    m_progress->setValue(++m_done);
}

void CAuditDlg::AddRows(const AuditStationResult& station)
{
    // With sorting on, filling the sort column could move the row at once, and the remaining cells
    // would land in whichever row is then at that index.
    m_table->setSortingEnabled(false);
    const auto row = [&](const AuditDifference* difference) {
        const int at = m_table->rowCount();
        m_table->insertRow(at);
        const auto set = [&](int column, const QString& text) {
            m_table->setItem(at, column, new QTableWidgetItem(text));
        };
        set(kStation, FromFile(station.systemName));
        set(kFile, QFile::decodeName(QByteArray::fromStdString(station.path)));
        set(kLink, Text(station.link));
        set(kResult, QString::fromLatin1(AuditStatusName(station.status)));
        // The program's and the system's text, UTF-8 already.
        set(kReason, Text(ShownText(station.reason)));
        set(kFirmware, FromFile(station.firmwareVersion));
        set(kSerial, FromFile(station.serialNumber));
        set(kRecordedSerial, FromFile(station.recordedSerial));
        m_table->setItem(at, kClock, NumberItem(station.clockOffsetSeconds));
        set(kItem, difference ? Text(difference->item) : QString());
        set(kField, difference ? Text(difference->field) : QString());
        set(kInFile, difference ? Text(difference->file) : QString());
        set(kOnConsole, difference ? Text(difference->console) : QString());
    };
    // A station without differences still gets one row, its last four cells blank; one with three
    // differences gets three rows, each repeating the station's columns.
    if (station.differences.empty()) row(nullptr);
    for (const AuditDifference& difference : station.differences) row(&difference);
    m_table->setSortingEnabled(true);
}

void CAuditDlg::RunEnded(const AuditReport& report)
{
    // reject may have joined the thread already while this call waited in the queue, hence the
    // test. Posting the call is the thread's last act, so the join is short.
    if (m_thread.joinable()) m_thread.join();
    m_finished = true;
    m_report = report;
    // Stations no worker took (no link for them, or stopped before) appear now.
    for (const AuditStationResult& station : report.stations) {
        // The others were added by StationDone; without this filter they would appear twice.
        if (station.status == AuditStatus::kNoLink || station.status == AuditStatus::kCancelled ||
            (station.status == AuditStatus::kUnreadable && station.link.empty())) {
            AddRows(station);
        }
    }
    // m_done counts only the stations reported during the run, so a cancelled run would leave the
    // bar short.
    m_progress->setValue(m_progress->maximum());
    int same = 0;
    for (const AuditStationResult& s : report.stations) same += s.status == AuditStatus::kSame ? 1 : 0;
    m_status->setText(QStringLiteral("%1 same, %2 different, %3 not audited.")
                          .arg(same)
                          .arg(report.Differing())
                          .arg(report.NotAudited()));
    m_cancel->setEnabled(false);
    m_print->setEnabled(true);
}

bool CAuditDlg::Print()
{
    if (!m_finished) return false;
    // The printer takes the texts as the system files hold them.
    const std::string text = AuditText(m_report);
    // When the conversion yields nothing, the text is passed on as it is.
    return m_printer.Print(this, Utf8ToCp1252(text).value_or(text), QStringLiteral("Audit"));
}

void CAuditDlg::reject()
{
    // The stations being read finish and sign off before the window goes.
    if (m_runner) m_runner->Cancel();
    // Holds the GUI thread until Run returns, so calls the workers post meanwhile stay queued.
    if (m_thread.joinable()) m_thread.join();
    if (!m_finished && m_runner) {
        // The ended run's queued report is not needed any more.
        m_finished = true;
    }
    QDialog::reject();
}

}  // namespace orvo::ui
