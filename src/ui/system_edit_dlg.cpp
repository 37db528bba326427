/*
 * Runs the window in which one system is edited: it copies the document's identity fields into
 * controls, opens the configuration dialogs and drives the console link, file and report commands.
 * Two tables describe the buttons, and the button vectors are filled in table order, so one index
 * serves layout, signals and table entry alike. Typed identity text reaches the document through
 * CommitIdentity, which Connect, Update Orvo, Send Changes and Finish call before anything else
 * they do. Commands that use the link hold a Busy object, which blocks the dialog while they run
 * and gives the focus back afterwards. Configuration changes go to the document outside this
 * class, which only hears that one was confirmed.
 */
#include "ui/system_edit_dlg.h"

#include "model/identity_checks.h"
#include "model/report.h"
#include "protocol/send_changes.h"
#include "ui/changes_made_dlg.h"
#include "ui/compare_dlg.h"
#include "ui/dialogs/console_setup_dlg.h"
#include "ui/dialogs/date_time_dlg.h"
#include "ui/dialogs/dialog_parts.h"
#include "ui/dialogs/keypad_setup_dlg.h"
#include "ui/dialogs/passwords_dlg.h"
#include "ui/dialogs/price_assignment_dlg.h"
#include "ui/dialogs/product_names_dlg.h"
#include "ui/dialogs/pump_setup_dlg.h"
#include "ui/dialogs/receipt_header_dlg.h"
#include "ui/dialogs/record_text.h"
#include "ui/dialogs/tank_assignment_dlg.h"
#include "ui/document_commands.h"
#include "ui/history_dlg.h"
#include "ui/identity_validation.h"
#include "ui/orvo_configure_view.h"
#include "ui/protocol_trace_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <type_traits>

namespace orvo::ui {

namespace {

// The factory of one configuration dialog; the ones that talk to the console take the link too.
template <class Dialog>
std::unique_ptr<CConfigDialog> MakeConfigDialog(const SystemEditServices& services, QWidget* parent)
{
    // The choice is made at compile time from the dialog's constructor: one that accepts the link
    // gets it, any other is built without it. The branch not taken is never instantiated, so a
    // dialog needs just one of the two constructors. A plain if would fail to compile for both
    // kinds.
    if constexpr (std::is_constructible_v<Dialog, COrvoConfigureDoc&, Messages&, const ConsoleLink&, QWidget*>)
        return std::make_unique<Dialog>(services.doc, services.messages, services.link, parent);
    else
        return std::make_unique<Dialog>(services.doc, services.messages, parent);
}

// One entry of the configuration table. The factory is a plain function pointer, which lets the
// whole table be constexpr.
struct ConfigButton {
    const char* text;
    const char* objectName;
    ConfigDialogFactory make;
    // Enabled only while "Enable Keypad Setup" is ticked.
    bool needsKeypadSetup = false;
};

// In the order of the tab chain: down the first column, then the second, then the third.
constexpr ConfigButton kConfigButtons[] = {
    {"&1. Tank Assignment...", "tankAssignmentButton", MakeConfigDialog<CTankAssignmentDlg>},
    {"&2. Product Names...", "productNamesButton", MakeConfigDialog<CProductNamesDlg>},
    {"&3. Price Assignment...", "priceAssignmentButton", MakeConfigDialog<CPriceAssignmentDlg>},
    {"&4. Pump Setup...", "pumpSetupButton", MakeConfigDialog<CPumpSetupDlg>},
    {"&5. Receipt Header...", "receiptHeaderButton", MakeConfigDialog<CReceiptHeaderDlg>},
    {"&6. Console Setup...", "consoleSetupButton", MakeConfigDialog<CConsoleSetupDlg>},
    {"&7. Keypad Setup...", "keypadSetupButton", MakeConfigDialog<CKeypadSetupDlg>, true},
    {"&8. Password...", "passwordButton", MakeConfigDialog<CPasswordsDlg>},
    {"&9. Date and Time...", "dateTimeButton", MakeConfigDialog<CDateTimeDlg>},
};
// Buttons fill the grid column by column: index 3 (Pump Setup) lands in row 3 % 3 = 0, column 3 /
// 3 = 1, and index 5 (Console Setup) in row 2, column 1. A tenth entry would start a fourth
// column.
constexpr int kConfigRows = 3;

// The button is made without a parent; it gets one when LayOut puts it into the dialog's layout.
QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(QString::fromLatin1(name));
    // The dialog has no default button; Enter presses only the button that has the focus.
    button->setAutoDefault(false);
    return button;
}

// The label's mnemonic works through the buddy: Alt with the letter after & in the text moves the
// focus to the field, so the letter should not clash with those of the buttons.
QLabel* Buddy(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(field);
    return label;
}

}  // namespace

// The whole dialog is disabled while a command runs and enabled again when it ends; the focus
// then returns where it was, or to the field a failed check points at.
class CSystemEditDlg::Busy {
public:
    // The focus widget is noted before the dialog is disabled, because disabling takes the focus
    // away from it. There is one m_refocus for the dialog, so Busy objects must not be nested: the
    // inner one would enable the dialog while the outer command still runs.
    explicit Busy(CSystemEditDlg& dialog) : m_dialog(dialog)
    {
        m_dialog.m_refocus = m_dialog.focusWidget();
        m_dialog.setEnabled(false);
    }
    ~Busy()
    {
        // Enabling comes first, since a disabled widget cannot take the focus. m_refocus may by
        // now name another field than the constructor stored, if FocusField was called in between,
        // and as a QPointer it is null if the widget has been deleted.
        m_dialog.setEnabled(true);
        if (m_dialog.m_refocus) m_dialog.m_refocus->setFocus();
        m_dialog.m_refocus = nullptr;
    }
    // A copy would enable the dialog a second time, possibly in the middle of a later command.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CSystemEditDlg& m_dialog;
};

// The two rows below the configuration buttons, each from left to right; Tab walks them in
// this order.
const CSystemEditDlg::Command CSystemEditDlg::kCommands[] = {
    {"&Connect", "connectButton", CommandRow::kLink, &CSystemEditDlg::OnConnect, &CSystemEditDlg::m_connect},
    {"D&isconnect", "disconnectButton", CommandRow::kLink, &CSystemEditDlg::OnDisconnect,
     &CSystemEditDlg::m_disconnect},
    {"&Finish", "finishButton", CommandRow::kLink, &CSystemEditDlg::OnFinish},
    {"Cancel", "cancelButton", CommandRow::kLink, &CSystemEditDlg::reject},
    {"Save &As...", "saveAsButton", CommandRow::kFile, &CSystemEditDlg::OnSaveAs},
    {"&Update Orvo", "updateOrvoButton", CommandRow::kFile, &CSystemEditDlg::OnUpdateOrvo},
    {"Send Chan&ges...", "sendChangesButton", CommandRow::kFile, &CSystemEditDlg::OnSendChanges},
    {"&View All", "viewAllButton", CommandRow::kFile, &CSystemEditDlg::OnViewAll},
    {"&Print Report...", "printReportButton", CommandRow::kFile, &CSystemEditDlg::OnPrintReport},
    {"Compare with &Orvo...", "compareWithOrvoButton", CommandRow::kFile, &CSystemEditDlg::OnCompare},
    {"&History...", "historyButton", CommandRow::kFile, &CSystemEditDlg::OnHistory},
    {"Protocol T&race...", "protocolTraceButton", CommandRow::kFile, &CSystemEditDlg::OnProtocolTrace},
};

// The four steps depend on their order. LayOut and Wire walk the button vectors that BuildControls
// fills, and Load comes after Wire so that ticking the keypad box already reaches the button
// connected to it.
CSystemEditDlg::CSystemEditDlg(const SystemEditServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("systemEditDialog"));
    BuildControls();
    LayOut();
    Wire();
    Load();
    // Ctrl+P prints the report here as it does from the main window, which this dialog blocks.
    auto* print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &CSystemEditDlg::OnPrintReport);
}

// Creates the controls without a parent and leaves their placing to LayOut, whose layouts make
// them children of the dialog. Each vector gets exactly one button per table entry, in table
// order; skipping an entry here would shift the later buttons onto the wrong command.
void CSystemEditDlg::BuildControls()
{
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("systemNameEdit"));
    m_location = new QPlainTextEdit;
    m_location->setObjectName(QStringLiteral("locationEdit"));
    // Tab would otherwise be typed into the text and the tab chain would end in this field.
    m_location->setTabChangesFocus(true);
    m_location->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Four lines tall and as wide as the dialog: a location is a few short lines.
    const QMargins frame = m_location->contentsMargins();
    // The fixed height is text, document margin above and below, and frame. With a line spacing of
    // 15, a margin of 4 and a frame of 1 on each side it is 60 + 8 + 2 = 70 pixels.
    m_location->setFixedHeight(m_location->fontMetrics().lineSpacing() * 4 +
                               static_cast<int>(2 * m_location->document()->documentMargin()) + frame.top() +
                               frame.bottom());
    m_telephone = new QLineEdit;
    m_telephone->setObjectName(QStringLiteral("telephoneEdit"));
    m_direct = new QCheckBox(QStringLiteral("&Direct Connection"));
    m_direct->setObjectName(QStringLiteral("directConnectionCheck"));
    m_keypadEnabled = new QCheckBox(QStringLiteral("Enable &Keypad Setup"));
    m_keypadEnabled->setObjectName(QStringLiteral("keypadSetupCheck"));
    m_needsSync = new QLabel(QString::fromLatin1(kNeedsSyncText));
    m_needsSync->setObjectName(QStringLiteral("needsSyncLabel"));
    m_needsSync->setAlignment(Qt::AlignCenter);
    // Hidden on every opening, whatever the document says; the first confirmed configuration
    // dialog shows it.
    m_needsSync->setVisible(false);

    for (const ConfigButton& entry : kConfigButtons)
        m_configButtons.push_back(Button(entry.text, entry.objectName));
    for (const Command& command : kCommands) {
        QPushButton* button = Button(command.text, command.objectName);
        // Only Connect and Disconnect name a member here; the other buttons are reached through
        // the vector alone.
        if (command.store != nullptr) this->*command.store = button;
        m_commandButtons.push_back(button);
    }
}

void CSystemEditDlg::LayOut()
{
    auto* identity = new QGridLayout;
    identity->addWidget(Buddy(QStringLiteral("System &name:"), m_name), 0, 0);
    identity->addWidget(m_name, 0, 1);
    identity->addWidget(m_needsSync, 0, 2, Qt::AlignCenter);
    identity->addWidget(Buddy(QStringLiteral("&Location:"), m_location), 1, 0, Qt::AlignRight | Qt::AlignTop);
    identity->addWidget(m_location, 1, 1, 1, 2);
    identity->addWidget(Buddy(QStringLiteral("&Telephone number:"), m_telephone), 2, 0);
    identity->addWidget(m_telephone, 2, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_direct);
    checks->addWidget(m_keypadEnabled);
    identity->addLayout(checks, 2, 2);
    identity->setColumnStretch(1, 1);

    auto* configGrid = new QGridLayout;
    for (std::size_t i = 0; i < m_configButtons.size(); ++i) {
        const int index = static_cast<int>(i);
        configGrid->addWidget(m_configButtons[i], index % kConfigRows, index / kConfigRows);
    }

    auto* linkRow = new QHBoxLayout;
    auto* fileRow = new QHBoxLayout;
    // Both rows keep the table's order. As the table lists the link commands before the file
    // commands, Tab finishes the upper row before it enters the lower one.
    for (std::size_t i = 0; i < m_commandButtons.size(); ++i)
        (kCommands[i].row == CommandRow::kLink ? linkRow : fileRow)->addWidget(m_commandButtons[i]);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(identity);
    layout->addSpacing(8);
    layout->addLayout(configGrid);
    layout->addSpacing(8);
    layout->addLayout(linkRow);
    layout->addLayout(fileRow);
    setMinimumWidth(620);

    // Tab visits the identity fields first, then the configuration buttons, then the commands. A
    // new control has to be added here as well as to the layout.
    std::vector<QWidget*> chain{m_name, m_location, m_telephone, m_direct, m_keypadEnabled};
    chain.insert(chain.end(), m_configButtons.begin(), m_configButtons.end());
    chain.insert(chain.end(), m_commandButtons.begin(), m_commandButtons.end());
    SetTabChain(chain);
}

void CSystemEditDlg::Wire()
{
    for (std::size_t i = 0; i < m_configButtons.size(); ++i) {
        QPushButton* button = m_configButtons[i];
        // The reference is to an element of a table with static storage, so the lambda can go on
        // using it after the loop has ended.
        const ConfigButton& entry = kConfigButtons[i];
        connect(button, &QPushButton::clicked, this, [this, &entry] { OpenConfigDialog(entry.make); });
        // The box switches the button directly on each change; the starting state is set by Load.
        if (entry.needsKeypadSetup)
            connect(m_keypadEnabled, &QCheckBox::toggled, button, &QPushButton::setEnabled);
    }
    for (std::size_t i = 0; i < m_commandButtons.size(); ++i)
        connect(m_commandButtons[i], &QPushButton::clicked, this, kCommands[i].run);
}

// Fills the controls from the document without changing it. The identity fields are read here
// once, so later changes to them in the document would not show until the dialog is opened again.
void CSystemEditDlg::Load()
{
    const COrvoConfigureDoc& doc = m_services.doc;
    setWindowTitle(QString::fromStdString(doc.GetTitle()));
    m_name->setText(FromRecord(doc.m_strSystemName));
    QString location = FromRecord(doc.m_strLocation);
    // The editor works with a bare line feed between lines, while the record uses CR LF.
    // CheckedIdentity turns it back, so "A\r\nB" appears as two lines and returns as "A\r\nB",
    // equal to the stored value and thus no modification.
    location.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_location->setPlainText(location);
    m_telephone->setText(FromRecord(doc.m_strTelephone));
    m_direct->setChecked(doc.m_bDirectConnection != 0);
    m_keypadEnabled->setChecked(doc.m_bKeypadSetup != 0);

    // The state is set outright because toggled is emitted only on a change: a new check box is
    // unticked, so a document with keypad setup off sends no signal and the button would stay
    // enabled.
    for (std::size_t i = 0; i < m_configButtons.size(); ++i) {
        if (kConfigButtons[i].needsKeypadSetup) m_configButtons[i]->setEnabled(m_keypadEnabled->isChecked());
    }
    UpdateLinkButtons();
    m_name->setFocus();
}

void CSystemEditDlg::OnProtocolTrace() { ProtocolTraceWindow::ShowShared(this); }

// Works in two passes and writes nothing to the document. First all three texts are converted to
// record bytes, and one that cannot be converted stops the method with the focus on its own field.
// Then the trimmed texts are checked in the order name, location, telephone; the || stops at the
// first failure, so the user gets one message and not three.
std::optional<CSystemEditDlg::Identity> CSystemEditDlg::CheckedIdentity(bool moveFocus)
{
    Messages& messages = m_services.messages;
    // The location is kept with CR LF between its lines.
    QString locationText = m_location->toPlainText();
    locationText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::pair<QWidget*, QString> fields[] = {
        {m_name, m_name->text()}, {m_location, locationText}, {m_telephone, m_telephone->text()}};
    std::array<std::string, 3> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::optional<std::string> bytes = ToRecord(fields[i].second);
        if (!bytes) {
            messages.Error(kNotWindows1252Message);
            if (moveFocus) FocusField(fields[i].first);
            return std::nullopt;
        }
        // Only the front is trimmed: "  Main St " becomes "Main St ". The checks and the document
        // both get this trimmed form.
        texts[i] = std::string(TrimLeadingWhiteSpace(*bytes));
    }
    if (ValidateSystemName(messages, texts[0]) != 0 || LocationProblem(messages, texts[1]) != 0 ||
        TelephoneProblem(messages, texts[2]) != 0) {
        if (moveFocus) FocusField(m_name);
        return std::nullopt;
    }
    return Identity{texts[0], texts[1], texts[2]};
}

// Sets the focus twice over on purpose. Under a Busy the dialog is still disabled, and it is
// m_refocus that brings the focus here when the command ends; without one, the direct call does
// it.
void CSystemEditDlg::FocusField(QWidget* field)
{
    m_refocus = field;
    field->setFocus();
}

// All or nothing: the fields are stored only after every check has passed, so a failure leaves the
// document as it was.
int CSystemEditDlg::CommitIdentity()
{
    const std::optional<Identity> identity = CheckedIdentity(true);
    if (!identity) return 1;
    COrvoConfigureDoc& doc = m_services.doc;
    // The modified flag is raised only for a value that differs. Pressing Connect on an unedited
    // system therefore does not make Cancel ask about discarded changes.
    const auto store = [&doc](auto& field, const auto& value) {
        if (field == value) return;
        field = value;
        doc.SetModifiedFlag(true);
    };
    store(doc.m_strSystemName, identity->name);
    store(doc.m_strLocation, identity->location);
    store(doc.m_strTelephone, identity->telephone);
    store(doc.m_bDirectConnection, m_direct->isChecked() ? 1 : 0);
    store(doc.m_bKeypadSetup, m_keypadEnabled->isChecked() ? 1 : 0);
    return 0;
}

void CSystemEditDlg::OpenConfigDialog(ConfigDialogFactory make)
{
    std::unique_ptr<CConfigDialog> dialog = make(m_services, this);
    // The connection is made before the dialog runs, so a commit made while it is still open shows
    // the label at once. The dialog is destroyed when this method returns.
    connect(dialog.get(), &CConfigDialog::configurationCommitted, this, &CSystemEditDlg::ShowNeedsSync);
    m_services.RunModal(*dialog);
}

void CSystemEditDlg::ShowNeedsSync() { m_needsSync->setVisible(true); }

void CSystemEditDlg::UpdateLinkButtons()
{
    const bool connected = m_services.link.IsConnected();
    m_connect->setEnabled(!connected);
    m_disconnect->setEnabled(connected);
}

// A failed connection leaves both buttons as they were. Nothing is returned, so callers that go on
// to use the link ask IsConnected() afterwards.
void CSystemEditDlg::ConnectAndUpdateButtons()
{
    if (!ConnectBySystem(m_services.link, m_services.doc, this)) return;
    m_connect->setEnabled(false);
    m_disconnect->setEnabled(true);
}

void CSystemEditDlg::OnConnect()
{
    // Busy is declared ahead of the check so that the early return, too, enables the dialog and
    // moves the focus to the field at fault.
    Busy busy(*this);
    if (CommitIdentity() != 0) return;
    ConnectAndUpdateButtons();
}

void CSystemEditDlg::OnDisconnect()
{
    {
        Busy busy(*this);
        m_services.link.Disconnect();
    }
    // A child disabled by its own call stays disabled when the dialog is enabled, so these two
    // calls and Busy do not undo each other.
    m_disconnect->setEnabled(false);
    m_connect->setEnabled(true);
}

// Sends the document, not the controls, which is why the identity is committed first. An open
// connection is used as it is; a new one is made only when there is none.
void CSystemEditDlg::OnUpdateOrvo()
{
    Busy busy(*this);
    if (CommitIdentity() != 0) return;
    if (!m_services.link.IsConnected()) ConnectAndUpdateButtons();
    // The update reports its own outcome; the connection stays open and nothing is saved.
    if (m_services.link.IsConnected()) m_services.link.SendToOrvo();
}

void CSystemEditDlg::OnSaveAs()
{
    if (!CheckedIdentity(false)) return;
    COrvoConfigureDoc& doc = m_services.doc;
    const QString path = m_services.fileDialogs.SaveFileName(
        this, QString::fromLatin1(kSaveSystemTitle), QString::fromStdString(doc.GetPathName()),
        QString::fromLatin1(kSystemFileFilter), QString::fromLatin1(kSystemFileSuffix));
    // An empty path means that no file was chosen; the document has not been touched up to here.
    if (path.isEmpty()) return;

    // The new path must be in the document before the save, which takes its target from
    // GetPathName().
    doc.SetPathName(path.toStdString(), true);
    doc.MarkNeedsSync();
    const DocResult saved = doc.OnSaveDocument(doc.GetPathName());
    if (!saved.ok) {
        // Two messages follow a failed save: the document's own reason with its detail, then the
        // general one.
        m_services.messages.Warning(saved.message, saved.detail);
        m_services.messages.Error(kUnableToSaveNewFileMessage);
        return;
    }
    WarnAboutLongLines(m_services.messages, doc);
    setWindowTitle(QString::fromStdString(doc.GetTitle()));
}

// Writes the report to disk and then shows that file. Its source is the document, so identity text
// typed since the last commit is not in it.
void CSystemEditDlg::OnViewAll()
{
    const COrvoConfigureDoc& doc = m_services.doc;
    // Without a file there is no folder to put the report beside.
    if (doc.GetPathName().empty()) return;
    if (doc.WriteReport() != 0) return;
    // A viewer that cannot start shows nothing.
    m_services.viewer.Show(QString::fromStdString(doc.ReportPath()));
}

void CSystemEditDlg::OnPrintReport()
{
    // The report of the system as the document holds it, as View All writes it.
    const COrvoConfigureDoc& doc = m_services.doc;
    m_printer.Print(this, ReportText(doc), QString::fromStdString(doc.GetTitle()));
}

void CSystemEditDlg::OnCompare()
{
    // Declared outside the block because the compare window needs the list after Busy has ended.
    // By then the dialog is enabled and has its focus back.
    std::vector<FieldDifference> differences;
    {
        Busy busy(*this);
        if (!m_services.link.IsConnected()) ConnectAndUpdateButtons();
        // A failed read has shown its own message.
        if (!m_services.link.IsConnected() || m_services.link.CompareWithOrvo(differences) != LinkResult::kDone)
            return;
    }
    CCompareDlg dialog(differences, this);
    m_services.RunModal(dialog);
}

// The identity goes into the document first, so a changed name or telephone number takes part in
// the comparison. The dialog stays blocked through the confirmation, which SendChangesToOrvo asks
// for by calling the lambda with the differences it found; the lambda's result carries the user's
// answer back.
void CSystemEditDlg::OnSendChanges()
{
    Busy busy(*this);
    if (CommitIdentity() != 0) return;
    if (!m_services.link.IsConnected()) ConnectAndUpdateButtons();
    if (!m_services.link.IsConnected()) return;
    // The differences in the compare table; only "Send N Changes" lets them go.
    m_services.link.SendChangesToOrvo([this](const ChangeSet& changes) {
        return ConfirmChanges(
            changes.differences, [this](QDialog& dialog) { return m_services.RunModal(dialog); }, this);
    });
}

void CSystemEditDlg::OnHistory()
{
    COrvoConfigureDoc& doc = m_services.doc;
    CHistoryDlg dialog(doc, doc.GetPathName(), m_services.messages, this);
    m_services.RunModal(dialog);
    if (!dialog.Loaded()) return;
    // An entry equal to the working configuration changes nothing: the document is not marked as
    // modified and the label stays as it is. A requested send still goes ahead in that case.
    if (!DiffConfigs(doc.m_config, dialog.Loaded()->m_config).empty()) {
        // The configuration only: the identity stays as it stands in this dialog.
        doc.m_config = dialog.Loaded()->m_config;
        doc.SetModifiedFlag(true);
        doc.MarkNeedsSync();
        ShowNeedsSync();
    }
    // Send This Version...: the console gets what differs from the entry.
    if (dialog.SendRequested()) {
        // Called with no Busy active, as OnSendChanges makes its own. The send can end early, for
        // example on a failed identity check or without a connection, so the label is afterwards
        // set from the document and not from an assumed success.
        OnSendChanges();
        m_needsSync->setVisible(doc.NeedsSync());
    }
}

// Closes the dialog only when the changes window is accepted. It ends through done() and not
// reject(), so the question about discarding changes is not asked.
void CSystemEditDlg::OnFinish()
{
    {
        Busy busy(*this);
        if (CommitIdentity() != 0) return;
        CChangesMadeDlg changes(m_services, this);
        if (m_services.RunModal(changes) == QDialog::Accepted) {
            m_services.link.Disconnect();
            setEnabled(true);
            done(kFinishResult);
            return;
        }
    }
    // Reached when the changes window was not accepted. That window was given the link as part of
    // the services, so the buttons are set again from the link's real state.
    UpdateLinkButtons();
}

// An unmodified document is not asked about, because && skips the question. Answering No returns
// from inside the block, which enables the dialog again and leaves document and connection alone.
void CSystemEditDlg::reject()
{
    {
        Busy busy(*this);
        COrvoConfigureDoc& doc = m_services.doc;
        // Enter keeps the work: No is the default.
        if (doc.IsModified() && !m_services.messages.AskYesNo(kDiscardChangesQuestion, MessageAnswer::kNo)) return;
        doc.SetModifiedFlag(false);
        // The callback is optional, and calling an empty std::function would throw.
        if (m_services.postNewDocument) m_services.postNewDocument();
        m_services.link.Disconnect();
    }
    QDialog::reject();
}

// Takes Enter away from QDialog, which would look for a default button. Since the buttons have
// auto-default off, they do not react to Enter themselves and are clicked here. In the location
// field Enter still starts a new line, because the editor uses the key before the dialog sees it.
// Other keys, Escape among them, keep QDialog's handling.
void CSystemEditDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A push button with the focus is pressed; elsewhere Enter does nothing.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The returned function holds references to all five arguments, so they must outlive it. The
// services are put together anew on each call, which picks up the view's document at that moment,
// and each call builds a fresh dialog.
std::function<void()> MakeSystemEditor(COrvoConfigureView& view, ConsoleLink& link, Messages& messages,
                                       FileDialogs& fileDialogs, TextViewer& viewer)
{
    return [&view, &link, &messages, &fileDialogs, &viewer] {
        const SystemEditServices services{view.Doc(),
                                          messages,
                                          fileDialogs,
                                          link,
                                          viewer,
                                          [&view] { view.PostNewDocument(); },
                                          [&view](QDialog& dialog) { return view.RunModal(dialog); },
                                          view.Scope()};
        // Over the window it was opened from (the station list): a window-modal dialog over the
        // main window that the list blocks would be stacked and activated as part of that one.
        QWidget* owner = QApplication::activeModalWidget();
        CSystemEditDlg dialog(services, owner != nullptr ? owner : view.window());
        view.RunModal(dialog);
    };
}

}  // namespace orvo::ui
