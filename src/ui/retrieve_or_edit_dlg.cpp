/*
 * Offers the two ways into a system and turns the choice into the dialog's result. OnRetrieve
 * connects if necessary and ends the dialog only after a complete retrieve, while OnEditLocal ends
 * it at once with the same result. The document and the link belong to the view, which must
 * outlive the dialog; reject is the one way out that changes them itself.
 */
#include "ui/retrieve_or_edit_dlg.h"

#include "ui/dialogs/record_text.h"
#include "ui/orvo_configure_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo::ui {

CRetrieveOrEditDlg::CRetrieveOrEditDlg(COrvoConfigureView& view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("retrieveOrEditDialog"));
    COrvoConfigureDoc& doc = m_view.Doc();
    setWindowTitle(QString::fromStdString(doc.GetTitle()));

    auto* retrieve = new QPushButton(QStringLiteral("&Retrieve Orvo Configuration..."));
    retrieve->setObjectName(QStringLiteral("retrieveButton"));
    auto* edit = new QPushButton(QStringLiteral("&Edit/Review Local Configuration..."));
    edit->setObjectName(QStringLiteral("editLocalButton"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* caption = new QLabel(QStringLiteral("Last date of synchronization:"));
    caption->setAlignment(Qt::AlignCenter);
    m_lastSync = new QLabel(FromRecord(doc.m_strLastSync));
    m_lastSync->setObjectName(QStringLiteral("lastSyncLabel"));
    m_lastSync->setAlignment(Qt::AlignCenter);
    // A screen reader reads the date itself as the name; the caption describes it.
    m_lastSync->setAccessibleDescription(QStringLiteral("Last date of synchronization"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(retrieve);
    layout->addWidget(edit);
    layout->addWidget(cancel);
    layout->addSpacing(8);
    layout->addWidget(caption);
    layout->addWidget(m_lastSync);
    setMinimumWidth(360);

    connect(retrieve, &QPushButton::clicked, this, &CRetrieveOrEditDlg::OnRetrieve);
    connect(edit, &QPushButton::clicked, this, &CRetrieveOrEditDlg::OnEditLocal);
    connect(cancel, &QPushButton::clicked, this, &CRetrieveOrEditDlg::reject);
    retrieve->setFocus();
}

void CRetrieveOrEditDlg::OnRetrieve()
{
    // Disabled during the whole attempt, so that neither a second click nor Cancel can interfere
    // with a connection in progress. Both ways out of the method enable it again.
    setEnabled(false);
    // A connection that is already up is used as it is.
    if (!m_view.IsConnected()) {
        if (m_view.Doc().m_bDirectConnection != 0)
            m_view.Connect();
        else
            m_view.ConnectChoice();
    }
    // Asks the view again instead of keeping a result from either connect call, so both ways of
    // connecting are judged alike.
    if (m_view.IsConnected() && m_view.RetrieveFromOrvo() == LinkResult::kDone) {
        setEnabled(true);
        done(kEditResult);
        return;
    }
    // Not connected or not retrieved: the dialog stays open, and the user can try again, edit the
    // local copy or cancel.
    setEnabled(true);
}

void CRetrieveOrEditDlg::OnEditLocal() { done(kEditResult); }

// done(kEditResult) does not pass through here, so both choices keep the document and any
// connection for what follows.
void CRetrieveOrEditDlg::reject()
{
    m_view.PostNewDocument();
    m_view.Disconnect();
    QDialog::reject();
}

}  // namespace orvo::ui
