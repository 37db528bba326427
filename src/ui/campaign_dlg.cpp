/*
 * Shows a campaign's stations in a table and runs the campaign on a thread of its own. Stations
 * come from the journal, directly for a file and through a StationFollower for a shared one;
 * Start() then creates a runner whose callbacks queue copies of each record back to the GUI
 * thread. ShowStation() is where every such record reaches its row, the progress count and the
 * maps of last shown states. When the run returns, RunEnded() joins the thread, releases the file
 * lock and reads the journal again. Closing during a run goes through the same path: the window
 * asks, stops the run and closes on runEnded.
 */
#include "ui/campaign_dlg.h"

#include "ui/countdown.h"
#include "ui/database_work.h"
#include "ui/station_follower.h"

#include "campaign/campaign_store.h"
#include "campaign/receipt.h"
#include "campaign/shown_text.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvo::ui {

using campaign::StationRecord;
using campaign::StationState;

namespace {

// kColumns is the column count the table is made with; a new column goes before it and needs a
// header label in the same place.
enum Column { kName, kState, kFile, kColumns };

// Stations in any other state, such as kRetry or kRunning, count as open.
bool Over(StationState state) { return state == StationState::kDone || state == StationState::kFailed; }

}  // namespace

CCampaignDlg::CCampaignDlg(std::unique_ptr<campaign::CampaignJournal> store,
                           std::vector<campaign::CampaignLink> links, campaign::RunnerOptions options,
                           QWidget* parent)
    : QDialog(parent),
      m_ownMessages(this),
      m_store(std::move(store)),
      m_links(std::move(links)),
      m_options(std::move(options))
{
    setObjectName(QStringLiteral("campaignDlg"));
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Price Change %1").arg(QString::fromStdString(m_store->Name())));

    m_table = new QTableWidget(0, kColumns);
    m_table->setObjectName(QStringLiteral("campaignTable"));
    m_table->setAccessibleName(QStringLiteral("Stations of the campaign"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("System name"), QStringLiteral("State"), QStringLiteral("File")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The state is what the user watches: room for "retry at 14:05:00 (NO CARRIER)".
    m_table->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->resizeSection(kState, 260);
    m_table->horizontalHeader()->setSectionResizeMode(kFile, QHeaderView::Stretch);
    m_table->verticalHeader()->setVisible(false);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("campaignProgress"));
    m_progress->setFormat(QStringLiteral("%v of %m stations"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("campaignStatus"));
    m_countdown = new CCountdown(m_status, this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    m_start = buttons->addButton(QStringLiteral("&Start"), QDialogButtonBox::ActionRole);
    m_start->setObjectName(QStringLiteral("startCampaignButton"));
    m_start->setToolTip(QStringLiteral("Works the stations still open"));
    m_pause = buttons->addButton(QStringLiteral("&Pause"), QDialogButtonBox::ActionRole);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_resume = buttons->addButton(QStringLiteral("&Resume"), QDialogButtonBox::ActionRole);
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    m_cancel = buttons->addButton(QStringLiteral("C&ancel Campaign"), QDialogButtonBox::ActionRole);
    m_cancel->setObjectName(QStringLiteral("cancelCampaignButton"));
    m_cancel->setToolTip(QStringLiteral("Running stations finish their step and sign off; the others wait"));
    m_receipt = buttons->addButton(QStringLiteral("Print Re&ceipt..."), QDialogButtonBox::ActionRole);
    m_receipt->setObjectName(QStringLiteral("printReceiptButton"));
    connect(m_start, &QPushButton::clicked, this, &CCampaignDlg::Start);
    connect(m_pause, &QPushButton::clicked, this, &CCampaignDlg::Pause);
    connect(m_resume, &QPushButton::clicked, this, &CCampaignDlg::Resume);
    connect(m_cancel, &QPushButton::clicked, this, &CCampaignDlg::Cancel);
    connect(m_receipt, &QPushButton::clicked, this, &CCampaignDlg::PrintReceipt);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCampaignDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    resize(760, 420);

    // A file's journal is read right here, so its rows are filled before the constructor returns.
    // A shared one returns later through the callbacks below.
    if (!m_store->Shared()) {
        ShowStations(m_store->Stations());
        return;
    }
    m_status->setText(QStringLiteral("Reading the stations from the campaign database..."));
    UpdateButtons();
    StationFollower::Shown shown;
    // These callbacks hold a bare this, which is why the destructor drops the follower before
    // anything else.
    shown.all = [this](const std::vector<StationRecord>& stations) { ShowStations(stations); };
    // What other machines do with the stations, as it happens.
    shown.one = [this](const StationRecord& station) { ShowStation(station); };
    shown.failed = [this](const std::string& reason) {
        // Once shown, a database out of reach keeps the states last shown.
        if (!m_loaded)
            m_status->setText(QStringLiteral("The stations cannot be read now: %1; trying again.")
                                  .arg(QString::fromStdString(reason)));
    };
    // Created last, when the table, labels and buttons its callbacks use exist.
    m_follower = std::make_unique<StationFollower>(m_store, m_options.sharedChangeCheck, m_options.reconnectFirst,
                                                   std::move(shown));
}

// The first call lays out the rows and fixes which station has which. Later calls only refresh
// them: a station id that was not in the first read has no row, and ShowStation() passes over it.
void CCampaignDlg::ShowStations(const std::vector<StationRecord>& stations)
{
    if (m_loaded) {
        for (const StationRecord& station : stations) ShowStation(station);
        return;
    }
    m_loaded = true;
    m_table->setRowCount(static_cast<int>(stations.size()));
    for (const StationRecord& station : stations) {
        // The map's size before the insertion is the next free row: 0 for the first station, 1 for
        // the second. This relies on station ids being distinct.
        const int row = static_cast<int>(m_rowOf.size());
        m_rowOf[station.id] = row;
        m_table->setItem(row, kName,
                         new QTableWidgetItem(QString::fromStdString(campaign::NameText(station.systemName))));
        m_table->setItem(row, kFile, new QTableWidgetItem(QString::fromStdString(station.path)));
        // The empty state item must be in place before ShowStation(), which writes to it without
        // testing for null.
        m_table->setItem(row, kState, new QTableWidgetItem);
        ShowStation(station);
    }
    m_progress->setRange(0, static_cast<int>(stations.size()));
    m_status->setText(QStringLiteral("Not started: Start works the stations still open."));
    UpdateButtons();
    // Carries out a Start() that was called before the stations were there.
    if (m_startWhenLoaded) Start();
}

// The order matters. The follower goes first, then the run is cancelled and waited for, because
// the run's thread uses m_runner through this and destroying a joinable std::thread ends the
// program. The wait lasts until the runner returns.
CCampaignDlg::~CCampaignDlg()
{
    m_follower.reset();
    if (m_runner) m_runner->Cancel();
    if (m_thread.joinable()) m_thread.join();
}

void CCampaignDlg::Start()
{
    // The thread stays joinable until RunEnded() joins it, so no second run can begin between the
    // end of the work and the handling of its summary.
    if (m_thread.joinable()) return;
    if (!m_loaded) {
        // The run starts on the stations as read; what it changes then reaches the rows.
        m_startWhenLoaded = true;
        return;
    }
    m_startWhenLoaded = false;
    // One run per campaign file: another window or a terminal may be running it.
    if (const auto* file = dynamic_cast<const campaign::CampaignStore*>(m_store.get()); file != nullptr) {
        // Only a campaign file gets here; for a database journal the cast gives null and no lock
        // is taken. A refused lock leaves its reason in the status line and the earlier run's
        // results untouched.
        m_lock = std::make_unique<campaign::CampaignLock>(file->Path());
        if (!m_lock->Locked()) {
            m_status->setText(QString::fromStdString(m_lock->Refusal(m_store->Name())));
            m_lock.reset();
            return;
        }
    }
    m_finished = false;
    m_summary = {};
    // A copy, so m_options stays free of callbacks and each run gets its own.
    campaign::RunnerOptions options = m_options;
    // From the workers: the record is copied into the queued call, never touched across threads.
    QPointer<CCampaignDlg> self(this);
    // Null for a campaign file. For a database it is the follower's mutex, held while a record is
    // being queued so that reports made under the same mutex cannot interleave with it; the
    // callback's share keeps it alive.
    const std::shared_ptr<std::mutex> handOver = m_follower ? m_follower->HandOver() : nullptr;
    options.changed = [self, handOver](const StationRecord& station) {
        std::unique_lock<std::mutex> order;
        if (handOver) order = std::unique_lock(*handOver);
        // Reading the window pointer on a worker is sound because the destructor joins the run
        // before the window goes. Qt drops calls still queued for a destroyed window.
        QMetaObject::invokeMethod(
            self.data(),
            [self, station] {
                if (self) self->ShowStation(station);
            },
            Qt::QueuedConnection);
    };
    options.waiting = [self](std::int64_t untilMs) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, untilMs] {
                if (self) self->m_countdown->Start(untilMs);
            },
            Qt::QueuedConnection);
    };
    // Replaces the runner of an earlier run, whose thread has been joined by now. The finished
    // runner is kept until then, so Pause(), Resume() and Cancel() also test m_finished.
    m_runner = std::make_unique<campaign::CampaignRunner>(*m_store, m_links, options);
    m_status->setText(QStringLiteral("Running."));
    m_closing = false;
    // Run() blocks this thread until the campaign ends or is cancelled. Posting the summary is the
    // thread's last act, so the join in RunEnded() has next to nothing to wait for.
    m_thread = std::thread([this, self] {
        const campaign::RunSummary summary = m_runner->Run();
        QMetaObject::invokeMethod(
            self.data(),
            [self, summary] {
                if (self) self->RunEnded(summary);
            },
            Qt::QueuedConnection);
    });
    // Must follow the creation of the thread, since Running() looks at whether it is joinable.
    UpdateButtons();
    // Retries and interrupted runs are due again now.
    const auto shown = m_recordOf;
    // StateShown() depends on Running(), so the same record now reads differently: a kRetry row
    // changes from "waiting for Start, not before 14:05:00" to the station's own state text. The
    // loop walks a copy because ShowStation() writes to m_recordOf.
    for (const auto& [id, station] : shown) ShowStation(station);
}

void CCampaignDlg::Pause()
{
    if (!m_runner || m_finished) return;
    m_runner->Pause();
    m_status->setText(QStringLiteral("Paused: no new station starts; running ones finish."));
    UpdateButtons();
}

void CCampaignDlg::Resume()
{
    if (!m_runner || m_finished) return;
    m_runner->Resume();
    m_status->setText(QStringLiteral("Running."));
    UpdateButtons();
}

// Only asks the runner to stop and returns at once; the window counts as running until RunEnded()
// arrives.
void CCampaignDlg::Cancel()
{
    if (!m_runner || m_finished) return;
    m_runner->Cancel();
    // The countdown was given the status label, so it is stopped before a new text is set there.
    m_countdown->Stop();
    m_status->setText(QStringLiteral("Cancelling: running stations finish their step and sign off."));
    m_cancel->setEnabled(false);
}

// Runs on the GUI thread for records from the first read, the follower and the runner alike. A
// record that repeats the state already shown changes nothing in the count.
void CCampaignDlg::ShowStation(const StationRecord& station)
{
    const auto row = m_rowOf.find(station.id);
    if (row == m_rowOf.end()) return;
    QTableWidgetItem* item = m_table->item(row->second, kState);
    // The whole record is kept, not just its text, so Start() can word each row anew without
    // reading the journal.
    m_recordOf[station.id] = station;
    // A station at work means the wait is over, so the countdown gives way to the running text.
    if (m_countdown->Running() && station.state == StationState::kRunning) {
        m_countdown->Stop();
        m_status->setText(QStringLiteral("Running."));
    }
    item->setText(StateShown(station));
    // The whole reason, also where the column cuts it.
    item->setToolTip(item->text());
    // Only this row changed: the count of stations over moves by at most one.
    const auto known = m_stateOf.find(station.id);
    // Takes the old state out of the count before the new one goes in: running to done gives +1,
    // done to done gives -1 and +1, so 0, and done back to running gives -1. A station shown for
    // the first time has no old state to take out.
    if (known != m_stateOf.end() && Over(known->second)) --m_over;
    if (Over(station.state)) ++m_over;
    m_stateOf[station.id] = station.state;
    m_progress->setValue(m_over);
}

// Words a record by whether this window's run is active. During a run the station's own state text
// is used; without one, kRetry and kRunning get other words, because nothing here is working on
// them.
QString CCampaignDlg::StateShown(const StationRecord& station) const
{
    const bool running = Running();
    if (!running && station.state == StationState::kRetry) {
        // No retry comes by itself once the run is over; the next Start tries it when due.
        const QString when =
            QDateTime::fromMSecsSinceEpoch(station.nextAtMs).time().toString(QStringLiteral("HH:mm:ss"));
        QString text = QStringLiteral("waiting for Start, not before %1").arg(when);
        if (!station.reason.empty())
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(campaign::ShownText(station.reason)));
        return text;
    }
    // Tested before the file case below: in a shared journal a running station may be alive on
    // another machine, so it must not be called interrupted.
    if (!running && station.state == StationState::kRunning && m_store->Shared()) {
        // Another machine may be working it; once its lease runs out a run takes it over.
        return QStringLiteral("running on %1 elsewhere; taken over when its lease runs out")
            .arg(QString::fromStdString(station.link));
    }
    if (!running && station.state == StationState::kRunning) {
        // A run that ended without signing it off (the program was killed): Start checks it.
        return QStringLiteral("interrupted on %1; checked at Start").arg(QString::fromStdString(station.link));
    }
    return QString::fromStdString(campaign::ShownText(station.StateText()));
}

// Arrives as a queued call once Run() has returned. The thread is joined before the lock is
// released, so the campaign file stays locked for as long as the run could still write to it.
void CCampaignDlg::RunEnded(const campaign::RunSummary& summary)
{
    m_countdown->Stop();
    if (m_thread.joinable()) m_thread.join();
    m_lock.reset();
    m_finished = true;
    m_summary = summary;
    // The journal is the record: show what it says now, whatever a queued call still carries.
    // A database out of reach keeps the states last shown.
    if (m_follower) {
        // Goes through the follower, which keeps the database off the GUI thread; the states
        // arrive through its callbacks.
        m_follower->ReadAll();
    } else {
        try {
            for (const StationRecord& station : m_store->Stations()) ShowStation(station);
        } catch (const campaign::CampaignStoreError&) {
        }
    }
    QString text =
        QStringLiteral("%1 done, %2 failed, %3 open.").arg(summary.done).arg(summary.failed).arg(summary.open);
    // The parts add up to a text such as "12 done, 1 failed, 3 open. Cancelled; Start goes on with
    // the stations still open."
    if (summary.cancelled) text += QStringLiteral(" Cancelled; Start goes on with the stations still open.");
    if (!summary.trouble.empty()) text += QLatin1Char(' ') + QString::fromStdString(summary.trouble);
    m_status->setText(text);
    UpdateButtons();
    // After UpdateButtons(), which decides whether Start is enabled; with no station open, or
    // while closing, the focus stays where it is.
    if (m_start->isEnabled()) m_start->setFocus();
    emit runEnded();
}

// Derives every button from the current state, so it is called after each change of run, pause,
// closing or loading.
void CCampaignDlg::UpdateButtons()
{
    const bool running = Running();
    const bool paused = m_runner && m_runner->Paused();
    m_pause->setEnabled(running && !paused);
    m_resume->setEnabled(running && paused);
    m_cancel->setEnabled(running);
    m_receipt->setEnabled(!running);
    bool open = false;
    // Before the first read m_stateOf is empty, so no station counts as open and Start stays
    // disabled.
    for (const auto& [id, state] : m_stateOf) open = open || !Over(state);
    // m_closing keeps Start disabled between the end of a stopped run and the queued close, so no
    // new run can slip in.
    m_start->setEnabled(!running && open && !m_closing);
}

// Reads the journal on the calling thread, which is why PrintReceipt() uses it for a campaign file
// only.
std::string CCampaignDlg::ReceiptText() const { return campaign::ReceiptText(*m_store); }

bool CCampaignDlg::PrintReceipt()
{
    std::string text;
    std::string failure;
    if (m_store->Shared()) {
        // Behind a busy window: the database may be slow or not answer.
        auto read = std::make_shared<std::string>();
        // The work holds shares of the result string and the journal, so both last as long as it
        // does, whatever happens to this window.
        const DatabaseWorkResult result = RunDatabaseWork(
            this, "Reading the receipt of " + m_store->Name(),
            [read, store = m_store](DatabaseWork&) { *read = campaign::ReceiptText(*store); });
        // Cancelling the read leaves the status line as it was; a failure is shown there below,
        // for both kinds of journal.
        if (result.end == DatabaseWorkEnd::kCancelled) return false;
        failure = result.error;
        text = std::move(*read);
    } else {
        try {
            text = ReceiptText();
        } catch (const campaign::CampaignStoreError& error) {
            failure = error.what();
        }
    }
    if (!failure.empty()) {
        m_status->setText(
            QStringLiteral("The receipt cannot be read now: %1").arg(QString::fromStdString(failure)));
        return false;
    }
    // The receipt carries the system names as the records hold them, like the report.
    return m_printer.Print(this, text, QStringLiteral("Receipt %1").arg(QString::fromStdString(m_store->Name())),
                           QStringLiteral("Print Receipt"));
}

// Closes at once when nothing runs. During a run, a Yes only starts the stop and leaves the window
// open; runEnded then calls this method again, which finds no run and closes.
void CCampaignDlg::reject()
{
    if (Running()) {
        // Already stopping: the window closes when the running stations have signed off.
        if (m_closing) return;
        if (!m_messages->AskYesNo("The price change is still running. Stop it after the stations being worked?",
                                  MessageAnswer::kNo))
            return;
        // The answer may come after the run ended by itself.
        if (Running()) {
            // Stays set until the next Start(), which keeps further close attempts from asking
            // again while the run winds down.
            m_closing = true;
            Pause();
            Cancel();
            // Set after Pause() and Cancel(), since both write their own text to the status line.
            m_status->setText(
                QStringLiteral("Stopping: the stations being worked finish and sign off; the "
                               "others wait for the next Start."));
            UpdateButtons();
            // Queued, so the window closes only after RunEnded() has returned, not from within its
            // emit. Unique, so a repeated Yes cannot add a second connection. The slot is virtual
            // and reaches this class's reject().
            connect(this, &CCampaignDlg::runEnded, this, &QDialog::reject,
                    static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
            return;
        }
    }
    QDialog::reject();
}

}  // namespace orvo::ui
