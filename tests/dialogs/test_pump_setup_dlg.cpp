// The pump setup dialog: its lists, the hose check, moving between pumps in the working copy,
// and what OK and Cancel do to the record.

#include "model/orvo_configure_doc.h"
#include "support/pump_maker_rows.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/pump_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <vector>

using orvo::ConsoleConfig;
using orvo::COrvoConfigureDoc;
using orvo::kHoseCount;
using orvo::kPumpCount;
using orvo::MessageIcon;
using orvo::test::ScriptedMessages;
using orvo::ui::CPumpSetupDlg;

namespace {

// Hoses are counted from 0 throughout these tests, so A is 0 and H is 7. Hose H has its own name
// because its boxes, unlike those of hose G, are enabled or disabled by the pump maker.
constexpr int kHoseH = 7;

// Both messages are compared word for word with what the dialog shows, so any change to the
// dialog's wording has to be repeated here.
const QString kProductMessage = QStringLiteral(
    "Error! If a hose is assigned a product, then it's first tank cannot be left unassigned.");
const QString kTankMessage = QStringLiteral(
    "Error! If a hose is not assigned a product, then it's first and second tanks must both be left "
    "unassigned.");

// Every pump and hose value of the record, flattened, for "unchanged" checks.
std::vector<int> PumpsOf(const ConsoleConfig& config)
{
    // Each pump adds 4 values of its own and then 4 for each of its 8 hoses, 36 in all.
    // missingItemsAreShownAndKept computes an index from this layout, so a field added here shifts
    // that index too.
    std::vector<int> values;
    for (const auto& pump : config.pumpSetup) {
        values.insert(values.end(), {pump.serviceType, pump.selectType, pump.tokheimPumpType, pump.hasCardReader});
        for (const auto& hose : pump.hoses) {
            values.insert(values.end(), {hose.product, hose.firstTank, hose.secondTank, hose.percent});
        }
    }
    return values;
}

// Looks a box up by object name. A missing box ends the whole run through qFatal, because QVERIFY
// and QCOMPARE leave a function with a plain return and so cannot be used where a value must be
// returned.
QComboBox* Box(QWidget& dialog, const QString& name)
{
    auto* box = dialog.findChild<QComboBox*>(name);
    if (box == nullptr) qFatal("no box %s", qPrintable(name));
    return box;
}

// Builds the object name from the hose letter and the role: hose 7 with "Product" gives
// "hoseHProductCombo". A box renamed in the dialog stops the run in Box.
QComboBox* HoseBox(QWidget& dialog, int hose, const char* role)
{
    return Box(dialog, QStringLiteral("hose%1%2Combo").arg(QChar(u'A' + hose)).arg(QLatin1String(role)));
}

QPushButton* Button(QWidget& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    if (button == nullptr) qFatal("no button %s", name);
    return button;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Chooses the item that stands for number, as the user would pick it by its text.
void Choose(QComboBox* box, int number)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        if (number == 0 ? text == QLatin1String("Unassigned")
                        : text.startsWith(QStringLiteral("%1:").arg(number)) ||
                              text.startsWith(QStringLiteral("%1 -").arg(number))) {
            box->setCurrentIndex(i);
            return;
        }
    }
    qFatal("no item for %d in %s", number, qPrintable(box->objectName()));
}

// Sets the boxes one after another, so the hose may break the product and tank rule in between.
// That is harmless because the dialog checks hoses on a pump change or on OK, not on each edit.
void ChooseHose(QWidget& dialog, int hose, int product, int firstTank, int secondTank)
{
    Choose(HoseBox(dialog, hose, "Product"), product);
    Choose(HoseBox(dialog, hose, "FirstTank"), firstTank);
    Choose(HoseBox(dialog, hose, "SecondTank"), secondTank);
}

QString Blanks(int n) { return QString(n, u' '); }

}  // namespace

// Qt Test runs the private slots as test functions and calls init before each one, and again
// before each data row. A slot ending in _data supplies the rows for the slot of the same name.
// The dialogs are local to the tests, so they are gone before the document and message recorder
// they were given.
class TestPumpSetupDlg : public QObject {
    Q_OBJECT

private slots:
    void init();

    void showsTheListsAndCaptions();
    void tabOrderRunsAlongTheHoseRows();
    void productItems_data();
    void productItems();
    void tankItems();
    void hoseCheck_data();
    void hoseCheck();
    void theFirstBrokenHoseSpeaks();
    void failedCheckOnPumpChangeFallsBack();
    void editsFollowTheirPumpThroughTheWorkingCopy();
    void makerDecidesTokheimFields_data();
    void makerDecidesTokheimFields();
    void okClearsEveryPercentAndFlags();
    void missingItemsAreShownAndKept();
    void referenceBeyondTheListIsCleared();
    void typesOutsideTheirListsAreKept();
    void cancelAndCloseChangeNothing_data();
    void cancelAndCloseChangeNothing();

private:
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
};

// Puts the shared document and message recorder back to a known state, so no test sees what an
// earlier one stored or which messages it caused.
void TestPumpSetupDlg::init()
{
    m_doc.OnNewDocument();
    m_messages.Clear();
    // Every product keeps its default name; tank n holds product n, so item n stands for n.
    for (int tank = 0; tank < orvo::kTankCount; ++tank) {
        // The tank index counts from 0 while product numbers count from 1, with 0 meaning no
        // product. Index 2 therefore gets product 3 and is listed as tank 3. Without a product a
        // tank has no item, and Choose would stop the run.
        m_doc.m_config.SetTank(static_cast<std::uint16_t>(tank), static_cast<std::uint8_t>(tank + 1), 0);
    }
}

// Checks a freshly opened dialog on pump 1. The fixed lists are compared whole, so their order
// matters as well: a type is stored as the index of its item.
void TestPumpSetupDlg::showsTheListsAndCaptions()
{
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Pump Setup"));
    auto* pumpNumber = Box(dialog, "pumpNumberCombo");
    QCOMPARE(pumpNumber->count(), 16);
    QCOMPARE(pumpNumber->itemText(0), QStringLiteral("01"));
    QCOMPARE(pumpNumber->itemText(15), QStringLiteral("16"));
    QCOMPARE(pumpNumber->currentText(), QStringLiteral("01"));
    QCOMPARE(Items(Box(dialog, "serviceTypeCombo")), (QStringList{"Self", "Full", "Mini"}));
    QCOMPARE(Items(Box(dialog, "selectTypeCombo")), (QStringList{"None", "Grade", "Start"}));
    QCOMPARE(Items(Box(dialog, "tokheimPumpTypeCombo")),
             (QStringList{"0: 262A, TCS, TCSA, PREMIER", "1: 262, MMD", "2: TCS/MMD ID#98"}));
    QCOMPARE(orvo::test::Caption(dialog.findChild<QCheckBox*>("cardReaderCheck")->text()),
             QStringLiteral("Has credit card reader"));
    QCOMPARE(dialog.findChild<QGroupBox*>("hoseAssignmentGroup")->title(), QStringLiteral("Hose Assignment"));
    QCOMPARE(dialog.findChild<QLabel*>("tokheimOnlyLabel")->text(),
             QString(50, u'-') + QStringLiteral(" Tokheim Only ") + QString(50, u'-'));
    QCOMPARE(orvo::test::Caption(Button(dialog, "copyPumpDataButton")->text()), QStringLiteral("Copy Pump Data"));
    QVERIFY(Button(dialog, "okButton")->isDefault());

    for (int hose = 0; hose < kHoseCount; ++hose) {
        const QString letter = QChar(u'A' + hose);
        auto* product = HoseBox(dialog, hose, "Product");
        QCOMPARE(product->itemText(0), QStringLiteral("Unassigned"));
        // One "Unassigned" item and eight products make nine, so with every product defined the
        // item index equals the product number.
        QCOMPARE(product->count(), 9);
        // Names appear at their full 16 characters. "Fuel Product 08" has 15, hence the one blank
        // at the end.
        QCOMPARE(product->itemText(8), QStringLiteral("8: Fuel Product 08 "));
        bool labelled = false;
        for (auto* label : dialog.findChildren<QLabel*>()) {
            // The caption alone is not enough: the label must also have the product box as its
            // buddy, which is what makes the label's shortcut key move the focus to that box.
            labelled = labelled || (label->buddy() == product &&
                                    orvo::test::Caption(label->text()) == QStringLiteral("Hose %1:").arg(letter));
        }
        QVERIFY(labelled);
        QCOMPARE(HoseBox(dialog, hose, "FirstTank")->accessibleName(),
                 QStringLiteral("Hose %1 first tank").arg(letter));
        QCOMPARE(HoseBox(dialog, hose, "SecondTank")->accessibleName(),
                 QStringLiteral("Hose %1 second tank").arg(letter));
    }
    for (auto* box : dialog.findChildren<QComboBox*>())
        QVERIFY2(!box->isEditable(), qPrintable(box->objectName()));
}

// Compares the complete tab order: 5 pump fields, 3 boxes for each of 8 hoses and 3 buttons, 32
// names in all. A new focusable widget in the dialog has to be added here at its place.
void TestPumpSetupDlg::tabOrderRunsAlongTheHoseRows()
{
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    QStringList expected{"pumpNumberCombo", "serviceTypeCombo", "selectTypeCombo", "tokheimPumpTypeCombo",
                         "cardReaderCheck"};
    for (int hose = 0; hose < kHoseCount; ++hose) {
        for (const char* role : {"Product", "FirstTank", "SecondTank"}) {
            expected << QStringLiteral("hose%1%2Combo").arg(QChar(u'A' + hose)).arg(QLatin1String(role));
        }
    }
    expected << "okButton"
             << "cancelButton"
             << "copyPumpDataButton";

    QStringList order;
    QWidget* start = Box(dialog, "pumpNumberCombo");
    QWidget* widget = start;
    // The focus chain is a ring that also holds labels and other widgets Tab does not stop at, so
    // those are skipped by their focus policy. The walk ends on returning to the pump number box;
    // the limit of 60 names stops it if the chain never leads back there.
    do {
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 60);
    QCOMPARE(order, expected);
}

// Each row names product 2 and gives the list expected from that. NONE in any mix of cases, also
// after blanks, means the product gets no item, while NONEX is an ordinary name. Names are filled
// up to 16 characters, so "Diesel" is followed by 10 blanks and "Super" by 11.
void TestPumpSetupDlg::productItems_data()
{
    QTest::addColumn<QByteArray>("secondName");
    QTest::addColumn<QStringList>("items");

    const QStringList oneAndThree{"Unassigned", "1: Diesel" + Blanks(10), "3: Super" + Blanks(11)};
    QTest::newRow("NONE") << QByteArray("NONE") << oneAndThree;
    QTest::newRow("none") << QByteArray("none") << oneAndThree;
    QTest::newRow("NoNe between blanks") << QByteArray("   NoNe") << oneAndThree;
    QTest::newRow("blank") << QByteArray("") << oneAndThree;
    QTest::newRow("NONE with more is a name")
        << QByteArray("NONEX")
        << QStringList{"Unassigned", "1: Diesel" + Blanks(10), "2: NONEX" + Blanks(11), "3: Super" + Blanks(11)};
    QTest::newRow("leading blanks stay in the item")
        << QByteArray("  Gas")
        << QStringList{"Unassigned", "1: Diesel" + Blanks(10), "2:   Gas" + Blanks(11), "3: Super" + Blanks(11)};
}

void TestPumpSetupDlg::productItems()
{
    QFETCH(QByteArray, secondName);
    QFETCH(QStringList, items);

    ConsoleConfig& c = m_doc.m_config;
    c.SetProduct(0, "P1", "Diesel");
    c.SetProduct(1, "P2", secondName.constData());
    c.SetProduct(2, "P3", "Super");
    // Products 4 to 8 are taken out of the list, which leaves product 3 as the last item in each
    // row.
    for (std::uint16_t product = 3; product < 8; ++product) c.SetProduct(product, "PX", "none");

    {
        CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
        for (int hose = 0; hose < kHoseCount; ++hose) QCOMPARE(Items(HoseBox(dialog, hose, "Product")), items);
        // The item of product 3, whatever its position.
        HoseBox(dialog, 0, "Product")->setCurrentIndex(int(items.size()) - 1);
        // Tank 1 holds product 1 while the hose now has product 3, and OK still accepts it. The
        // hose check looks only at what is assigned, not at whether the tank's product matches.
        Choose(HoseBox(dialog, 0, "FirstTank"), 1);
        Button(dialog, "okButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(int(c.pumpSetup[0].hoses[0].product), 3);

    CPumpSetupDlg reopened(m_doc, m_messages, nullptr);
    QCOMPARE(HoseBox(reopened, 0, "Product")->currentText(), "3: Super" + Blanks(11));
    QVERIFY(m_messages.Shown().empty());
}

// Only tanks with a product are listed, under their own number and the product's grade name. Tank
// 4 is listed although its last argument is 0, so that value does not decide whether a tank
// appears.
void TestPumpSetupDlg::tankItems()
{
    ConsoleConfig& c = m_doc.m_config;
    c.ClearTanks();
    c.SetTank(0, 2, 1000);
    c.SetTank(3, 1, 0);

    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    const QStringList items{"Unassigned", "1 - Grade 02" + Blanks(8), "4 - Grade 01" + Blanks(8)};
    for (int hose = 0; hose < kHoseCount; ++hose) {
        QCOMPARE(Items(HoseBox(dialog, hose, "FirstTank")), items);
        QCOMPARE(Items(HoseBox(dialog, hose, "SecondTank")), items);
    }
    Choose(HoseBox(dialog, 2, "Product"), 1);
    // Index 2 is tank 4 and index 1 is tank 1. The stored values 4 and 1 show that tank numbers,
    // too, are taken from the items and not from their positions.
    HoseBox(dialog, 2, "FirstTank")->setCurrentIndex(2);
    HoseBox(dialog, 2, "SecondTank")->setCurrentIndex(1);
    Button(dialog, "okButton")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto& hose = c.pumpSetup[0].hoses[2];
    QCOMPARE(int(hose.firstTank), 4);
    QCOMPARE(int(hose.secondTank), 1);
}

// Hose numbers count from 0, so 3 is hose D and 5 is hose F. A product needs a first tank, and a
// second tank does not replace it; without a product neither tank may be set. Naming the same tank
// twice is allowed. Rows without a message are the ones OK must accept.
void TestPumpSetupDlg::hoseCheck_data()
{
    QTest::addColumn<int>("hose");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("firstTank");
    QTest::addColumn<int>("secondTank");
    QTest::addColumn<QString>("message");

    QTest::newRow("product without tanks") << 0 << 1 << 0 << 0 << kProductMessage;
    QTest::newRow("product with second tank only") << 0 << 1 << 0 << 2 << kProductMessage;
    QTest::newRow("tank without product") << 3 << 0 << 1 << 0 << kTankMessage;
    QTest::newRow("second tank without product") << 3 << 0 << 0 << 2 << kTankMessage;
    QTest::newRow("hose H is checked too") << kHoseH << 2 << 0 << 0 << kProductMessage;
    QTest::newRow("product and first tank") << 0 << 1 << 1 << 0 << QString();
    QTest::newRow("two equal tanks") << 5 << 4 << 3 << 3 << QString();
    QTest::newRow("unassigned") << 0 << 0 << 0 << 0 << QString();
}

// Runs each row through OK on pump 1. An accepted row must be stored as chosen. A refused one must
// show exactly one error, leave the dialog open on the same pump, and change neither the record
// nor its flags.
void TestPumpSetupDlg::hoseCheck()
{
    QFETCH(int, hose);
    QFETCH(int, product);
    QFETCH(int, firstTank);
    QFETCH(int, secondTank);
    QFETCH(QString, message);

    const auto before = PumpsOf(m_doc.m_config);
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CPumpSetupDlg::configurationCommitted);
    // The dialog has to be shown first, otherwise the later isVisible check could not tell a
    // refused OK from a dialog that was never open.
    dialog.show();
    ChooseHose(dialog, hose, product, firstTank, secondTank);
    Button(dialog, "okButton")->click();

    if (message.isEmpty()) {
        QVERIFY(m_messages.Shown().empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto& stored = m_doc.m_config.pumpSetup[0].hoses[static_cast<std::size_t>(hose)];
        QCOMPARE(int(stored.product), product);
        QCOMPARE(int(stored.firstTank), firstTank);
        QCOMPARE(int(stored.secondTank), secondTank);
        return;
    }
    QCOMPARE(m_messages.Texts(), (std::vector<std::string>{message.toStdString()}));
    QCOMPARE(m_messages.Shown().front().icon, MessageIcon::kError);
    QVERIFY(dialog.isVisible());
    QCOMPARE(Box(dialog, "pumpNumberCombo")->currentText(), QStringLiteral("01"));
    QVERIFY(PumpsOf(m_doc.m_config) == before);
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

// Hose G gets a product without a tank, then hose B a tank without a product. The two faults have
// different messages, so the single tank message proves that the check goes by hose order, not by
// order of editing, and stops at the first fault.
void TestPumpSetupDlg::theFirstBrokenHoseSpeaks()
{
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    ChooseHose(dialog, 6, 1, 0, 0);
    ChooseHose(dialog, 1, 0, 0, 5);
    Button(dialog, "okButton")->click();
    QCOMPARE(m_messages.Texts(), (std::vector<std::string>{kTankMessage.toStdString()}));
}

void TestPumpSetupDlg::failedCheckOnPumpChangeFallsBack()
{
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    auto* pumpNumber = Box(dialog, "pumpNumberCombo");
    // This edit breaks no rule. It is made so the test can see that a refused pump change keeps
    // all entries on screen, not just those of the faulty hose.
    Box(dialog, "serviceTypeCombo")->setCurrentIndex(2);
    ChooseHose(dialog, 1, 1, 0, 0);

    // The box signals the change before setCurrentIndex returns, so by the next line the dialog
    // has already shown its message and gone back to pump 01.
    pumpNumber->setCurrentIndex(4);
    QCOMPARE(m_messages.Texts(), (std::vector<std::string>{kProductMessage.toStdString()}));
    QCOMPARE(pumpNumber->currentText(), QStringLiteral("01"));
    QCOMPARE(HoseBox(dialog, 1, "Product")->currentText(), QStringLiteral("1: Fuel Product 01 "));
    QCOMPARE(Box(dialog, "serviceTypeCombo")->currentText(), QStringLiteral("Mini"));

    // Mended, the change goes through and pump 5 shows its own values.
    Choose(HoseBox(dialog, 1, "FirstTank"), 2);
    pumpNumber->setCurrentIndex(4);
    QCOMPARE(m_messages.Shown().size(), std::size_t{1});
    QCOMPARE(pumpNumber->currentText(), QStringLiteral("05"));
    QCOMPARE(HoseBox(dialog, 1, "Product")->currentText(), QStringLiteral("Unassigned"));
    QCOMPARE(Box(dialog, "serviceTypeCombo")->currentText(), QStringLiteral("Self"));

    // Nothing reaches the record before OK.
    QCOMPARE(int(m_doc.m_config.pumpSetup[0].hoses[1].product), 0);
    // OK is pressed while pump 5 is on screen, so the values stored for pump 1 can only come from
    // the working copy, which took them in when the pump changed.
    Button(dialog, "okButton")->click();
    const auto& hose = m_doc.m_config.pumpSetup[0].hoses[1];
    QCOMPARE((std::vector<int>{hose.product, hose.firstTank, hose.secondTank}), (std::vector<int>{1, 2, 0}));
    QCOMPARE(int(m_doc.m_config.pumpSetup[0].serviceType), 2);
}

// Edits pump 1, then pump 16, and returns to pump 1 before OK. Each pump must show its own values
// on every visit, and OK must store both, including pump 16, which is no longer on screen.
void TestPumpSetupDlg::editsFollowTheirPumpThroughTheWorkingCopy()
{
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    auto* pumpNumber = Box(dialog, "pumpNumberCombo");
    auto* cardReader = dialog.findChild<QCheckBox*>("cardReaderCheck");
    Box(dialog, "serviceTypeCombo")->setCurrentIndex(1);
    cardReader->setChecked(true);

    pumpNumber->setCurrentIndex(15);
    QVERIFY(!cardReader->isChecked());
    Box(dialog, "selectTypeCombo")->setCurrentIndex(2);
    Box(dialog, "tokheimPumpTypeCombo")->setCurrentIndex(1);
    // Setting an index from code works on a disabled box as well, so this does not depend on the
    // pump maker of a new document. The values 8, 8 and 7 differ from the defaults and sit in the
    // last hose of the last pump, the far end of the record.
    ChooseHose(dialog, kHoseH, 8, 8, 7);

    pumpNumber->setCurrentIndex(0);
    QCOMPARE(Box(dialog, "serviceTypeCombo")->currentText(), QStringLiteral("Full"));
    QVERIFY(cardReader->isChecked());
    QCOMPARE(HoseBox(dialog, kHoseH, "Product")->currentText(), QStringLiteral("Unassigned"));

    Button(dialog, "okButton")->click();
    QVERIFY(m_messages.Shown().empty());
    const auto& first = m_doc.m_config.pumpSetup[0];
    const auto& last = m_doc.m_config.pumpSetup[15];
    QCOMPARE((std::vector<int>{first.serviceType, first.selectType, first.hasCardReader}),
             (std::vector<int>{1, 0, 1}));
    QCOMPARE((std::vector<int>{last.serviceType, last.selectType, last.tokheimPumpType, last.hasCardReader}),
             (std::vector<int>{0, 2, 1, 0}));
    QCOMPARE((std::vector<int>{last.hoses[7].product, last.hoses[7].firstTank, last.hoses[7].secondTank}),
             (std::vector<int>{8, 8, 7}));
}

// The shared helper supplies the "maker" and "enabled" columns that the test fetches. The keypad
// tests pass it the same two makers, so a change to the helper affects both.
void TestPumpSetupDlg::makerDecidesTokheimFields_data()
{
    orvo::test::PumpMakerRows({orvo::PumpMaker::kNone, orvo::PumpMaker::kTokheim});
}

void TestPumpSetupDlg::makerDecidesTokheimFields()
{
    QFETCH(int, maker);
    QFETCH(bool, enabled);

    ConsoleConfig& c = m_doc.m_config;
    c.pumpMaker = maker;
    c.SetTokheimPumpType(0, 2);
    // The percent is 0 on purpose. OK clears every percent, so any other value would make the
    // final comparison with the earlier record fail.
    c.SetHose(0, kHoseH, 3, 4, 5, 0);
    const auto before = PumpsOf(c);

    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    auto* tokheim = Box(dialog, "tokheimPumpTypeCombo");
    QCOMPARE(tokheim->isEnabled(), enabled);
    // The maker only enables or disables these fields. Their values are shown in either case, and
    // OK writes them back unchanged even when the boxes are disabled.
    QCOMPARE(tokheim->currentText(), QStringLiteral("2: TCS/MMD ID#98"));
    for (const char* role : {"Product", "FirstTank", "SecondTank"}) {
        QCOMPARE(HoseBox(dialog, kHoseH, role)->isEnabled(), enabled);
        QVERIFY(HoseBox(dialog, 6, role)->isEnabled());
    }
    QCOMPARE(HoseBox(dialog, kHoseH, "Product")->currentText(), QStringLiteral("3: Fuel Product 03 "));

    Button(dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(PumpsOf(c) == before);
}

void TestPumpSetupDlg::okClearsEveryPercentAndFlags()
{
    ConsoleConfig& c = m_doc.m_config;
    for (std::uint16_t pump = 0; pump < kPumpCount; ++pump) {
        for (std::uint16_t hose = 0; hose < kHoseCount; ++hose) {
            // Gives percents from 1 to 100 and never 0, so each hose has something to clear: pump
            // index 12 with hose 3 gives 1 + 99 = 100, and hose 4 starts again at 1. Product 1
            // with first tank 2 passes the hose check.
            c.SetHose(pump, hose, 1, 2, 0, static_cast<std::uint8_t>(1 + (pump * 8 + hose) % 100));
        }
    }
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CPumpSetupDlg::configurationCommitted);
    // Only pump 1 has been on screen, yet OK must clear the percents of all 16 pumps and leave
    // products and tanks alone.
    Button(dialog, "okButton")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    for (const auto& pump : c.pumpSetup) {
        for (const auto& hose : pump.hoses) {
            QCOMPARE(int(hose.percent), 0);
            QCOMPARE((std::vector<int>{hose.product, hose.firstTank, hose.secondTank}),
                     (std::vector<int>{1, 2, 0}));
        }
    }
    QVERIFY(m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 1);
    QCOMPARE(committed.count(), 1);
}

// A hose may refer to a product or tank that no longer has an item. The dialog then adds a "(not
// defined)" item to that one box while the pump is shown, so that the reference is neither hidden
// nor lost on OK.
void TestPumpSetupDlg::missingItemsAreShownAndKept()
{
    ConsoleConfig& c = m_doc.m_config;
    c.SetProduct(1, "P2", "NONE");
    c.SetTank(2, 0, 0);
    c.SetHose(1, 0, 2, 3, 0, 0);  // pump 2 hose A: product 2 in tank 3, neither has an item
    c.SetHose(2, 0, 2, 0, 0, 0);  // pump 3 hose A: product 2 without a tank
    const auto before = PumpsOf(c);

    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    auto* pumpNumber = Box(dialog, "pumpNumberCombo");
    auto* product = HoseBox(dialog, 0, "Product");
    QVERIFY(!Items(product).contains(QStringLiteral("2: (not defined)")));

    pumpNumber->setCurrentIndex(1);
    QCOMPARE(product->currentText(), QStringLiteral("2: (not defined)"));
    QCOMPARE(product->currentIndex(), 2);  // in number order, between products 1 and 3
    QCOMPARE(HoseBox(dialog, 0, "FirstTank")->currentText(), QStringLiteral("3: (not defined)"));
    QCOMPARE(HoseBox(dialog, 1, "Product")->count(), 8);

    // A stand-in counts as assigned: pump 3 cannot be left with a product and no tank.
    pumpNumber->setCurrentIndex(2);
    QVERIFY(m_messages.Shown().empty());
    pumpNumber->setCurrentIndex(3);
    QCOMPARE(m_messages.Texts(), (std::vector<std::string>{kProductMessage.toStdString()}));
    QCOMPARE(pumpNumber->currentText(), QStringLiteral("03"));
    Choose(HoseBox(dialog, 0, "FirstTank"), 1);

    // Back on pump 1 the stand-ins are gone.
    pumpNumber->setCurrentIndex(0);
    QVERIFY(!Items(product).contains(QStringLiteral("2: (not defined)")));

    Button(dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    auto expected = before;
    // Two pumps of 36 values come first, then 4 fields of pump 3 itself, then the product of hose
    // A, so the first tank is at 77. It is the one value the test changed; all others must be as
    // before.
    expected[static_cast<std::size_t>(2 * 36 + 4 + 1)] = 1;  // pump 3 hose A first tank
    QVERIFY(PumpsOf(c) == expected);
}

void TestPumpSetupDlg::referenceBeyondTheListIsCleared()
{
    // Only 0..8 can be a reference; anything else shows blank and is not written back.
    m_doc.m_config.SetHose(0, 4, 12, 200, 9, 0);
    // The values 12, 200 and 9 all lie above 8, with 9 the first one out of range. Blank boxes
    // count as unassigned, so the hose passes the check and OK stores 0 in all three places.
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    for (const char* role : {"Product", "FirstTank", "SecondTank"}) {
        QCOMPARE(HoseBox(dialog, 4, role)->currentIndex(), -1);
    }
    Button(dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const auto& hose = m_doc.m_config.pumpSetup[0].hoses[4];
    QCOMPARE((std::vector<int>{hose.product, hose.firstTank, hose.secondTank}), (std::vector<int>{0, 0, 0}));
}

// Unlike hose references, types outside their lists survive OK: the box shows blank and the stored
// number stays. The card reader field is different, since a check box knows only on and off: 5
// shows as checked and is stored as 1.
void TestPumpSetupDlg::typesOutsideTheirListsAreKept()
{
    ConsoleConfig& c = m_doc.m_config;
    c.SetServiceType(0, 7);
    c.SetSelectType(0, 200);
    c.SetTokheimPumpType(0, 3);
    c.SetCardReader(0, 5);

    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    for (const char* name : {"serviceTypeCombo", "selectTypeCombo", "tokheimPumpTypeCombo"}) {
        QVERIFY2(Box(dialog, name)->currentIndex() == -1, name);
    }
    QVERIFY(dialog.findChild<QCheckBox*>("cardReaderCheck")->isChecked());
    Button(dialog, "okButton")->click();
    const auto& pump = c.pumpSetup[0];
    QCOMPARE((std::vector<int>{pump.serviceType, pump.selectType, pump.tokheimPumpType, pump.hasCardReader}),
             (std::vector<int>{7, 200, 3, 1}));
}

void TestPumpSetupDlg::cancelAndCloseChangeNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestPumpSetupDlg::cancelAndCloseChangeNothing()
{
    QFETCH(bool, closeBox);

    // The percent of 40 matters because OK would clear it. If leaving the dialog took the same
    // path as OK, the comparison with the earlier record would show it.
    m_doc.m_config.SetHose(3, 2, 1, 1, 0, 40);
    const auto before = PumpsOf(m_doc.m_config);
    CPumpSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CPumpSetupDlg::configurationCommitted);
    dialog.show();
    ChooseHose(dialog, 0, 5, 5, 6);
    // Moving to pump 4 puts the edits of pump 1 into the working copy, so the test covers edits
    // already taken over as well as those still on screen.
    Box(dialog, "pumpNumberCombo")->setCurrentIndex(3);
    ChooseHose(dialog, 2, 0, 0, 0);
    Box(dialog, "serviceTypeCombo")->setCurrentIndex(2);

    if (closeBox) {
        dialog.close();
    } else {
        Button(dialog, "cancelButton")->click();
    }
    // A new QDialog already has the result Rejected, so the checks on the record, the flags and
    // the signal below carry the real proof.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(PumpsOf(m_doc.m_config) == before);
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

// Supplies main for this test, so the file must be built as its own program. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPumpSetupDlg)
#include "test_pump_setup_dlg.moc"
