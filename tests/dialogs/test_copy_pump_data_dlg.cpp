// Copy Pump Data: choosing the target pumps, and the copy landing in Pump Setup's working copy.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/copy_pump_data_dlg.h"
#include "ui/dialogs/pump_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <vector>

using orvo::ConsoleConfig;
using orvo::COrvoConfigureDoc;
using orvo::test::ScriptedMessages;
using orvo::ui::CCopyPumpDataDlg;
using orvo::ui::CPumpSetupDlg;

namespace {

std::vector<int> PumpOf(const ConsoleConfig& config, int pump)
{
    // The index counts from 0, so pump 3 is index 2. Four pump values come first, then four for
    // each hose, so hose h starts at 4 + 4 * h. Hose B, with h = 1, has its product at 8, its
    // tanks at 9 and 10 and its percent at 11.
    const auto& p = config.pumpSetup[static_cast<std::size_t>(pump)];
    std::vector<int> values{p.serviceType, p.selectType, p.tokheimPumpType, p.hasCardReader};
    for (const auto& hose : p.hoses)
        values.insert(values.end(), {hose.product, hose.firstTank, hose.secondTank, hose.percent});
    return values;
}

std::vector<std::vector<int>> PumpsOf(const ConsoleConfig& config)
{
    // Builds a full copy by value, so a result taken before a dialog runs stays as it was while
    // the record changes.
    std::vector<std::vector<int>> pumps;
    for (int pump = 0; pump < orvo::kPumpCount; ++pump) pumps.push_back(PumpOf(config, pump));
    return pumps;
}

template <class T>
T* Child(QWidget& parent, const QString& name)
{
    T* widget = parent.findChild<T*>(name);
    if (widget == nullptr) qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Takes the pump number as shown on screen, from 1 to 16, while the record and SelectedPumps()
// count from 0.
QCheckBox* PumpCheck(QWidget& dialog, int pumpNumber)
{
    return Child<QCheckBox>(dialog, QStringLiteral("pump%1Check").arg(pumpNumber));
}

// Presses "Copy Pump Data"; the copy dialog that opened, or null.
CCopyPumpDataDlg* OpenCopy(CPumpSetupDlg& pumpSetup)
{
    // Carries out pending deleteLater() calls first, so a copy dialog closed earlier is not left
    // among the children searched below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Child<QPushButton>(pumpSetup, "copyPumpDataButton")->click();
    for (auto* copy : pumpSetup.findChildren<CCopyPumpDataDlg*>()) {
        // The click has to return while the copy dialog is still open, as the tests go on to work
        // it. A hidden child is skipped, so null means that no dialog came up.
        if (copy->isVisible()) return copy;
    }
    return nullptr;
}

}  // namespace

// Data passes through two stages: OK in the copy dialog writes the ticked pumps into Pump Setup's
// working copy, and OK in Pump Setup writes that working copy into the record. The tests stop at
// different stages to show that cancelling either one drops just its own part.
class TestCopyPumpDataDlg : public QObject {
    Q_OBJECT

private slots:
    void init();

    void selectAllTicksAndClearsAllButThePumpOnScreen_data();
    void selectAllTicksAndClearsAllButThePumpOnScreen();
    void copyToAllThenCancelLeavesTheRecord();
    void copyReachesTheRecordWithOk();
    void cancelledCopyCopiesNothing();
    void brokenHoseKeepsTheCopyDialogClosed();

private:
    // Pump 3 on screen with settings of its own.
    static void EditPumpThree(CPumpSetupDlg& dialog)
    {
        // The pump is chosen first, because the other lists edit whichever pump is on screen. The
        // indices set below come back unchanged in the record: 1, 2 and 1 for the pump, then 4, 2
        // and 3 for hose B.
        Child<QComboBox>(dialog, "pumpNumberCombo")->setCurrentIndex(2);
        Child<QComboBox>(dialog, "selectTypeCombo")->setCurrentIndex(1);
        Child<QComboBox>(dialog, "tokheimPumpTypeCombo")->setCurrentIndex(2);
        Child<QCheckBox>(dialog, "cardReaderCheck")->setChecked(true);
        Child<QComboBox>(dialog, "hoseBProductCombo")->setCurrentIndex(4);
        Child<QComboBox>(dialog, "hoseBFirstTankCombo")->setCurrentIndex(2);
        Child<QComboBox>(dialog, "hoseBSecondTankCombo")->setCurrentIndex(3);
    }

    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
};

void TestCopyPumpDataDlg::init()
{
    m_doc.OnNewDocument();
    m_messages.Clear();
    for (int tank = 0; tank < orvo::kTankCount; ++tank) {
        // Done after OnNewDocument(), which would otherwise replace these settings. Tank 0 gets 1,
        // tank 1 gets 2 and so on, so no two tanks are alike.
        m_doc.m_config.SetTank(static_cast<std::uint16_t>(tank), static_cast<std::uint8_t>(tank + 1), 0);
    }
}

void TestCopyPumpDataDlg::selectAllTicksAndClearsAllButThePumpOnScreen_data()
{
    // The row names use the number on screen and the values the index from 0. The first, a middle
    // and the last pump cover both ends of the range.
    QTest::addColumn<int>("pumpOnScreen");
    QTest::newRow("pump 1") << 0;
    QTest::newRow("pump 3") << 2;
    QTest::newRow("pump 16") << 15;
}

void TestCopyPumpDataDlg::selectAllTicksAndClearsAllButThePumpOnScreen()
{
    QFETCH(int, pumpOnScreen);

    CCopyPumpDataDlg dialog(pumpOnScreen, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Copy Pump Data"));
    bool prompted = false;
    for (auto* label : dialog.findChildren<QLabel*>()) {
        prompted = prompted || label->text() == QStringLiteral("Select the pumps to copy data to:");
    }
    QVERIFY(prompted);
    auto* selectAll = Child<QPushButton>(dialog, "selectAllButton");
    QCOMPARE(selectAll->text(), QStringLiteral("Select &All"));

    std::vector<int> others;
    for (int pump = 0; pump < 16; ++pump) {
        QCheckBox* check = PumpCheck(dialog, pump + 1);
        QCOMPARE(orvo::test::Caption(check->text()), QStringLiteral("Pump %1").arg(pump + 1));
        QVERIFY(!check->isChecked());
        // The pump on screen is the source, so it can't be chosen as a target.
        QCOMPARE(check->isEnabled(), pump != pumpOnScreen);
        if (pump != pumpOnScreen) others.push_back(pump);
    }

    // A box ticked by hand does not change what the button does.
    PumpCheck(dialog, pumpOnScreen == 4 ? 6 : 5)->setChecked(true);
    // The box ticked by hand is number 5, or 6 when pump 5 is the source, whose box is disabled.
    // The caption still reads Select All, so the click must tick the rest and not clear.
    selectAll->click();
    QCOMPARE(selectAll->text(), QStringLiteral("Clear &All"));
    // The compare is exact, so the 15 indices have to come back in ascending order with the source
    // left out.
    QCOMPARE(dialog.SelectedPumps(), others);
    QVERIFY(!PumpCheck(dialog, pumpOnScreen + 1)->isChecked());

    selectAll->click();
    QCOMPARE(selectAll->text(), QStringLiteral("Select &All"));
    QVERIFY(dialog.SelectedPumps().empty());
    for (int pump = 1; pump <= 16; ++pump) QVERIFY(!PumpCheck(dialog, pump)->isChecked());
}

void TestCopyPumpDataDlg::copyToAllThenCancelLeavesTheRecord()
{
    // Taken before Pump Setup opens, so it can show that neither the edits nor the copy reached
    // the record.
    const auto before = PumpsOf(m_doc.m_config);
    CPumpSetupDlg pumpSetup(m_doc, m_messages, nullptr);
    pumpSetup.show();
    EditPumpThree(pumpSetup);

    CCopyPumpDataDlg* copy = OpenCopy(pumpSetup);
    QVERIFY(copy != nullptr);
    QVERIFY(!PumpCheck(*copy, 3)->isEnabled());
    Child<QPushButton>(*copy, "selectAllButton")->click();
    Child<QPushButton>(*copy, "okButton")->click();
    QVERIFY(!copy->isVisible());

    // The copy is in the working copy: pump 7 now shows pump 3's settings.
    Child<QComboBox>(pumpSetup, "pumpNumberCombo")->setCurrentIndex(6);
    // Index 1 of the type list, as EditPumpThree() set it on pump 3. Pump 7 was not edited itself,
    // so this value can only come from the copy.
    QCOMPARE(Child<QComboBox>(pumpSetup, "selectTypeCombo")->currentText(), QStringLiteral("Grade"));
    QCOMPARE(Child<QComboBox>(pumpSetup, "hoseBFirstTankCombo")->currentIndex(), 2);
    QVERIFY(Child<QCheckBox>(pumpSetup, "cardReaderCheck")->isChecked());

    Child<QPushButton>(pumpSetup, "cancelButton")->click();
    // Cancel throws away the working copy with everything in it, including a copy that was
    // confirmed with OK in its own dialog.
    QVERIFY(PumpsOf(m_doc.m_config) == before);
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QVERIFY(m_messages.Shown().empty());
}

void TestCopyPumpDataDlg::copyReachesTheRecordWithOk()
{
    ConsoleConfig& c = m_doc.m_config;
    c.SetHose(4, 6, 8, 8, 0, 0);  // pump 5 hose G, overwritten by the copy
    c.SetHose(5, 6, 7, 7, 0, 0);  // pump 6 hose G, not a target
    // Pump 3 holds a service type outside the list: the copy passes on what the pump holds.
    c.SetServiceType(2, 9);
    // Taken after the settings above are made, so pump 6 keeps its hose G in the expected values.
    const auto untouched = PumpsOf(c);

    CPumpSetupDlg pumpSetup(m_doc, m_messages, nullptr);
    pumpSetup.show();
    EditPumpThree(pumpSetup);
    // The list can't show 9, so the copy has to take the value from the pump's data. Taking it
    // from the list would pass on -1.
    QCOMPARE(Child<QComboBox>(pumpSetup, "serviceTypeCombo")->currentIndex(), -1);

    CCopyPumpDataDlg* copy = OpenCopy(pumpSetup);
    QVERIFY(copy != nullptr);
    PumpCheck(*copy, 5)->setChecked(true);
    PumpCheck(*copy, 16)->setChecked(true);
    Child<QPushButton>(*copy, "okButton")->click();
    // The first OK only fills the working copy, and this one carries it into the record.
    Child<QPushButton>(pumpSetup, "okButton")->click();
    QCOMPARE(pumpSetup.result(), int(QDialog::Accepted));

    const std::vector<int> three = PumpOf(c, 2);
    QCOMPARE((std::vector<int>{three[0], three[1], three[2], three[3]}), (std::vector<int>{9, 1, 2, 1}));
    // Hose B starts at position 8 in the layout of PumpOf().
    QCOMPARE((std::vector<int>{three[8], three[9], three[10]}), (std::vector<int>{4, 2, 3}));
    // Compares whole pumps, so the hose G that pump 5 had before must be gone as well.
    QCOMPARE(PumpOf(c, 4), three);
    QCOMPARE(PumpOf(c, 15), three);
    // Holds the direct neighbours of the source 2 and of the targets 4 and 15, where an index that
    // is off by one would show.
    for (int pump : {0, 1, 3, 5, 6, 14}) {
        QCOMPARE(PumpOf(c, pump), untouched[static_cast<std::size_t>(pump)]);
    }
}

void TestCopyPumpDataDlg::cancelledCopyCopiesNothing()
{
    const auto before = PumpsOf(m_doc.m_config);
    CPumpSetupDlg pumpSetup(m_doc, m_messages, nullptr);
    pumpSetup.show();
    // No pump is chosen here, so the edit belongs to pump 1, which Pump Setup shows when it opens.
    Child<QComboBox>(pumpSetup, "serviceTypeCombo")->setCurrentIndex(1);

    CCopyPumpDataDlg* copy = OpenCopy(pumpSetup);
    QVERIFY(copy != nullptr);
    Child<QPushButton>(*copy, "selectAllButton")->click();
    Child<QPushButton>(*copy, "cancelButton")->click();
    Child<QPushButton>(pumpSetup, "okButton")->click();

    const auto after = PumpsOf(m_doc.m_config);
    // Cancelling the copy leaves the working copy as it was, so Pump Setup's OK still stores its
    // own edit to pump 1.
    QCOMPARE(after[0][0], 1);
    for (std::size_t pump = 1; pump < after.size(); ++pump) QCOMPARE(after[pump], before[pump]);
}

void TestCopyPumpDataDlg::brokenHoseKeepsTheCopyDialogClosed()
{
    CPumpSetupDlg pumpSetup(m_doc, m_messages, nullptr);
    pumpSetup.show();
    // Gives hose D a product while its first tank stays unassigned, a state that Pump Setup
    // refuses to copy from.
    Child<QComboBox>(pumpSetup, "hoseDProductCombo")->setCurrentIndex(1);
    QCOMPARE(OpenCopy(pumpSetup), nullptr);
    // Exactly one message is expected, so the press explains the refusal once.
    QCOMPARE(m_messages.Texts(),
             (std::vector<std::string>{
                 "Error! If a hose is assigned a product, then it's first tank cannot be left unassigned."}));
}

QTEST_MAIN(TestCopyPumpDataDlg)
#include "test_copy_pump_data_dlg.moc"
