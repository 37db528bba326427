#include "ui/system_edit_dlg.h"

#include "model/identity_checks.h"
#include "model/report.h"
#include "ui/changes_made_dlg.h"
#include "ui/compare_dlg.h"
#include "ui/dialogs/console_setup_dlg.h"
#include "ui/dialogs/date_time_dlg.h"
#include "ui/dialogs/keypad_setup_dlg.h"
#include "ui/dialogs/passwords_dlg.h"
#include "ui/dialogs/price_assignment_dlg.h"
#include "ui/dialogs/product_names_dlg.h"
#include "ui/dialogs/pump_setup_dlg.h"
#include "ui/dialogs/receipt_header_dlg.h"
#include "ui/protocol_trace_window.h"
#include "ui/dialogs/record_text.h"
#include "ui/dialogs/tank_assignment_dlg.h"
#include "ui/document_commands.h"
#include "ui/history_dlg.h"
#include "ui/identity_validation.h"
#include "ui/orvo_configure_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace orvo::ui {

namespace {

struct ConfigButton {
    const char* text;
    const char* objectName;
};

// In the order of the tab chain: down the first column, then the second, then the third.
constexpr std::array<ConfigButton, CSystemEditDlg::kConfigButtonCount> kConfigButtons{{
    {"&1. Tank Assignment...", "tankAssignmentButton"},
    {"&2. Product Names...", "productNamesButton"},
    {"&3. Price Assignment...", "priceAssignmentButton"},
    {"&4. Pump Setup...", "pumpSetupButton"},
    {"&5. Receipt Header...", "receiptHeaderButton"},
    {"&6. Console Setup...", "consoleSetupButton"},
    {"&7. Keypad Setup...", "keypadSetupButton"},
    {"&8. Password...", "passwordButton"},
    {"&9. Date and Time...", "dateTimeButton"},
}};
constexpr int kKeypadButton = 6;

QPushButton* Button(const char* text, const char* name)
{
    auto* button = new QPushButton(QString::fromUtf8(text));
    button->setObjectName(QString::fromLatin1(name));
    // The dialog has no default button; Enter presses only the button that has the focus.
    button->setAutoDefault(false);
    return button;
}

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
    explicit Busy(CSystemEditDlg& dialog) : m_dialog(dialog)
    {
        m_dialog.m_refocus = m_dialog.focusWidget();
        m_dialog.setEnabled(false);
    }
    ~Busy()
    {
        m_dialog.setEnabled(true);
        if (m_dialog.m_refocus) m_dialog.m_refocus->setFocus();
        m_dialog.m_refocus = nullptr;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CSystemEditDlg& m_dialog;
};

CSystemEditDlg::CSystemEditDlg(const SystemEditServices& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("systemEditDialog"));
    const COrvoConfigureDoc& doc = m_services.doc;
    setWindowTitle(QString::fromStdString(doc.GetTitle()));

    m_name = new QLineEdit(FromRecord(doc.m_strSystemName));
    m_name->setObjectName(QStringLiteral("systemNameEdit"));
    QString location = FromRecord(doc.m_strLocation);
    location.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_location = new QPlainTextEdit(location);
    m_location->setObjectName(QStringLiteral("locationEdit"));
    m_location->setTabChangesFocus(true);
    m_location->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Four lines tall and as wide as the dialog: a location is a few short lines.
    const QMargins frame = m_location->contentsMargins();
    m_location->setFixedHeight(m_location->fontMetrics().lineSpacing() * 4
                               + static_cast<int>(2 * m_location->document()->documentMargin())
                               + frame.top() + frame.bottom());
    m_telephone = new QLineEdit(FromRecord(doc.m_strTelephone));
    m_telephone->setObjectName(QStringLiteral("telephoneEdit"));
    m_direct = new QCheckBox(QStringLiteral("&Direct Connection"));
    m_direct->setObjectName(QStringLiteral("directConnectionCheck"));
    m_direct->setChecked(doc.m_bDirectConnection != 0);
    m_keypadEnabled = new QCheckBox(QStringLiteral("Enable &Keypad Setup"));
    m_keypadEnabled->setObjectName(QStringLiteral("keypadSetupCheck"));
    m_keypadEnabled->setChecked(doc.m_bKeypadSetup != 0);
    m_needsSync = new QLabel(QString::fromLatin1(kNeedsSyncText));
    m_needsSync->setObjectName(QStringLiteral("needsSyncLabel"));
    m_needsSync->setAlignment(Qt::AlignCenter);
    // Hidden on every opening, whatever the document says; the first confirmed configuration
    // dialog shows it.
    m_needsSync->setVisible(false);

    auto* identity = new QGridLayout;
    identity->addWidget(Buddy(QStringLiteral("System &name:"), m_name), 0, 0);
    identity->addWidget(m_name, 0, 1);
    identity->addWidget(m_needsSync, 0, 2, Qt::AlignCenter);
    identity->addWidget(Buddy(QStringLiteral("&Location:"), m_location), 1, 0,
                        Qt::AlignRight | Qt::AlignTop);
    identity->addWidget(m_location, 1, 1, 1, 2);
    identity->addWidget(Buddy(QStringLiteral("&Telephone number:"), m_telephone), 2, 0);
    identity->addWidget(m_telephone, 2, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_direct);
    checks->addWidget(m_keypadEnabled);
    identity->addLayout(checks, 2, 2);
    identity->setColumnStretch(1, 1);

    auto* configGrid = new QGridLayout;
    for (int i = 0; i < kConfigButtonCount; ++i) {
        const ConfigButton& entry = kConfigButtons[static_cast<std::size_t>(i)];
        QPushButton* button = Button(entry.text, entry.objectName);
        m_configButtons[static_cast<std::size_t>(i)] = button;
        configGrid->addWidget(button, i % 3, i / 3);
        connect(button, &QPushButton::clicked, this, [this, i] { OpenConfigDialog(i); });
    }

    m_connect = Button("&Connect", "connectButton");
    m_disconnect = Button("D&isconnect", "disconnectButton");
    QPushButton* finish = Button("&Finish", "finishButton");
    QPushButton* cancel = Button("Cancel", "cancelButton");
    QPushButton* saveAs = Button("Save &As...", "saveAsButton");
    QPushButton* update = Button("&Update Orvo", "updateOrvoButton");
    QPushButton* viewAll = Button("&View All", "viewAllButton");
    QPushButton* print = Button("&Print Report...", "printReportButton");
    QPushButton* compare = Button("Compare with &Orvo...", "compareWithOrvoButton");
    QPushButton* history = Button("&History...", "historyButton");
    QPushButton* trace = Button("Protocol T&race...", "protocolTraceButton");

    auto* linkRow = new QHBoxLayout;
    for (QPushButton* button : {m_connect, m_disconnect, finish, cancel})
        linkRow->addWidget(button);
    auto* fileRow = new QHBoxLayout;
    for (QPushButton* button : {saveAs, update, viewAll, print, compare, history, trace})
        fileRow->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(identity);
    layout->addSpacing(8);
    layout->addLayout(configGrid);
    layout->addSpacing(8);
    layout->addLayout(linkRow);
    layout->addLayout(fileRow);
    setMinimumWidth(620);

    QWidget* chain[] = {m_name, m_location, m_telephone, m_direct, m_keypadEnabled,
                        m_configButtons[0], m_configButtons[1], m_configButtons[2],
                        m_configButtons[3], m_configButtons[4], m_configButtons[5],
                        m_configButtons[6], m_configButtons[7], m_configButtons[8],
                        m_connect, m_disconnect, finish, cancel, saveAs, update, viewAll,
                        compare, history, trace};
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

    connect(m_keypadEnabled, &QCheckBox::toggled,
            m_configButtons[kKeypadButton], &QPushButton::setEnabled);
    connect(m_connect, &QPushButton::clicked, this, &CSystemEditDlg::OnConnect);
    connect(m_disconnect, &QPushButton::clicked, this, &CSystemEditDlg::OnDisconnect);
    connect(finish, &QPushButton::clicked, this, &CSystemEditDlg::OnFinish);
    connect(cancel, &QPushButton::clicked, this, &CSystemEditDlg::reject);
    connect(saveAs, &QPushButton::clicked, this, &CSystemEditDlg::OnSaveAs);
    connect(update, &QPushButton::clicked, this, &CSystemEditDlg::OnUpdateOrvo);
    connect(viewAll, &QPushButton::clicked, this, &CSystemEditDlg::OnViewAll);
    connect(print, &QPushButton::clicked, this, &CSystemEditDlg::OnPrintReport);
    connect(compare, &QPushButton::clicked, this, &CSystemEditDlg::OnCompare);
    connect(history, &QPushButton::clicked, this, &CSystemEditDlg::OnHistory);
    connect(trace, &QPushButton::clicked, this, [this] { ProtocolTraceWindow::ShowShared(this); });

    m_configButtons[kKeypadButton]->setEnabled(m_keypadEnabled->isChecked());
    UpdateLinkButtons();
    m_name->setFocus();
}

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
        texts[i] = std::string(TrimLeadingWhiteSpace(*bytes));
    }
    if (ValidateSystemName(messages, texts[0]) != 0 || ValidateLocation(messages, texts[1]) != 0
        || ValidateTelephone(messages, texts[2]) != 0) {
        if (moveFocus) FocusField(m_name);
        return std::nullopt;
    }
    return Identity{texts[0], texts[1], texts[2]};
}

void CSystemEditDlg::FocusField(QWidget* field)
{
    m_refocus = field;
    field->setFocus();
}

int CSystemEditDlg::CommitIdentity()
{
    const std::optional<Identity> identity = CheckedIdentity(true);
    if (!identity) return 1;
    COrvoConfigureDoc& doc = m_services.doc;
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

void CSystemEditDlg::OpenConfigDialog(int index)
{
    COrvoConfigureDoc& doc = m_services.doc;
    Messages& messages = m_services.messages;
    const ConsoleLink& link = m_services.link;
    std::unique_ptr<CConfigDialog> dialog;
    switch (index) {
    case 0: dialog = std::make_unique<CTankAssignmentDlg>(doc, messages, this); break;
    case 1: dialog = std::make_unique<CProductNamesDlg>(doc, messages, this); break;
    case 2: dialog = std::make_unique<CPriceAssignmentDlg>(doc, messages, this); break;
    case 3: dialog = std::make_unique<CPumpSetupDlg>(doc, messages, this); break;
    case 4: dialog = std::make_unique<CReceiptHeaderDlg>(doc, messages, this); break;
    case 5: dialog = std::make_unique<CConsoleSetupDlg>(doc, messages, this); break;
    case 6: dialog = std::make_unique<CKeypadSetupDlg>(doc, messages, this); break;
    case 7: dialog = std::make_unique<CPasswordsDlg>(doc, messages, link, this); break;
    case 8: dialog = std::make_unique<CDateTimeDlg>(doc, messages, link, this); break;
    default: return;
    }
    connect(dialog.get(), &CConfigDialog::configurationCommitted, this,
            &CSystemEditDlg::ShowNeedsSync);
    m_services.RunModal(*dialog);
}

void CSystemEditDlg::ShowNeedsSync() { m_needsSync->setVisible(true); }

void CSystemEditDlg::UpdateLinkButtons()
{
    const bool connected = m_services.link.IsConnected();
    m_connect->setEnabled(!connected);
    m_disconnect->setEnabled(connected);
}

void CSystemEditDlg::ConnectAndUpdateButtons()
{
    if (!ConnectBySystem(m_services.link, m_services.doc, this)) return;
    m_connect->setEnabled(false);
    m_disconnect->setEnabled(true);
}

void CSystemEditDlg::OnConnect()
{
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
    m_disconnect->setEnabled(false);
    m_connect->setEnabled(true);
}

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
    if (path.isEmpty()) return;

    doc.SetPathName(path.toStdString(), true);
    doc.m_bNeedsSync = 1;
    const DocResult saved = doc.OnSaveDocument(doc.GetPathName());
    if (!saved.ok) {
        m_services.messages.Warning(saved.message, saved.detail);
        m_services.messages.Error(kUnableToSaveNewFileMessage);
        return;
    }
    setWindowTitle(QString::fromStdString(doc.GetTitle()));
}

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
    std::vector<FieldDifference> differences;
    {
        Busy busy(*this);
        if (!m_services.link.IsConnected()) ConnectAndUpdateButtons();
        // A failed read has shown its own message.
        if (!m_services.link.IsConnected() || m_services.link.CompareWithOrvo(differences) != 0) return;
    }
    CCompareDlg dialog(differences, this);
    m_services.RunModal(dialog);
}

void CSystemEditDlg::OnHistory()
{
    COrvoConfigureDoc& doc = m_services.doc;
    CHistoryDlg dialog(doc, doc.GetPathName(), m_services.messages, this);
    m_services.RunModal(dialog);
    if (!dialog.Loaded() || DiffConfigs(doc.m_config, dialog.Loaded()->m_config).empty()) return;
    // The configuration only: the identity stays as it stands in this dialog.
    doc.m_config = dialog.Loaded()->m_config;
    doc.SetModifiedFlag(true);
    doc.m_bNeedsSync = 1;
    ShowNeedsSync();
}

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
    UpdateLinkButtons();
}

void CSystemEditDlg::reject()
{
    {
        Busy busy(*this);
        COrvoConfigureDoc& doc = m_services.doc;
        // Enter keeps the work: No is the default.
        if (doc.IsModified()
            && !m_services.messages.AskYesNo(kDiscardChangesQuestion, MessageAnswer::kNo))
            return;
        doc.SetModifiedFlag(false);
        if (m_services.postNewDocument) m_services.postNewDocument();
        m_services.link.Disconnect();
    }
    QDialog::reject();
}

void CSystemEditDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A push button with the focus is pressed; elsewhere Enter does nothing.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::function<void()> MakeSystemEditor(COrvoConfigureView& view, ConsoleLink& link,
                                       Messages& messages, FileDialogs& fileDialogs,
                                       TextViewer& viewer)
{
    return [&view, &link, &messages, &fileDialogs, &viewer] {
        const SystemEditServices services{view.Doc(),
                                          messages,
                                          fileDialogs,
                                          link,
                                          viewer,
                                          [&view] { view.PostNewDocument(); },
                                          [&view](QDialog& dialog) { return view.RunModal(dialog); }};
        CSystemEditDlg dialog(services, view.window());
        view.RunModal(dialog);
    };
}

}  // namespace orvo::ui
