/*
 * Edits the settings and hose assignments of all pumps through one set of controls that shows a
 * single pump at a time. The working copy m_work holds an entry per pump, and m_onScreen tells
 * which entry the controls belong to. Choosing another pump checks the hoses, saves the screen
 * into its entry and shows the new one; copying puts the screen into the entries of other pumps.
 * Only OnOk writes to the configuration, after saving the last screen, so closing the dialog any
 * other way drops the edits.
 */
#include "ui/dialogs/pump_setup_dlg.h"

#include "ui/dialogs/console_domain_box.h"
#include "ui/dialogs/copy_pump_data_dlg.h"
#include "ui/dialogs/dialog_parts.h"
#include "ui/dialogs/pump_reference_box.h"
#include "ui/dialogs/record_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orvo::ui {

namespace {

constexpr int kHoseH = kHoseCount - 1;

// Grid columns of the hose rows.
constexpr int kLabelColumn = 0;
constexpr int kProductColumn = 1;
constexpr int kFirstTankColumn = 2;
constexpr int kSlashColumn = 3;
constexpr int kSecondTankColumn = 4;

QChar HoseLetter(int hose) { return QChar(u'A' + hose); }

// Keeps the low eight bits, so only values in 0..255 survive; 300 would become 44.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value); }

// Names the box after its hose and role, such as hoseAFirstTankCombo. A null what is for a box
// with a visible label, which needs no accessible text of its own.
PumpReferenceBox* MakeReferenceBox(QWidget* parent, int hose, const char* role, const char* what)
{
    auto* box = new PumpReferenceBox(parent);
    box->setObjectName(QStringLiteral("hose%1%2Combo").arg(HoseLetter(hose)).arg(QLatin1String(role)));
    if (what != nullptr) {
        // The tank boxes have no label of their own.
        const QString description = QStringLiteral("Hose %1 %2").arg(HoseLetter(hose)).arg(QLatin1String(what));
        box->setAccessibleName(description);
        box->setAccessibleDescription(description);
    }
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setBuddy(buddy);
    return label;
}

// Hose H and the Tokheim pump type mean something only to these makers.
bool EditsTokheimFields(int pumpMaker)
{
    return pumpMaker == static_cast<int>(PumpMaker::kNone) || pumpMaker == static_cast<int>(PumpMaker::kTokheim);
}

// Empty when the hose is acceptable, else the message that refuses it.
std::string HoseRuleBroken(int product, int firstTank, int secondTank)
{
    // With a product the first tank is required and the second optional: product 2 with tanks 1
    // and 0 passes, with tanks 0 and 3 it is refused. Without a product either tank is refused,
    // and all zeros is an accepted, unused hose.
    if (product != 0) return firstTank == 0 ? CPumpSetupDlg::kProductWithoutTankMessage : "";
    return firstTank != 0 || secondTank != 0 ? CPumpSetupDlg::kTankWithoutProductMessage : "";
}

}  // namespace

CPumpSetupDlg::CPumpSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    // The working copy comes first; the record is written only by OK.
    LoadWorkingCopy();
    // The order matters: LayOut places what BuildControls made, OpenFirstPump fills it from the
    // working copy, and Wire comes last, so that filling the pump list and selecting pump 1 do not
    // call OnPumpChanged.
    BuildControls();
    LayOut();
    OpenFirstPump();
    Wire();
}

// Reads all pumps at once. From here on the controls are filled from m_work, not from the
// configuration, so edits to several pumps can wait there for OK.
void CPumpSetupDlg::LoadWorkingCopy()
{
    const ConsoleConfig& config = Config();
    for (int pump = 0; pump < kPumpCount; ++pump) {
        const auto index = static_cast<std::uint16_t>(pump);
        PumpSetup& entry = m_work[static_cast<std::size_t>(pump)];
        int value = 0;
        config.GetServiceType(index, value);
        entry.serviceType = Byte(value);
        config.GetSelectType(index, value);
        entry.selectType = Byte(value);
        config.GetTokheimPumpType(index, value);
        entry.tokheimPumpType = Byte(value);
        config.GetCardReader(index, entry.hasCardReader);
        for (int hose = 0; hose < kHoseCount; ++hose) {
            HoseSetup& h = entry.hoses[static_cast<std::size_t>(hose)];
            int product = 0;
            int firstTank = 0;
            int secondTank = 0;
            config.GetHose(index, static_cast<std::uint16_t>(hose), product, firstTank, secondTank, h.percent);
            h.product = Byte(product);
            h.firstTank = Byte(firstTank);
            h.secondTank = Byte(secondTank);
        }
    }
}

void CPumpSetupDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Pump Setup"));
    setObjectName(QStringLiteral("pumpSetupDialog"));

    m_pumpNumber = new QComboBox(this);
    m_pumpNumber->setObjectName(QStringLiteral("pumpNumberCombo"));
    for (int pump = 0; pump < kPumpCount; ++pump) {
        // Shown with two digits from 01, while the item's position is the zero-based pump index
        // that OnPumpChanged receives.
        m_pumpNumber->addItem(QStringLiteral("%1").arg(pump + 1, 2, 10, QChar(u'0')), pump);
    }
    m_serviceType = new ConsoleDomainBox(ServiceTypeTable(), this);
    m_serviceType->setObjectName(QStringLiteral("serviceTypeCombo"));
    m_selectType = new ConsoleDomainBox(SelectTypeTable(), this);
    m_selectType->setObjectName(QStringLiteral("selectTypeCombo"));
    m_tokheimPumpType = new ConsoleDomainBox(TokheimPumpTypeTable(), this);
    m_tokheimPumpType->setObjectName(QStringLiteral("tokheimPumpTypeCombo"));
    // Orders the choices by their shown text, so a position in this list must not be taken for the
    // stored value; the code uses Value and SetValue.
    m_tokheimPumpType->model()->sort(0);
    m_cardReader = new QCheckBox(QStringLiteral("Has credit card &reader"), this);
    m_cardReader->setObjectName(QStringLiteral("cardReaderCheck"));

    m_hoseGroup = new QGroupBox(QStringLiteral("Hose Assignment"), this);
    m_hoseGroup->setObjectName(QStringLiteral("hoseAssignmentGroup"));
    for (int hose = 0; hose < kHoseCount; ++hose) {
        HoseRow& row = m_hoses[static_cast<std::size_t>(hose)];
        row.product = MakeReferenceBox(m_hoseGroup, hose, "Product", nullptr);
        row.firstTank = MakeReferenceBox(m_hoseGroup, hose, "FirstTank", "first tank");
        row.secondTank = MakeReferenceBox(m_hoseGroup, hose, "SecondTank", "second tank");
    }
}

void CPumpSetupDlg::LayOut()
{
    auto* settings = new QGridLayout;
    settings->addWidget(MakeLabel(this, "&Pump Number:", m_pumpNumber), 0, 0);
    settings->addWidget(m_pumpNumber, 0, 1);
    settings->addWidget(MakeLabel(this, "Ser&vice Type:", m_serviceType), 0, 2);
    settings->addWidget(m_serviceType, 0, 3);
    settings->addWidget(MakeLabel(this, "Se&lect Type:", m_selectType), 0, 4);
    settings->addWidget(m_selectType, 0, 5);
    settings->addWidget(MakeLabel(this, "&Tokheim Pump Type:", m_tokheimPumpType), 1, 0);
    settings->addWidget(m_tokheimPumpType, 1, 1, 1, 3);
    settings->addWidget(m_cardReader, 1, 4, 1, 2);

    auto* hoses = new QGridLayout(m_hoseGroup);
    hoses->addWidget(new QLabel(QStringLiteral("Product Number/Name"), m_hoseGroup), 0, kProductColumn);
    hoses->addWidget(new QLabel(QStringLiteral("First Tank"), m_hoseGroup), 0, kFirstTankColumn);
    hoses->addWidget(new QLabel(QStringLiteral("Second Tank"), m_hoseGroup), 0, kSecondTankColumn);
    for (int hose = 0; hose < kHoseCount; ++hose) {
        const HoseRow& row = m_hoses[static_cast<std::size_t>(hose)];
        // Hose H sits below the separator row.
        const int gridRow = hose == kHoseH ? hose + 2 : hose + 1;
        auto* label = new QLabel(QStringLiteral("Hose &%1:").arg(HoseLetter(hose)), m_hoseGroup);
        label->setBuddy(row.product);
        hoses->addWidget(label, gridRow, kLabelColumn);
        hoses->addWidget(row.product, gridRow, kProductColumn);
        hoses->addWidget(row.firstTank, gridRow, kFirstTankColumn);
        auto* slash = new QLabel(QStringLiteral("/"), m_hoseGroup);
        slash->setAlignment(Qt::AlignCenter);
        hoses->addWidget(slash, gridRow, kSlashColumn);
        hoses->addWidget(row.secondTank, gridRow, kSecondTankColumn);
    }
    // Fills the row left free by moving hose H down. With hoses A to G in rows 1 to 7, this text
    // takes row 8 and H row 9; it spans all five columns.
    auto* separator = new QLabel(QString::fromLatin1(kTokheimOnlyText), m_hoseGroup);
    separator->setObjectName(QStringLiteral("tokheimOnlyLabel"));
    separator->setAlignment(Qt::AlignCenter);
    hoses->addWidget(separator, kHoseH + 1, kLabelColumn, 1, kSecondTankColumn + 1);

    QBoxLayout* buttons = MakeOkCancel(Qt::Vertical, [this] { OnOk(); });
    m_copyButton = new QPushButton(QStringLiteral("Cop&y Pump Data"), this);
    m_copyButton->setObjectName(QStringLiteral("copyPumpDataButton"));
    m_copyButton->setAutoDefault(false);
    buttons->addSpacing(12);
    buttons->addWidget(m_copyButton);
    buttons->addStretch();

    auto* body = new QVBoxLayout;
    body->addLayout(settings);
    body->addWidget(m_hoseGroup);
    auto* top = new QHBoxLayout(this);
    top->addLayout(body);
    top->addLayout(buttons);

    std::vector<QWidget*> chain = {m_pumpNumber, m_serviceType, m_selectType, m_tokheimPumpType, m_cardReader};
    // Tab goes across a hose row, from product to second tank, before the next hose.
    for (const HoseRow& row : m_hoses) chain.insert(chain.end(), {row.product, row.firstTank, row.secondTank});
    chain.insert(chain.end(), {OkButton(), CancelButton(), m_copyButton});
    SetTabChain(chain);
}

void CPumpSetupDlg::OpenFirstPump()
{
    // Pump 1, the lists, the maker's fields, then pump 1 on screen.
    m_pumpNumber->setCurrentIndex(0);
    m_onScreen = 0;
    // SetItems clears the selections, so the lists have to be built before ShowPump selects
    // anything.
    BuildItems();
    if (!EditsTokheimFields(Config().pumpMaker)) {
        // Still shown and saved from the working copy; only editing is closed.
        const HoseRow& h = m_hoses[kHoseH];
        for (QWidget* box :
             std::initializer_list<QWidget*>{h.product, h.firstTank, h.secondTank, m_tokheimPumpType}) {
            box->setEnabled(false);
        }
    }
    ShowPump(m_onScreen);
}

void CPumpSetupDlg::Wire()
{
    connect(m_pumpNumber, &QComboBox::currentIndexChanged, this, &CPumpSetupDlg::OnPumpChanged);
    connect(m_copyButton, &QPushButton::clicked, this, &CPumpSetupDlg::OnCopyPumpData);
}

void CPumpSetupDlg::BuildItems()
{
    const ConsoleConfig& config = Config();

    std::vector<PumpReferenceBox::Item> products;
    for (int product = 0; product < kProductCount; ++product) {
        std::string_view code;
        std::string_view name;
        if (config.GetProduct(static_cast<std::uint16_t>(product), code, name) != 0) continue;
        const QString stored = FromRecord(std::string(name));
        const QString trimmed = stored.trimmed();
        // Trimming serves the test alone; the item shows the name as stored.
        if (trimmed.isEmpty() || trimmed.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) continue;
        products.push_back({product + 1, QStringLiteral("%1: %2").arg(product + 1).arg(stored)});
    }

    std::vector<PumpReferenceBox::Item> tanks;
    for (int tank = 0; tank < kTankCount; ++tank) {
        int product = 0;
        std::uint32_t volume = 0;
        if (config.GetTank(static_cast<std::uint16_t>(tank), product, volume) != 0 || product == 0) continue;
        std::string_view label;
        // A tank holding a product number beyond the list has no grade to show.
        if (product < 0 || config.GetGradeLabel(static_cast<std::uint16_t>(product - 1), label) != 0) continue;
        // Tanks count products from 1 and the grade labels count from 0, hence the minus one
        // above: tank 3 holding product 2 is listed as "3 - " and the label at index 1.
        tanks.push_back({tank + 1, QStringLiteral("%1 - %2").arg(tank + 1).arg(FromRecord(std::string(label)))});
    }

    for (const HoseRow& row : m_hoses) {
        row.product->SetItems(products);
        row.firstTank->SetItems(tanks);
        row.secondTank->SetItems(tanks);
    }
}

void CPumpSetupDlg::ShowPump(int pump)
{
    const PumpSetup& entry = m_work[static_cast<std::size_t>(pump)];
    m_serviceType->SetValue(entry.serviceType);
    m_selectType->SetValue(entry.selectType);
    m_tokheimPumpType->SetValue(entry.tokheimPumpType);
    m_cardReader->setChecked(entry.hasCardReader != 0);
    for (int hose = 0; hose < kHoseCount; ++hose) {
        const HoseRow& row = m_hoses[static_cast<std::size_t>(hose)];
        const HoseSetup& h = entry.hoses[static_cast<std::size_t>(hose)];
        row.product->SetNumber(h.product);
        row.firstTank->SetNumber(h.firstTank);
        row.secondTank->SetNumber(h.secondTank);
    }
}

// Tests what the boxes show, not the working copy. It stops at the first hose that breaks a rule,
// so one message appears at a time.
bool CPumpSetupDlg::CheckHoses()
{
    // Hose H counts too, also while its boxes are closed for editing.
    for (const HoseRow& row : m_hoses) {
        const std::string broken = HoseRuleBroken(row.product->Number(), row.firstTank->Number(),
                                                  row.secondTank->Number());
        if (!broken.empty()) {
            Msg().Error(broken);
            return false;
        }
    }
    return true;
}

PumpSetup CPumpSetupDlg::ScreenOver(const PumpSetup& base) const
{
    // Starting from base matters where a box has no value to give: Value is empty then, and the
    // setting already in base stays.
    PumpSetup entry = base;
    if (auto value = m_tokheimPumpType->Value()) entry.tokheimPumpType = Byte(*value);
    if (auto value = m_serviceType->Value()) entry.serviceType = Byte(*value);
    if (auto value = m_selectType->Value()) entry.selectType = Byte(*value);
    entry.hasCardReader = m_cardReader->isChecked() ? 1 : 0;
    for (int hose = 0; hose < kHoseCount; ++hose) {
        const HoseRow& row = m_hoses[static_cast<std::size_t>(hose)];
        HoseSetup& h = entry.hoses[static_cast<std::size_t>(hose)];
        h.product = Byte(row.product->Number());
        h.firstTank = Byte(row.firstTank->Number());
        h.secondTank = Byte(row.secondTank->Number());
    }
    return entry;
}

// Saves the screen into the pump's entry, or returns false after the message with the entry
// unchanged. The caller must pass the pump that is on screen, else its data lands in another
// entry.
bool CPumpSetupDlg::SaveScreen(int pump)
{
    if (!CheckHoses()) return false;
    PumpSetup& entry = m_work[static_cast<std::size_t>(pump)];
    entry = ScreenOver(entry);
    return true;
}

// Changes the working copy only; the copies reach the configuration through OnOk.
void CPumpSetupDlg::CopyScreenTo(const std::vector<int>& pumps)
{
    // Read from the controls, so edits not yet saved to the entry are copied too.
    const PumpSetup screen = ScreenOver(m_work[static_cast<std::size_t>(m_onScreen)]);
    for (int pump : pumps) {
        // The pump on screen is skipped because its own entry is saved when it is left or on OK.
        if (pump < 0 || pump >= kPumpCount || pump == m_onScreen) continue;
        PumpSetup& target = m_work[static_cast<std::size_t>(pump)];
        PumpSetup copy = screen;
        for (std::size_t hose = 0; hose < copy.hoses.size(); ++hose) {
            copy.hoses[hose].percent = target.hoses[hose].percent;
        }
        target = copy;
    }
}

// The box already shows the new pump when this runs, while m_onScreen still names the old one.
// Going from 01 to 03 saves entry 0, then sets m_onScreen to 2 and shows entry 2.
void CPumpSetupDlg::OnPumpChanged(int index)
{
    if (index < 0 || index == m_onScreen) return;
    if (!SaveScreen(m_onScreen)) {
        // Back to the pump whose screen failed, so screen and working copy stay as they were.
        const QSignalBlocker blocker(m_pumpNumber);
        m_pumpNumber->setCurrentIndex(m_onScreen);
        return;
    }
    m_onScreen = index;
    ShowPump(m_onScreen);
}

void CPumpSetupDlg::OnCopyPumpData()
{
    // A screen that breaks a hose rule must not spread to other pumps.
    if (!CheckHoses()) return;
    // open() returns at once, so the dialog lives on the heap and deletes itself after closing. It
    // is window modal, which keeps this screen from being edited before the accepted handler reads
    // it, and the deletion waits until that handler is done.
    auto* dialog = new CCopyPumpDataDlg(m_onScreen, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { CopyScreenTo(dialog->SelectedPumps()); });
    dialog->open();
}

void CPumpSetupDlg::OnOk()
{
    // A refusal returns before anything is written. Only the pump on screen is checked here; the
    // others were checked when they were left, received a checked screen by copying, or have not
    // been shown.
    if (!SaveScreen(m_onScreen)) return;
    ConsoleConfig& config = Config();
    for (int pump = 0; pump < kPumpCount; ++pump) {
        const auto index = static_cast<std::uint16_t>(pump);
        const PumpSetup& entry = m_work[static_cast<std::size_t>(pump)];
        config.SetTokheimPumpType(index, entry.tokheimPumpType);
        config.SetServiceType(index, entry.serviceType);
        config.SetSelectType(index, entry.selectType);
        config.SetCardReader(index, entry.hasCardReader);
        for (int hose = 0; hose < kHoseCount; ++hose) {
            const HoseSetup& h = entry.hoses[static_cast<std::size_t>(hose)];
            config.SetHose(index, static_cast<std::uint16_t>(hose), h.product, h.firstTank, h.secondTank, 0);
        }
    }
    Commit();
}

}  // namespace orvo::ui
