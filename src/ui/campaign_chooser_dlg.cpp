/*
 * Offers the campaigns of a database for choosing, with a campaign file as the other way out, and
 * opens a chosen campaign off the GUI thread. The constructor builds the widgets and then has the
 * names read on a detached thread; the answer comes back as a queued call that fills the list or
 * shows the failure. The window ends as accepted, rejected or kFileChosen, and Chosen() gives the
 * name of the current row. OpenCampaignInDatabase is separate from the window: it takes a name,
 * opens the journal behind a busy window and hands over its ownership.
 */
#include "ui/campaign_chooser_dlg.h"

#include "campaign/pg_campaign_store.h"
#include "campaign/pg_connection.h"
#include "messages/messages.h"
#include "ui/database_work.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

namespace orvo::ui {

CCampaignChooserDlg::CCampaignChooserDlg(std::string conninfo, QWidget* parent)
    : QDialog(parent), m_conninfo(std::move(conninfo))
{
    setObjectName(QStringLiteral("campaignChooserDlg"));
    setWindowTitle(QStringLiteral("Open Price Change"));
    m_where = new QLabel;
    m_where->setObjectName(QStringLiteral("campaignDatabaseLabel"));
    m_where->setWordWrap(true);
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("databaseCampaignList"));
    m_list->setAccessibleName(QStringLiteral("Campaigns in the database"));
    // The mnemonic in the "&Campaigns in ..." text moves the focus to the list through this buddy.
    m_where->setBuddy(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("openCampaignButton"));
    auto* file = buttons->addButton(QStringLiteral("Campaign &File..."), QDialogButtonBox::ActionRole);
    file->setObjectName(QStringLiteral("campaignFileButton"));
    file->setToolTip(QStringLiteral("Opens a campaign file instead"));
    connect(m_open, &QPushButton::clicked, this, &QDialog::accept);
    // kFileChosen is 2, apart from QDialog's Rejected (0) and Accepted (1), so the result of
    // exec() tells the three endings apart.
    connect(file, &QPushButton::clicked, this, [this] { done(kFileChosen); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &CCampaignChooserDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(520, 360);
    // Comes last because List() writes to m_where and, through UpdateButtons(), uses m_list and
    // m_open.
    List();
}

namespace {

// The label has a mnemonic: an & of the text shows as itself.
QString Plain(const std::string& text)
{
    // "A&B" becomes "A&&B", which a label with a buddy shows as "A&B".
    return QString::fromStdString(text).trimmed().replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// Only signals the reading thread and does not wait for it. The thread holds its own share of the
// cancel object, so that object stays valid after the window is gone.
CCampaignChooserDlg::~CCampaignChooserDlg() { m_listCancel->Cancel(); }

void CCampaignChooserDlg::List()
{
    m_where->setText(
        QStringLiteral("Reading the campaigns in %1...").arg(Plain(campaign::RedactConninfo(m_conninfo))));
    UpdateButtons();
    // Not joined: closing the window does not wait for a server that does not answer. The
    // answer goes through the application object, which outlives the window, and reaches the
    // window only if it is still there.
    QPointer<CCampaignChooserDlg> self(this);
    // The thread gets copies and no bare this, so nothing it uses belongs to the window.
    std::thread([self, conninfo = m_conninfo, cancel = m_listCancel] {
        std::vector<std::string> names;
        std::string error;
        try {
            campaign::PgConnectOptions connect;
            connect.cancel = cancel;
            names = campaign::PgCampaignStore::List(conninfo, connect);
        } catch (const std::exception& failure) {
            // An exception leaving the thread function would end the program, so the failure
            // travels as text.
            error = failure.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, names, error] {
                // Tested on the GUI thread, where the window is also destroyed, so it cannot
                // vanish between the test and the call.
                if (self) self->ShowList(names, error);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CCampaignChooserDlg::ShowList(const std::vector<std::string>& names, const std::string& error)
{
    m_listed = true;
    const QString shown = Plain(campaign::RedactConninfo(m_conninfo));
    if (!error.empty()) {
        m_where->setText(QStringLiteral("The campaign database %1 cannot be read: %2").arg(shown, Plain(error)));
        UpdateButtons();
        return;
    }
    m_where->setText(names.empty() ? QStringLiteral("There is no campaign in %1 yet.").arg(shown)
                                   : QStringLiteral("&Campaigns in %1:").arg(shown));
    // Names go in unchanged, without Plain(): Chosen() returns the item's text as the campaign
    // name, and a doubled & would make it another name.
    for (const std::string& name : names) m_list->addItem(QString::fromStdString(name));
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    UpdateButtons();
}

// The current row is -1 while the list is being read, after a failure and when the database has no
// campaign, so Open stays disabled then.
void CCampaignChooserDlg::UpdateButtons() { m_open->setEnabled(m_list->currentRow() >= 0); }

std::string CCampaignChooserDlg::Chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item != nullptr ? item->text().toStdString() : std::string();
}

std::unique_ptr<campaign::CampaignJournal> OpenCampaignInDatabase(QWidget* parent, Messages& messages,
                                                                  const std::string& database,
                                                                  const std::string& name)
{
    const std::string shown = campaign::RedactConninfo(database);
    // Held by both this function and the work, so the work's target stays valid as long as either
    // needs it.
    auto opened = std::make_shared<std::unique_ptr<campaign::CampaignJournal>>();
    const DatabaseWorkResult result = RunDatabaseWork(
        parent, "Opening the price change " + name + " in " + shown, [opened, database, name](DatabaseWork& work) {
            *opened = campaign::PgCampaignStore::Open(database, name, work.Connecting());
        });
    // A cancelled opening returns nothing without a message, since the user asked for it.
    if (result.end == DatabaseWorkEnd::kFailed)
        messages.Error("Unable to open the price change " + name + " in " + shown + ".", result.error);
    if (result.end != DatabaseWorkEnd::kDone) return {};
    return std::move(*opened);
}

}  // namespace orvo::ui
