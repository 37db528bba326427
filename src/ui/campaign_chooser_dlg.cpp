#include "ui/campaign_chooser_dlg.h"

#include "campaign/pg_campaign_store.h"
#include "campaign/pg_connection.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
    m_where->setBuddy(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    m_open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("openCampaignButton"));
    auto* file = buttons->addButton(QStringLiteral("Campaign &File..."), QDialogButtonBox::ActionRole);
    file->setObjectName(QStringLiteral("campaignFileButton"));
    file->setToolTip(QStringLiteral("Opens a campaign file instead"));
    connect(m_open, &QPushButton::clicked, this, &QDialog::accept);
    connect(file, &QPushButton::clicked, this, [this] { done(kFileChosen); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &CCampaignChooserDlg::UpdateButtons);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(520, 360);
    List();
}

void CCampaignChooserDlg::List()
{
    // The label has a mnemonic: an & of the connection string shows as itself.
    const QString shown = QString::fromStdString(campaign::RedactConninfo(m_conninfo))
                              .replace(QLatin1Char('&'), QStringLiteral("&&"));
    std::vector<std::string> names;
    try {
        names = campaign::PgCampaignStore::List(m_conninfo);
    } catch (const std::exception& error) {
        m_where->setText(QStringLiteral("The campaign database %1 cannot be read: %2")
                             .arg(shown, QString::fromStdString(error.what())
                                             .trimmed()
                                             .replace(QLatin1Char('&'), QStringLiteral("&&"))));
        UpdateButtons();
        return;
    }
    m_where->setText(names.empty() ? QStringLiteral("There is no campaign in %1 yet.").arg(shown)
                                   : QStringLiteral("&Campaigns in %1:").arg(shown));
    for (const std::string& name : names) m_list->addItem(QString::fromStdString(name));
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    UpdateButtons();
}

void CCampaignChooserDlg::UpdateButtons() { m_open->setEnabled(m_list->currentRow() >= 0); }

std::string CCampaignChooserDlg::Chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item != nullptr ? item->text().toStdString() : std::string();
}

}  // namespace orvo::ui
