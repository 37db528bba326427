// Receipt header and keypad setup: what they show, what OK stores and what it refuses.

#include "support/pump_maker_rows.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/keypad_setup_dlg.h"
#include "ui/dialogs/receipt_header_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using orvo::COrvoConfigureDoc;
using orvo::PumpMaker;
using orvo::test::ScriptedMessages;
using orvo::ui::CKeypadSetupDlg;
using orvo::ui::CReceiptHeaderDlg;

namespace {

// Reads a stored line with its padding. The getter hands out a view, so the characters are copied
// into a string that no longer depends on the document.
std::string Line(const COrvoConfigureDoc& doc, int index)
{
    std::string_view line;
    doc.m_config.GetReceiptLine(static_cast<std::uint16_t>(index), line);
    return std::string(line);
}

QLineEdit* Field(QWidget& dialog, const char* name) { return orvo::test::Child<QLineEdit>(dialog, name); }

void Click(QWidget& dialog, const char* name) { orvo::test::Child<QPushButton>(dialog, name)->click(); }

}  // namespace

// There is no init slot here: tests that depend on the document's contents call Fresh first.
// receiptLinesShowTwentyCharactersInFixedPitch does not, as it only measures how the fields are
// drawn.
class TestReceiptKeypadDlg : public QObject {
    Q_OBJECT

private slots:
    void receiptLinesShowWithoutPaddingAndStoreAsTyped();
    void receiptCancelChangesNothing();
    void receiptLinesShowTwentyCharactersInFixedPitch();
    void keypadStoresCodesInIndexOrder();
    void keypadRefusesOutOfRange_data();
    void keypadRefusesOutOfRange();
    void keypadSevenAndUnusedReadLeadingDigits();
    void doubleKeysFollowPumpMaker_data();
    void doubleKeysFollowPumpMaker();
    void doubleKeysToggleAndAreNotStored();

private:
    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;

    // Later checks rely on DeleteContents leaving blank receipt lines, key codes of 0 and
    // m_bNeedsSync at 0. The modified flag and the messages are reset here so that what a test
    // finds afterwards comes from its own actions.
    void Fresh()
    {
        m_doc.DeleteContents();
        m_doc.SetModifiedFlag(false);
        m_messages.Clear();
    }
};

// Lines are stored at a fixed 20 characters but shown without the blanks at the end. Blanks at the
// start are part of the text and stay: "  Main Street" has 13 characters and is stored with 7
// more. OK writes all four lines, so the untouched fourth comes back as 20 blanks.
void TestReceiptKeypadDlg::receiptLinesShowWithoutPaddingAndStoreAsTyped()
{
    Fresh();
    m_doc.m_config.SetReceiptLine(0, "ABC");
    m_doc.m_config.SetReceiptLine(1, "  Main Street");
    CReceiptHeaderDlg dialog(m_doc, m_messages);
    QSignalSpy committed(&dialog, &CReceiptHeaderDlg::configurationCommitted);
    QCOMPARE(Field(dialog, "line1Edit")->text(), QStringLiteral("ABC"));
    QCOMPARE(Field(dialog, "line2Edit")->text(), QStringLiteral("  Main Street"));
    QCOMPARE(Field(dialog, "line1Edit")->maxLength(), 20);

    Field(dialog, "line3Edit")->setText(QStringLiteral("12345678901234567890"));
    Click(dialog, "okButton");

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Line(m_doc, 0), std::string("ABC                 "));
    QCOMPARE(Line(m_doc, 1), std::string("  Main Street       "));
    QCOMPARE(Line(m_doc, 2), std::string("12345678901234567890"));
    QCOMPARE(Line(m_doc, 3), std::string(20, ' '));
    QVERIFY(m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 1);
    QCOMPARE(committed.count(), 1);
}

void TestReceiptKeypadDlg::receiptLinesShowTwentyCharactersInFixedPitch()
{
    CReceiptHeaderDlg dialog(m_doc, m_messages);
    dialog.show();
    // Measuring waits until the window is really on screen, when its layout has given the fields
    // their final width.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int line = 1; line <= 4; ++line) {
        auto* edit = orvo::test::Child<QLineEdit>(dialog, qPrintable(QStringLiteral("line%1Edit").arg(line)));
        // Fixed pitch as drawn: the font's own flag differs between font packages.
        const QFontMetrics metrics(edit->font());
        // Four narrow and four wide letters take the same width only if every character is drawn
        // equally wide.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
                 metrics.horizontalAdvance(QStringLiteral("WWWW")));
        QVERIFY2(orvo::test::ShowsWhole(*edit, QString(20, QLatin1Char('W'))), qPrintable(QString::number(line)));
    }
}

void TestReceiptKeypadDlg::receiptCancelChangesNothing()
{
    Fresh();
    CReceiptHeaderDlg dialog(m_doc, m_messages);
    Field(dialog, "line1Edit")->setText(QStringLiteral("Changed"));
    Click(dialog, "cancelButton");
    QCOMPARE(Line(m_doc, 0), std::string(20, ' '));
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
}

void TestReceiptKeypadDlg::keypadStoresCodesInIndexOrder()
{
    Fresh();
    m_doc.m_config.pumpMaker = static_cast<int>(PumpMaker::kGilbarco);
    for (int key = 0; key < orvo::kKeyCodeCount; ++key) {
        // Each key gets a code of its own, 100 plus its index, so two swapped fields would show up
        // as wrong numbers.
        m_doc.m_config.SetKeyCode(static_cast<std::uint16_t>(key), static_cast<std::uint8_t>(100 + key));
    }
    CKeypadSetupDlg dialog(m_doc, m_messages);
    // Each key index has its own field, showing its stored code.
    for (int key = 0; key < orvo::kKeyCodeCount; ++key) {
        QCOMPARE(dialog.KeyField(key)->text(), QString::number(100 + key));
    }
    // These compare the widgets themselves, not their texts, and so tie the named fields to their
    // indexes. Yes has two of them: index 1 for its first code and 22 for its second.
    QCOMPARE(Field(dialog, "yesKeyEdit"), dialog.KeyField(1));
    QCOMPARE(Field(dialog, "yesKeySecondEdit"), dialog.KeyField(22));
    QCOMPARE(Field(dialog, "unusedKeyEdit"), dialog.KeyField(0));
    QCOMPARE(Field(dialog, "fiveKeyEdit"), dialog.KeyField(17));

    dialog.KeyField(3)->clear();  // an empty field is stored as 0
    dialog.KeyField(4)->setText(QStringLiteral("255"));
    Click(dialog, "okButton");

    QVERIFY(m_messages.Shown().empty());
    // Starts at a value other than the expected 0, so a getter that left it untouched could not
    // pass as a stored 0.
    std::uint8_t code = 1;
    m_doc.m_config.GetKeyCode(3, code);
    QCOMPARE(code, std::uint8_t{0});
    m_doc.m_config.GetKeyCode(4, code);
    QCOMPARE(code, std::uint8_t{255});
    // Second codes are stored as shown, although Gilbarco keeps their fields disabled.
    m_doc.m_config.GetKeyCode(30, code);
    QCOMPARE(code, std::uint8_t{130});
    QVERIFY(m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 1);
}

// The rows cover values just above the range, below it and far beyond it. Twenty nines do not fit
// even into 64 bits, so the dialog must refuse such input and not let it wrap round to a small
// number.
void TestReceiptKeypadDlg::keypadRefusesOutOfRange_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("256 in Enter") << 8 << QStringLiteral("256");
    QTest::newRow("-3 in Seven") << 19 << QStringLiteral("-3");
    QTest::newRow("999 in Unused") << 0 << QStringLiteral("999");
    QTest::newRow("long digits") << 15 << QStringLiteral("99999999999999999999");
}

// One bad field must block the whole OK: key 12 holds a valid 7 and still stays 0 in the record.
// The dialog remains open with the focus on the field to correct.
void TestReceiptKeypadDlg::keypadRefusesOutOfRange()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    Fresh();
    CKeypadSetupDlg dialog(m_doc, m_messages);
    dialog.show();
    // Keyboard focus is checked after the click, and a widget can hold it only in a window that is
    // actually shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.KeyField(key)->setText(text);
    dialog.KeyField(12)->setText(QStringLiteral("7"));  // valid, must not be stored
    Click(dialog, "okButton");

    QCOMPARE(m_messages.Shown().size(), std::size_t{1});
    QCOMPARE(m_messages.LastText(), std::string("Error! Key code values must be between 0 and 255."));
    QCOMPARE(m_messages.Shown().front().icon, orvo::MessageIcon::kError);
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.KeyField(key)));
    std::uint8_t code = 1;
    m_doc.m_config.GetKeyCode(12, code);
    QCOMPARE(code, std::uint8_t{0});
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
}

void TestReceiptKeypadDlg::keypadSevenAndUnusedReadLeadingDigits()
{
    Fresh();
    CKeypadSetupDlg dialog(m_doc, m_messages);
    dialog.show();
    // Digits-only fields refuse letters as they are typed; Seven and Unused take any text.
    dialog.KeyField(13)->clear();
    // Key clicks arrive one at a time as real typing does, so the field can drop the "x" and keep
    // "42". They add to the text already there, which is why the field is cleared first.
    QTest::keyClicks(dialog.KeyField(13), QStringLiteral("4x2"));
    QCOMPARE(dialog.KeyField(13)->text(), QStringLiteral("42"));
    dialog.KeyField(19)->clear();
    QTest::keyClicks(dialog.KeyField(19), QStringLiteral("12x"));
    QCOMPARE(dialog.KeyField(19)->text(), QStringLiteral("12x"));
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // this stores 9, just as "12x" in Seven stores 12.
    dialog.KeyField(0)->setText(QStringLiteral("  9 lives"));
    Click(dialog, "okButton");

    std::uint8_t code = 0;
    m_doc.m_config.GetKeyCode(19, code);
    QCOMPARE(code, std::uint8_t{12});
    m_doc.m_config.GetKeyCode(0, code);
    QCOMPARE(code, std::uint8_t{9});
    m_doc.m_config.GetKeyCode(13, code);
    QCOMPARE(code, std::uint8_t{42});
}

void TestReceiptKeypadDlg::doubleKeysFollowPumpMaker_data()
{
    orvo::test::PumpMakerRows({orvo::PumpMaker::kNone, orvo::PumpMaker::kTokheim});
}

// The maker decides only whether the check box can be used. It starts unchecked for every maker,
// so the fields for second codes start disabled in each row.
void TestReceiptKeypadDlg::doubleKeysFollowPumpMaker()
{
    QFETCH(int, maker);
    QFETCH(bool, enabled);
    Fresh();
    m_doc.m_config.pumpMaker = maker;
    CKeypadSetupDlg dialog(m_doc, m_messages);
    auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("doubleKeysCheck"));
    QVERIFY(check != nullptr);
    QCOMPARE(check->isEnabled(), enabled);
    QVERIFY(!check->isChecked());
    for (int key = orvo::kFirstSecondCodeKey; key < orvo::kKeyCodeCount; ++key) {
        QVERIFY(!dialog.KeyField(key)->isEnabled());
    }
}

void TestReceiptKeypadDlg::doubleKeysToggleAndAreNotStored()
{
    Fresh();
    // The check box must be enabled for this test, since click does nothing on a disabled button.
    m_doc.m_config.pumpMaker = static_cast<int>(PumpMaker::kTokheim);
    {
        CKeypadSetupDlg dialog(m_doc, m_messages);
        auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("doubleKeysCheck"));
        check->click();
        for (int key = orvo::kFirstSecondCodeKey; key < orvo::kKeyCodeCount; ++key) {
            QVERIFY(dialog.KeyField(key)->isEnabled());
        }
        dialog.KeyField(22)->setText(QStringLiteral("77"));
        // Switching off and on again must only disable and enable the fields. The 77 typed before
        // has to survive that and reach the record.
        check->click();
        QVERIFY(!dialog.KeyField(31)->isEnabled());
        check->click();
        Click(dialog, "okButton");
    }
    std::uint8_t code = 0;
    m_doc.m_config.GetKeyCode(22, code);
    QCOMPARE(code, std::uint8_t{77});

    CKeypadSetupDlg reopened(m_doc, m_messages);
    // The code was stored but the check box state was not, so a reopened dialog shows 77 in a
    // disabled field.
    QVERIFY(!reopened.findChild<QCheckBox*>(QStringLiteral("doubleKeysCheck"))->isChecked());
    QVERIFY(!reopened.KeyField(22)->isEnabled());
    QCOMPARE(reopened.KeyField(22)->text(), QStringLiteral("77"));
}

// This file has its own main as well, so it cannot be linked into one program with another
// QTEST_MAIN file.
QTEST_MAIN(TestReceiptKeypadDlg)
#include "test_receipt_keypad_dlg.moc"
