/*
 * Carries out the user's choices in a fixed order: the local file first, then the console, then a
 * second save that records the outcome of the send. The constructor presets the check boxes from
 * the state of the document, and OnContinue works through them with the three save helpers. A step
 * that fails sets a flag instead of returning, so a failed local save does not keep the send from
 * being tried. The flag decides at the end whether the dialog closes.
 */
#include "ui/changes_made_dlg.h"

#include "protocol/send_changes.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "ui/compare_dlg.h"
#include "ui/document_commands.h"
#include "ui/identity_validation.h"
#include "ui/system_edit_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo::ui {

CChangesMadeDlg::CChangesMadeDlg(const SystemEditServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("changesMadeDialog"));
    setWindowTitle(QString());

    auto* text = new QLabel(QStringLiteral("Changes have been made. What do you wish to do?"));
    m_updateLocal = new QCheckBox(QStringLiteral("&Update local copy"));
    m_updateLocal->setObjectName(QStringLiteral("updateLocalCheck"));
    m_sendToConsole = new QCheckBox(QStringLiteral("&Send to Orvo Console"));
    m_sendToConsole->setObjectName(QStringLiteral("sendToConsoleCheck"));
    m_changesOnly = new QCheckBox(QStringLiteral("Send only &what changed"));
    m_changesOnly->setObjectName(QStringLiteral("sendChangesOnlyCheck"));
    // Set before the toggled signal is connected below, so loading the stored choice does not
    // write it straight back.
    m_changesOnly->setChecked(LoadProgramSettings(*m_services.scope.Open()).sendChangesOnly);
    connect(m_sendToConsole, &QCheckBox::toggled, m_changesOnly, &QCheckBox::setEnabled);
    // Stored at the moment of the click and not on Continue, so the choice is kept even when the
    // dialog is cancelled.
    connect(m_changesOnly, &QCheckBox::toggled, this,
            [this](bool on) { SaveSendChangesOnly(*m_services.scope.Open(), on); });

    auto* buttons = new QDialogButtonBox;
    m_continue = buttons->addButton(QStringLiteral("C&ontinue"), QDialogButtonBox::AcceptRole);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_continue, &QPushButton::clicked, this, &CChangesMadeDlg::OnContinue);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_updateLocal);
    layout->addWidget(m_sendToConsole);
    layout->addWidget(m_changesOnly);
    layout->addWidget(buttons);

    // Unsaved edits preset the local copy, and a pending synchronisation presets the send; the
    // user can still change both.
    const COrvoConfigureDoc& doc = m_services.doc;
    m_updateLocal->setChecked(doc.IsModified());
    m_sendToConsole->setChecked(doc.NeedsSync());
    // The connection made above reacts only to a change. When the send box starts unchecked and
    // stays so, no signal comes, so the dependent box has to be set here.
    m_changesOnly->setEnabled(m_sendToConsole->isChecked());
}

// The warning about long lines comes only after a successful write and does not alter the result.
bool CChangesMadeDlg::Save()
{
    COrvoConfigureDoc& doc = m_services.doc;
    const DocResult saved = doc.OnSaveDocument(doc.GetPathName());
    if (!saved.ok) {
        m_services.messages.Warning(saved.message, saved.detail);
    } else {
        WarnAboutLongLines(m_services.messages, doc);
    }
    return saved.ok;
}

// A refusal because the file has changed comes back as a failed result like any write error, and
// OnContinue then turns to SaveElsewhere.
bool CChangesMadeDlg::SaveAfterSend()
{
    COrvoConfigureDoc& doc = m_services.doc;
    // Never over an edit another program made to the file while the console was updated.
    const DocResult saved = doc.SaveIfUnchanged(doc.GetPathName());
    if (!saved.ok) m_services.messages.Warning(saved.message, saved.detail);
    return saved.ok;
}

bool CChangesMadeDlg::SaveElsewhere()
{
    COrvoConfigureDoc& doc = m_services.doc;
    const QString path = m_services.fileDialogs.SaveFileName(
        this, QString::fromLatin1(kSaveSystemTitle), QString::fromStdString(doc.GetPathName()),
        QString::fromLatin1(kSystemFileFilter), QString::fromLatin1(kSystemFileSuffix));
    // An empty path means the file dialog was cancelled. The document keeps its path and no
    // message is shown.
    if (path.isEmpty()) return false;
    const DocResult saved = doc.OnSaveDocument(path.toStdString());
    if (!saved.ok) {
        m_services.messages.Warning(saved.message, saved.detail);
        m_services.messages.Error(kUnableToSaveNewFileMessage);
        return false;
    }
    // The document moves to the new path only once the write has succeeded, so a failure leaves it
    // tied to its former file. A SaveAfterSend later in the same Continue then goes to the new
    // file.
    doc.SetPathName(path.toStdString(), true);
    WarnAboutLongLines(m_services.messages, doc);
    return true;
}

void CChangesMadeDlg::OnContinue()
{
    COrvoConfigureDoc& doc = m_services.doc;
    ConsoleLink& link = m_services.link;
    // Disabling the dialog takes the focus from the widget that has it, so it is remembered and
    // given back at the end. The QPointer turns null if that widget is deleted in the meantime.
    const QPointer<QWidget> focus = focusWidget();
    // Keeps a second Continue from starting while a nested event loop, such as that of the
    // confirmation window, is running.
    setEnabled(false);
    bool failed = false;

    const bool updateLocal = m_updateLocal->isChecked();
    if (updateLocal) {
        // What was retrieved or edited is offered a place of the user's choosing rather
        // than lost with a file that cannot be written.
        if (!Save()) {
            m_services.messages.Error(kUnableToSaveConfigurationMessage);
            // A save to another file makes up for the failed one. Only when that is cancelled or
            // fails too does the dialog stay open for it.
            if (!SaveElsewhere()) failed = true;
        }
    } else {
        doc.SetModifiedFlag(false);
    }

    if (m_sendToConsole->isChecked()) {
        // A link that is already open is reused. It is closed after the send in either case, so a
        // connection made before the dialog does not survive it.
        bool connected = link.IsConnected() || ConnectBySystem(link, doc, this);
        if (!connected) {
            failed = true;
        } else {
            const auto confirm = [this](const ChangeSet& changes) {
                return ConfirmChanges(
                    changes.differences, [this](QDialog& dialog) { return m_services.RunModal(dialog); }, this);
            };
            // Only the send of changes gets the confirmation callback; a full send goes out
            // without that question. Every result other than kDone counts as not sent.
            const bool sent = (m_changesOnly->isChecked() ? link.SendChangesToOrvo(confirm) : link.SendToOrvo()) ==
                              LinkResult::kDone;
            // Comes before the result is looked at, so the link is dropped after a failed send as
            // well.
            link.Disconnect();
            if (!sent) failed = true;
            // The new last-synchronisation text and the cleared flag belong in the file too;
            // when the file cannot take them, a place of the user's choosing does.
            else if (updateLocal && !SaveAfterSend())
                SaveElsewhere();
        }
    }

    // Has to come before the focus is restored, as a disabled widget cannot take it.
    setEnabled(true);
    if (focus) focus->setFocus();
    if (failed) return;
    // Reached only when nothing failed. The callback is optional, so it is tested before the call.
    if (m_services.postNewDocument) m_services.postNewDocument();
    accept();
}

}  // namespace orvo::ui
