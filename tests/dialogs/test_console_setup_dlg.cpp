// The console setup dialog: what it shows for a record, what OK stores, what it refuses.

#include "model/orvo_configure_doc.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/console_setup_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <tuple>

using orvo::ConsoleConfig;
using orvo::COrvoConfigureDoc;
using orvo::MessageIcon;
using orvo::test::ScriptedMessages;
using orvo::ui::CConsoleSetupDlg;

namespace {

// Every field the dialog can touch, for "the record is unchanged" checks.
auto SetupOf(const ConsoleConfig& c)
{
    // The tuple holds copies, so a result taken before a dialog runs is a true snapshot. Positions
    // count from 0 and are used by number elsewhere: autoAuthorize is 9, maxPreset 12 and
    // cardReaderBaud 13. A new field in the middle would shift them.
    return std::tuple(c.consoleType, c.pumpMaker, c.audioCollect, c.audioCall, c.autoPrint, c.prepayOnly,
                      c.stackedSales, c.discount, c.forcePaymentSelection, c.autoAuthorize, c.debitSales,
                      c.useKestrelPrinter, c.maxPreset, c.cardReaderBaud);
}

// The order is shared with the captions list in showsTheListsAndCaptions() and the flags array in
// okStoresEveryControl(), which are matched by index. It differs from the order in SetupOf().
const char* const kCheckNames[] = {"autoPrintCheck",     "prepayOnlyCheck",       "forcePaymentSelectionCheck",
                                   "debitSalesCheck",    "stackedSalesCheck",     "discountCheck",
                                   "autoAuthorizeCheck", "useKestrelPrinterCheck"};

template <class T>
T* Child(QWidget& dialog, const char* name)
{
    // A wrong name ends the whole run through qFatal(), so callers may use the result without a
    // null check.
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

// The tests share one pattern: put values into the record, build the dialog, work its widgets by
// object name, leave it by OK or otherwise, then check the record, the document's flags and the
// configurationCommitted signal. The record is filled before the dialog is built, because the
// controls are expected to show its values right after construction.
class TestConsoleSetupDlg : public QObject {
    Q_OBJECT

private slots:
    void init();

    void showsTheListsAndCaptions();
    void tabOrderFollowsTheColumns();
    void consoleType_data();
    void consoleType();
    void presetIsShownRightAlignedAndStoredBack_data();
    void presetIsShownRightAlignedAndStoredBack();
    void presetFieldTakesFiveDigitsOnly();
    void refusedPresetStoresNothing_data();
    void refusedPresetStoresNothing();
    void okStoresEveryControl();
    void okWithoutChangeStillFlagsTheDocument();
    void valuesOutsideTheirListsAreKept();
    void cancelAndCloseChangeNothing_data();
    void cancelAndCloseChangeNothing();

private:
    // Changes every control away from what the default record holds.
    static void ChangeEverything(CConsoleSetupDlg& dialog)
    {
        // pumpMakerCombo is left out because the dialog shows it disabled. The preset 1234 is a
        // valid one, so a test that wants a refusal has to overwrite it after this call.
        Child<QComboBox>(dialog, "consoleTypeCombo")->setCurrentIndex(1);
        Child<QComboBox>(dialog, "audioCollectCombo")->setCurrentIndex(0);
        Child<QComboBox>(dialog, "audioCallCombo")->setCurrentIndex(1);
        Child<QComboBox>(dialog, "cardReaderBaudCombo")->setCurrentIndex(3);
        Child<QLineEdit>(dialog, "maxPresetEdit")->setText(QStringLiteral("1234"));
        for (const char* name : kCheckNames) Child<QCheckBox>(dialog, name)->setChecked(true);
    }

    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
};

void TestConsoleSetupDlg::init()
{
    // Gives every test and every data row a fresh default record and cleared flags, since m_doc
    // lives through the whole run.
    m_doc.OnNewDocument();
    m_messages.Clear();
}

void TestConsoleSetupDlg::showsTheListsAndCaptions()
{
    // The stored number is the index in the list, counted from 0, so 3 selects the fourth item.
    m_doc.m_config.pumpMaker = 3;
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Console Setup"));
    QCOMPARE(Items(Child<QComboBox>(dialog, "consoleTypeCombo")), (QStringList{"8", "16"}));
    auto* maker = Child<QComboBox>(dialog, "pumpMakerCombo");
    QCOMPARE(Items(maker), (QStringList{"None", "APS", "Bennett", "Gilbarco", "Tokheim", "Wayne"}));
    // The maker can't be changed here, yet its current value must still be readable.
    QVERIFY(!maker->isEnabled());
    QCOMPARE(maker->currentText(), QStringLiteral("Gilbarco"));
    const QStringList audio{"Repeat Beep", "Single Beep", "Off"};
    QCOMPARE(Items(Child<QComboBox>(dialog, "audioCollectCombo")), audio);
    QCOMPARE(Items(Child<QComboBox>(dialog, "audioCallCombo")), audio);
    QCOMPARE(Items(Child<QComboBox>(dialog, "cardReaderBaudCombo")),
             (QStringList{"9600", "4800", "2400", "1200"}));

    // Pure selection lists, each named by its label.
    for (auto* box : dialog.findChildren<QComboBox*>()) {
        // Goes over every combo box found in the dialog, so one added later without a buddy label
        // fails here, and the object name in the message tells which.
        QVERIFY2(!box->isEditable(), qPrintable(box->objectName()));
        bool labelled = false;
        for (auto* label : dialog.findChildren<QLabel*>()) labelled = labelled || label->buddy() == box;
        QVERIFY2(labelled, qPrintable(box->objectName()));
    }
    const QStringList captions{"Enable auto print",  "Enable prepay only",   "Force payment selection",
                               "Enable debit sales", "Enable stacked sales", "Enable discount",
                               "Auto authorize",     "Use Kestrel printer"};
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(orvo::test::Caption(Child<QCheckBox>(dialog, kCheckNames[i])->text()), captions[i]);
    }
    QVERIFY(Child<QPushButton>(dialog, "okButton")->isDefault());
}

void TestConsoleSetupDlg::tabOrderFollowsTheColumns()
{
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QStringList order;
    QWidget* start = Child<QComboBox>(dialog, "consoleTypeCombo");
    QWidget* widget = start;
    // Follows the focus chain round until it is back at the start. The chain also contains widgets
    // that Tab skips, such as labels, so the focus policy filters them. A disabled list still
    // counts, which is why pumpMakerCombo is expected below. The limit of 40 names stops the walk
    // if it never returns to the start.
    do {
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 40);
    QCOMPARE(order,
             (QStringList{"consoleTypeCombo", "pumpMakerCombo", "maxPresetEdit", "audioCollectCombo",
                          "audioCallCombo", "cardReaderBaudCombo", "autoPrintCheck", "prepayOnlyCheck",
                          "forcePaymentSelectionCheck", "debitSalesCheck", "stackedSalesCheck", "discountCheck",
                          "autoAuthorizeCheck", "useKestrelPrinterCheck", "okButton", "cancelButton"}));
}

void TestConsoleSetupDlg::consoleType_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("storedByOk");

    QTest::newRow("8") << 8 << "8" << 8;
    QTest::newRow("16") << 16 << "16" << 16;
    // Whatever is not 8 shows as 16, and OK then writes 16 over the odd value. This differs from
    // the other lists, which keep a value they can't show.
    QTest::newRow("0 shows as 16") << 0 << "16" << 16;
    QTest::newRow("12 shows as 16") << 12 << "16" << 16;
    QTest::newRow("-1 shows as 16") << -1 << "16" << 16;
}

void TestConsoleSetupDlg::consoleType()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, storedByOk);

    m_doc.m_config.consoleType = stored;
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QCOMPARE(Child<QComboBox>(dialog, "consoleTypeCombo")->currentText(), shown);
    Child<QPushButton>(dialog, "okButton")->click();
    // The dialog was never shown or executed. Accepting it sets the result all the same, so the
    // test needs no event loop.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_doc.m_config.consoleType, storedByOk);
}

void TestConsoleSetupDlg::presetIsShownRightAlignedAndStoredBack_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    // The text is padded to the five characters of the largest value: four blanks before 7, two
    // before 500, none before 65535.
    QTest::newRow("7") << 7 << "    7";
    QTest::newRow("500") << 500 << "  500";
    QTest::newRow("65535") << 65535 << "65535";
}

void TestConsoleSetupDlg::presetIsShownRightAlignedAndStoredBack()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);

    m_doc.m_config.maxPreset = stored;
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QCOMPARE(Child<QLineEdit>(dialog, "maxPresetEdit")->text(), shown);
    // OK reads the padded text back, so the leading blanks must not count as an error or change
    // the number.
    Child<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_doc.m_config.maxPreset, stored);
    QVERIFY(m_messages.Shown().empty());
}

void TestConsoleSetupDlg::presetFieldTakesFiveDigitsOnly()
{
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    auto* edit = Child<QLineEdit>(dialog, "maxPresetEdit");
    edit->clear();
    // The x, the dash, the dot and the blank are refused, which leaves 12345678. The field is full
    // after 5, so 6, 7 and 8 are dropped.
    QTest::keyClicks(edit, QStringLiteral("1x2-3.4 5678"));
    QCOMPARE(edit->text(), QStringLiteral("12345"));

    // Typing after the blanks of the shown value still works.
    edit->setText(QStringLiteral("    7"));
    // Position 5 is the end of the text. Backspace removes the 7 and frees one place, so the 9
    // fits behind the four blanks.
    edit->setCursorPosition(5);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("9"));
    QCOMPARE(edit->text(), QStringLiteral("    9"));
    Child<QPushButton>(dialog, "okButton")->click();
    QCOMPARE(m_doc.m_config.maxPreset, 9);
}

void TestConsoleSetupDlg::refusedPresetStoresNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString zero = QString::fromLatin1(CConsoleSetupDlg::kPresetZeroMessage);
    const QString range = QString::fromLatin1(CConsoleSetupDlg::kPresetRangeMessage);
    // Pins the wording of both constants, since the rows below use the constants themselves and
    // would follow any change to them.
    QCOMPARE(zero, QStringLiteral("Maximum preset must be greater than 0."));
    QCOMPARE(range, QStringLiteral("Maximum preset must be between 1 and 65535."));

    // An empty field and one holding only blanks count as 0 and get the same message as a typed 0.
    QTest::newRow("empty") << "" << zero;
    QTest::newRow("0") << "0" << zero;
    QTest::newRow("00000") << "00000" << zero;
    QTest::newRow("blanks") << "     " << zero;
    // Not cut to the low 16 bits: 65536 would become 0 and 70000 would become 4464.
    QTest::newRow("65536") << "65536" << range;
    QTest::newRow("70000") << "70000" << range;
    // The largest number five digits can form. The limit lies between 65535, which the preset test
    // above stores, and 65536.
    QTest::newRow("99999") << "99999" << range;
}

void TestConsoleSetupDlg::refusedPresetStoresNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    m_doc.m_config.maxPreset = 500;
    // Taken after the preset is set to 500, so the snapshot holds the values the refusal must
    // leave in place.
    const auto before = SetupOf(m_doc.m_config);
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CConsoleSetupDlg::configurationCommitted);
    dialog.show();
    // QApplication::focusWidget() gives a widget only while one of the application's windows is
    // active, so the focus check below depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // All other controls are changed too, so an OK that stored some fields before checking the
    // preset would be noticed. The refused text comes after this call, which itself writes 1234
    // into the field.
    ChangeEverything(dialog);
    auto* edit = Child<QLineEdit>(dialog, "maxPresetEdit");
    edit->setText(text);
    Child<QPushButton>(dialog, "okButton")->click();

    QCOMPARE(m_messages.Texts(), (std::vector<std::string>{message.toStdString()}));
    QCOMPARE(m_messages.Shown().front().icon, MessageIcon::kError);
    // The refusal has to put the cursor back in the field that needs correcting, with the dialog
    // still open.
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(dialog.isVisible());
    QVERIFY(SetupOf(m_doc.m_config) == before);
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

void TestConsoleSetupDlg::okStoresEveryControl()
{
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CConsoleSetupDlg::configurationCommitted);
    ChangeEverything(dialog);
    Child<QPushButton>(dialog, "okButton")->click();

    // A reference into the document's record, so it also shows what each later dialog in the loop
    // stores.
    const ConsoleConfig& c = m_doc.m_config;
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Listed in the order of SetupOf(): type 16 from index 1, maker still 0, collect 0, call 1,
    // the eight flags, the preset, and index 3 for the baud rate.
    QVERIFY(SetupOf(c) == std::tuple(16, 0, 0, 1, std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{1},
                                     std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{1}, std::uint8_t{1},
                                     std::uint8_t{1}, 1234, 3));
    QCOMPARE(committed.count(), 1);

    // Unticking stores 0 again; every flag lands in its own field.
    for (std::size_t ticked = 0; ticked < std::size(kCheckNames); ++ticked) {
        // With all flags at 1, as above, two swapped fields would go unnoticed. Ticking one box
        // per round, eight rounds in all, shows which field each box writes.
        m_doc.m_config.ResetConsoleSetup();
        CConsoleSetupDlg again(m_doc, m_messages, nullptr);
        for (std::size_t i = 0; i < std::size(kCheckNames); ++i) {
            Child<QCheckBox>(again, kCheckNames[i])->setChecked(i == ticked);
        }
        Child<QPushButton>(again, "okButton")->click();
        // Has to follow the order of kCheckNames, because position i is compared with box i.
        const std::uint8_t flags[] = {c.autoPrint,    c.prepayOnly, c.forcePaymentSelection, c.debitSales,
                                      c.stackedSales, c.discount,   c.autoAuthorize,         c.useKestrelPrinter};
        for (std::size_t i = 0; i < std::size(flags); ++i) {
            QCOMPARE(int(flags[i]), i == ticked ? 1 : 0);
        }
    }
}

void TestConsoleSetupDlg::okWithoutChangeStillFlagsTheDocument()
{
    ConsoleConfig& c = m_doc.m_config;
    c.consoleType = 16;
    c.pumpMaker = 5;
    c.audioCollect = 1;
    c.audioCall = 0;
    c.cardReaderBaud = 2;
    c.discount = 1;
    c.autoAuthorize = 7;  // any nonzero flag shows ticked and goes back as 1
    c.maxPreset = 250;
    auto expected = SetupOf(c);
    // Position 9 is autoAuthorize, the one field expected to change: 7 goes in and 1 comes back.
    std::get<9>(expected) = 1;

    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CConsoleSetupDlg::configurationCommitted);
    QVERIFY(Child<QCheckBox>(dialog, "autoAuthorizeCheck")->isChecked());
    Child<QPushButton>(dialog, "okButton")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SetupOf(c) == expected);
    // OK counts as a commit even when nothing was edited: both flags are set and the signal is
    // sent once.
    QVERIFY(m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 1);
    QCOMPARE(committed.count(), 1);
    QVERIFY(m_messages.Shown().empty());
}

void TestConsoleSetupDlg::valuesOutsideTheirListsAreKept()
{
    ConsoleConfig& c = m_doc.m_config;
    // Each value lies just outside or beyond its list: makers run from 0 to 5, audio settings from
    // 0 to 2, baud rates from 0 to 3.
    c.pumpMaker = 9;
    c.audioCollect = -1;
    c.audioCall = 3;
    c.cardReaderBaud = 4;

    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    for (const char* name : {"pumpMakerCombo", "audioCollectCombo", "audioCallCombo", "cardReaderBaudCombo"}) {
        QVERIFY2(Child<QComboBox>(dialog, name)->currentIndex() == -1, name);
    }
    Child<QPushButton>(dialog, "okButton")->click();
    // The list has no selection and reports -1. Storing that index would turn the 9 into -1, so OK
    // must leave the field alone when nothing is selected.
    QCOMPARE(c.pumpMaker, 9);
    QCOMPARE(c.audioCollect, -1);
    QCOMPARE(c.audioCall, 3);
    QCOMPARE(c.cardReaderBaud, 4);
}

void TestConsoleSetupDlg::cancelAndCloseChangeNothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Escape") << 2;
}

void TestConsoleSetupDlg::cancelAndCloseChangeNothing()
{
    QFETCH(int, way);

    m_doc.SetModifiedFlag(false);
    const auto before = SetupOf(m_doc.m_config);
    CConsoleSetupDlg dialog(m_doc, m_messages, nullptr);
    QSignalSpy committed(&dialog, &CConsoleSetupDlg::configurationCommitted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Edits are made before leaving, since otherwise an unchanged record would prove nothing.
    ChangeEverything(dialog);

    if (way == 0) Child<QPushButton>(dialog, "cancelButton")->click();
    if (way == 1) dialog.close();
    if (way == 2) QTest::keyClick(&dialog, Qt::Key_Escape);

    // Needed beside the result check: Rejected is 0, which is also what result() returns before a
    // dialog is closed.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(SetupOf(m_doc.m_config) == before);
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QCOMPARE(committed.count(), 0);
}

QTEST_MAIN(TestConsoleSetupDlg)
#include "test_console_setup_dlg.moc"
