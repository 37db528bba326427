/*
 * Edits the general console settings held in the configuration record. The constructor builds the
 * controls, lays them out and loads the record, in that order, since each step uses what the one
 * before it made. OnOk() checks the maximum preset first, the only field that can be refused, and
 * then stores the other values and commits. A refusal therefore leaves the record's other fields
 * as they were.
 */
#include "ui/dialogs/console_setup_dlg.h"

#include "ui/dialogs/console_domain_box.h"
#include "ui/dialogs/dialog_parts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdint>

namespace orvo::ui {

namespace {

// The audio boxes spell the modes with a capital B, unlike the report texts of the domain.
constexpr DomainEntry kAudioItems[] = {
    {static_cast<int>(AudioMode::kRepeatBeep), "Repeat Beep"},
    {static_cast<int>(AudioMode::kSingleBeep), "Single Beep"},
    {static_cast<int>(AudioMode::kOff), "Off"},
};

constexpr int kConsoleTypeEight = 8;
constexpr int kConsoleTypeSixteen = 16;
// The largest value 16 bits can hold without a sign.
constexpr std::int64_t kHighestPreset = 65535;

// The preset text read the way C's atoi reads it: leading blanks skipped, an optional sign,
// digits up to the first non-digit; no digits gives 0.
std::int64_t LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    // The field's validator admits only blanks and digits, so a sign cannot be typed; it can only
    // come from text set by code.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    // Once the value exceeds 65535 further digits are read but not added, so a long text cannot
    // overflow. "1234567" stops at 123456, which is still out of range and gets refused.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The field holds five digits; longer texts only need to stay out of range.
        if (value <= kHighestPreset) value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

QCheckBox* MakeCheck(QWidget* parent, const char* caption, const char* name)
{
    auto* check = new QCheckBox(QString::fromLatin1(caption), parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

// Takes two grid columns, the label in the given one and the field in the next, so the callers
// pass 0 and 2 for the left and right pairs.
void AddLabelled(QGridLayout* grid, int row, int column, const char* caption, QWidget* field)
{
    auto* label = new QLabel(QString::fromLatin1(caption), field->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
}

// Gives exactly 1 or 0, the form in which OnOk() stores the check boxes.
std::uint8_t Flag(const QCheckBox* check) { return check->isChecked() ? 1 : 0; }

}  // namespace

CConsoleSetupDlg::CConsoleSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    // Nothing to wire beyond OK and Cancel, which MakeOkCancel connects.
    BuildControls();
    LayOut();
    Load();
}

void CConsoleSetupDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Console Setup"));
    setObjectName(QStringLiteral("consoleSetupDialog"));

    m_consoleType = new ConsoleDomainBox(ConsoleTypeTable(), this);
    m_consoleType->setObjectName(QStringLiteral("consoleTypeCombo"));
    m_pumpMaker = new ConsoleDomainBox(PumpMakerTable(), this);
    m_pumpMaker->setObjectName(QStringLiteral("pumpMakerCombo"));
    // Learned from the console at log-in; shown for information only.
    m_pumpMaker->setEnabled(false);
    m_maxPreset = new QLineEdit(this);
    m_maxPreset->setObjectName(QStringLiteral("maxPresetEdit"));
    // The limit also applies to text set by code, so the padded text from Load() has to fit in it.
    m_maxPreset->setMaxLength(kMaxPresetDigits);
    // Digits only; the blanks in front come from the right-aligned display of the value.
    m_maxPreset->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^ *[0-9]*$")), m_maxPreset));
    m_audioCollect = new ConsoleDomainBox(kAudioItems, this);
    m_audioCollect->setObjectName(QStringLiteral("audioCollectCombo"));
    m_audioCall = new ConsoleDomainBox(kAudioItems, this);
    m_audioCall->setObjectName(QStringLiteral("audioCallCombo"));
    m_cardReaderBaud = new ConsoleDomainBox(CardReaderBaudTable(), this);
    m_cardReaderBaud->setObjectName(QStringLiteral("cardReaderBaudCombo"));

    m_autoPrint = MakeCheck(this, "Enable auto &print", "autoPrintCheck");
    m_prepayOnly = MakeCheck(this, "Enable prepa&y only", "prepayOnlyCheck");
    m_forcePaymentSelection = MakeCheck(this, "&Force payment selection", "forcePaymentSelectionCheck");
    m_debitSales = MakeCheck(this, "Enable de&bit sales", "debitSalesCheck");
    m_stackedSales = MakeCheck(this, "Enable s&tacked sales", "stackedSalesCheck");
    m_discount = MakeCheck(this, "Enable disco&unt", "discountCheck");
    m_autoAuthorize = MakeCheck(this, "Auto aut&horize", "autoAuthorizeCheck");
    m_useKestrelPrinter = MakeCheck(this, "Use &Kestrel printer", "useKestrelPrinterCheck");
}

void CConsoleSetupDlg::LayOut()
{
    auto* fields = new QGridLayout;
    AddLabelled(fields, 0, 0, "&Console type:", m_consoleType);
    AddLabelled(fields, 1, 0, "Pump &manufacturer:", m_pumpMaker);
    AddLabelled(fields, 2, 0, "Ma&ximum preset:", m_maxPreset);
    AddLabelled(fields, 0, 2, "Audio c&ollect:", m_audioCollect);
    AddLabelled(fields, 1, 2, "&Audio call:", m_audioCall);
    AddLabelled(fields, 2, 2, "Car&d reader baud rate:", m_cardReaderBaud);
    fields->setHorizontalSpacing(12);

    auto* checks = new QGridLayout;
    QCheckBox* const leftColumn[] = {m_autoPrint, m_prepayOnly, m_forcePaymentSelection, m_debitSales};
    QCheckBox* const rightColumn[] = {m_stackedSales, m_discount, m_autoAuthorize, m_useKestrelPrinter};
    // Both arrays must have four entries; a new check box needs a place here and in the tab chain
    // below.
    for (int row = 0; row < 4; ++row) {
        checks->addWidget(leftColumn[row], row, 0);
        checks->addWidget(rightColumn[row], row, 1);
    }

    auto* body = new QVBoxLayout;
    body->addLayout(fields);
    body->addSpacing(8);
    body->addLayout(checks);
    body->addStretch();

    // Must run before SetTabChain(), which takes the two buttons this call creates.
    QBoxLayout* buttons = MakeOkCancel(Qt::Vertical, [this] { OnOk(); });
    buttons->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(body);
    top->addLayout(buttons);

    // The order goes down the left fields, then the right ones, then the check boxes column by
    // column. The disabled pump maker is listed too, but Qt passes over disabled widgets.
    SetTabChain({m_consoleType, m_pumpMaker, m_maxPreset, m_audioCollect, m_audioCall, m_cardReaderBaud,
                 m_autoPrint, m_prepayOnly, m_forcePaymentSelection, m_debitSales, m_stackedSales, m_discount,
                 m_autoAuthorize, m_useKestrelPrinter, OkButton(), CancelButton()});
}

void CConsoleSetupDlg::Load()
{
    const ConsoleConfig& config = Config();
    // A stored type other than 8 is treated as 16, so a record holding 12 shows 16 and has 16
    // stored on OK. The boxes below show no selection for an unknown value instead.
    m_consoleType->SetValue(config.consoleType == kConsoleTypeEight ? kConsoleTypeEight : kConsoleTypeSixteen);
    // A disabled box still holds its selection, so OnOk() reads the same value back and the pump
    // maker passes through unchanged.
    m_pumpMaker->SetValue(config.pumpMaker);
    m_audioCollect->SetValue(config.audioCollect);
    m_audioCall->SetValue(config.audioCall);
    m_cardReaderBaud->SetValue(config.cardReaderBaud);

    // Any nonzero flag shows as checked; a stored 2 is therefore normalised to 1 on OK.
    m_autoPrint->setChecked(config.autoPrint != 0);
    m_prepayOnly->setChecked(config.prepayOnly != 0);
    m_forcePaymentSelection->setChecked(config.forcePaymentSelection != 0);
    m_debitSales->setChecked(config.debitSales != 0);
    m_stackedSales->setChecked(config.stackedSales != 0);
    m_discount->setChecked(config.discount != 0);
    m_autoAuthorize->setChecked(config.autoAuthorize != 0);
    m_useKestrelPrinter->setChecked(config.useKestrelPrinter != 0);

    // Pads to five characters with blanks in front, so 250 is shown as two blanks and "250". The
    // validator and LeadingInteger() both accept those blanks.
    m_maxPreset->setText(QString::asprintf("%5d", config.maxPreset));
}

void CConsoleSetupDlg::OnOk()
{
    ConsoleConfig& config = Config();

    // The record keeps 16 bits; a larger value is refused rather than cut to its low bits.
    const std::int64_t preset = LeadingInteger(m_maxPreset->text());
    // Checked before the setter is called, so SetMaxPreset() receives only 0 to 65535.
    if (preset < 0 || preset > kHighestPreset) {
        Refuse(m_maxPreset, kPresetRangeMessage);
        return;
    }
    // An empty or blank field reads as 0 and is passed on like a typed 0; the setter decides, and
    // a nonzero result means it refused the value.
    if (config.SetMaxPreset(preset) != 0) {
        Refuse(m_maxPreset, kPresetZeroMessage);
        return;
    }

    // An empty selection compares unequal to 8 and so stores 16, unlike the boxes below, which
    // then leave the record alone.
    config.consoleType = m_consoleType->Value() == kConsoleTypeEight ? kConsoleTypeEight : kConsoleTypeSixteen;
    // A box without a selection (a stored value outside its list) keeps the stored value.
    if (auto value = m_pumpMaker->Value()) config.pumpMaker = *value;
    if (auto value = m_audioCollect->Value()) config.audioCollect = *value;
    if (auto value = m_audioCall->Value()) config.audioCall = *value;
    if (auto value = m_cardReaderBaud->Value()) config.cardReaderBaud = *value;

    config.autoPrint = Flag(m_autoPrint);
    config.prepayOnly = Flag(m_prepayOnly);
    // This flag and auto authorize go through the record's setters, while the other flags are
    // assigned directly.
    config.SetForcePaymentSelection(Flag(m_forcePaymentSelection));
    config.debitSales = Flag(m_debitSales);
    config.stackedSales = Flag(m_stackedSales);
    config.discount = Flag(m_discount);
    config.SetAutoAuthorize(Flag(m_autoAuthorize));
    config.useKestrelPrinter = Flag(m_useKestrelPrinter);

    // Comes last, because it announces the change and closes the dialog; values stored after it
    // would be missed by a slot that reads the record.
    Commit();
}

}  // namespace orvo::ui
