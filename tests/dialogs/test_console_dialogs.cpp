// Passwords and date/time: commands on the connected console, reported in message boxes,
// with nothing sent when the input is refused and nothing flagged in the document.

#include "link/connection.h"
#include "sim/simulated_console.h"
#include "support/fake_console_link.h"
#include "support/scripted_messages.h"
#include "support/widget_lookup.h"
#include "ui/dialogs/date_time_dlg.h"
#include "ui/dialogs/passwords_dlg.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

using orvo::Connection;
using orvo::COrvoConfigureDoc;
using orvo::DirectConnection;
using orvo::MessageIcon;
using orvo::test::ScriptedMessages;
using orvo::ui::CDateTimeDlg;
using orvo::ui::CPasswordsDlg;

namespace {

QPushButton* Button(QWidget& dialog, const char* name) { return orvo::test::Child<QPushButton>(dialog, name); }

QLineEdit* Mask(QWidget& dialog, const char* name) { return orvo::test::Child<QLineEdit>(dialog, name); }

// Sends key events instead of calling setText(), so the field's own input rules decide which
// characters are kept. The cursor goes to position 0 first, so the typing starts at the front of
// the field wherever focus had left it.
void Type(QLineEdit* field, const QString& digits)
{
    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClicks(field, digits);
}

}  // namespace

// Each test drives a real dialog over a DirectConnection to a simulated console, then checks three
// places: the scripted messages for what the user was told, the simulator for what crossed the
// link, and the document for what must stay unflagged. The document, the messages and the fake
// link outlive a single test, so init() has to put them back.
class TestConsoleDialogs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after every test function, and for each row of a
    // data-driven one, so every row gets a console and a link of its own.
    void init();
    void cleanup();

    void setButtonsNeedFourDigitsInBothFields();
    void passwordFieldsShowHowManyDigitsTheyHold_data();
    void passwordFieldsShowHowManyDigitsTheyHold();
    void mismatchSendsNothing();
    void passwordsReachTheConsole();
    void everyButtonRefusesWithoutConnection();
    void setDateAndTimeSendPickedValues();
    void getDateAndTimeShowConsoleValues();
    void failedCommandsAreReported();
    void windowKeepsTurningWhileTheConsoleIsSilent();

private:
    // The console link the dialogs take, connected over m_link.
    const orvo::ConsoleLink& Link()
    {
        // Set again on every call because init() makes a new m_link for each test while
        // m_consoleLink stays. A pointer kept from an earlier test would refer to a destroyed
        // connection. The result is a reference to a member, so it outlives the dialogs the tests
        // build on the stack.
        m_consoleLink.connected = true;
        m_consoleLink.openConnection = m_link.get();
        return m_consoleLink;
    }

    COrvoConfigureDoc m_doc;
    ScriptedMessages m_messages;
    // Declared before m_link, so the link is also destroyed first when the test object itself goes
    // away, the same order cleanup() follows.
    std::unique_ptr<orvo::sim::SimulatedConsole> m_sim;
    std::unique_ptr<DirectConnection> m_link;
    orvo::test::FakeConsoleLink m_consoleLink;
};

void TestConsoleDialogs::init()
{
    // The document is shared by all tests. The modified flag is cleared after the contents, so
    // later IsModified() checks start from false whatever emptying the document does to it.
    m_doc.DeleteContents();
    m_doc.SetModifiedFlag(false);
    m_messages.Clear();
    m_sim = std::make_unique<orvo::sim::SimulatedConsole>();
    // The simulator has to be started before its device path is handed to the connection below. A
    // failed compare returns from init() at once, so the later steps don't run on a half-made
    // setup.
    QCOMPARE(m_sim->Start(), 0);
    orvo::ConnectionError result{-1};
    m_link = std::make_unique<DirectConnection>(m_sim->DevicePath().c_str(), &result);
    QCOMPARE(result, orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->SetBaudRate(9600), orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->SetParity(0), orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->SetByteSize(8), orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->SetStopBits(0), orvo::ConnectionError::kNoError);
    // The 300 ms limit bounds how long a silent console can hold up a test: a command that is
    // tried four times gives up after about 1.2 seconds.
    QCOMPARE(m_link->SetReadTotalTimeout(0, 300), orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->SetWriteTotalTimeout(0, 300), orvo::ConnectionError::kNoError);
    QCOMPARE(m_link->Open(), orvo::ConnectionError::kNoError);
}

void TestConsoleDialogs::cleanup()
{
    // The pointer is null if init() returned before it created the link.
    if (m_link) m_link->Close();
    // The link goes before the simulator, because it was opened on the device that the simulator
    // provides.
    m_link.reset();
    m_sim.reset();
}

void TestConsoleDialogs::setButtonsNeedFourDigitsInBothFields()
{
    CPasswordsDlg dialog(m_doc, m_messages, Link());
    dialog.show();
    QPushButton* set = Button(dialog, "setManagerButton");
    QVERIFY(!set->isEnabled());
    QVERIFY(!Button(dialog, "setAttendantButton")->isEnabled());
    // Counting digits as password/confirm, the test goes through 3/3, 3/4, 4/4, 4/3 and back to
    // 4/4. The button may be enabled at 4/4 only, so the length of one field is not enough.
    Type(Mask(dialog, "managerPasswordEdit"), QStringLiteral("123"));
    Type(Mask(dialog, "managerConfirmEdit"), QStringLiteral("123"));
    QVERIFY(!set->isEnabled());
    // Types directly instead of through Type(), which would move the cursor to the front and put
    // the 4 before the 1.
    QTest::keyClicks(Mask(dialog, "managerConfirmEdit"), QStringLiteral("4"));
    QVERIFY(!set->isEnabled());  // the first field still has three
    QTest::keyClicks(Mask(dialog, "managerPasswordEdit"), QStringLiteral("4"));
    QVERIFY(set->isEnabled());
    QTest::keyClick(Mask(dialog, "managerConfirmEdit"), Qt::Key_Backspace);
    QVERIFY(!set->isEnabled());
    // A digit typed after End is kept.
    QTest::keyClick(Mask(dialog, "managerConfirmEdit"), Qt::Key_End);
    QTest::keyClicks(Mask(dialog, "managerConfirmEdit"), QStringLiteral("4"));
    QCOMPARE(Mask(dialog, "managerConfirmEdit")->text(), QStringLiteral("1234"));
    QVERIFY(set->isEnabled());
    // The attendant fields are still empty, so this shows that each button follows its own pair of
    // fields and not the manager's.
    QVERIFY(!Button(dialog, "setAttendantButton")->isEnabled());
}

// Each row gives the keys pressed and the text the field must hold afterwards. The held text also
// sets the expected number of bullets.
void TestConsoleDialogs::passwordFieldsShowHowManyDigitsTheyHold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("three digits") << QStringLiteral("123") << QStringLiteral("123");
    QTest::newRow("four digits") << QStringLiteral("1234") << QStringLiteral("1234");
    QTest::newRow("a fifth digit is refused") << QStringLiteral("12345") << QStringLiteral("1234");
    // A refused key doesn't end the input: 1 is kept, a is dropped, 2 lands directly after the 1,
    // and b is dropped.
    QTest::newRow("letters are refused") << QStringLiteral("1a2b") << QStringLiteral("12");
}

void TestConsoleDialogs::passwordFieldsShowHowManyDigitsTheyHold()
{
    QFETCH(QString, typed);
    QFETCH(QString, held);
    CPasswordsDlg dialog(m_doc, m_messages, Link());
    dialog.show();
    QLineEdit* field = Mask(dialog, "managerPasswordEdit");
    Type(field, typed);
    QCOMPARE(field->text(), held);
    // With this echo mode text() still returns the real digits while displayText() returns what is
    // painted, which is why the two are compared separately.
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // One bullet per digit held, none for the digits still missing.
    QCOMPARE(field->displayText().size(), held.size());
    // Every row that holds digits starts with 1, so a digit painted in clear would be found here.
    QVERIFY(!field->displayText().contains(QLatin1Char('1')));
}

void TestConsoleDialogs::mismatchSendsNothing()
{
    CPasswordsDlg dialog(m_doc, m_messages, Link());
    dialog.show();
    // Both entries have four digits, so the button is enabled and the click reaches the
    // comparison. They differ in the last digit only.
    Type(Mask(dialog, "attendantPasswordEdit"), QStringLiteral("1234"));
    Type(Mask(dialog, "attendantConfirmEdit"), QStringLiteral("1235"));
    // Counted just before the click, so the later compare covers only what the click itself sends.
    const int framesBefore = m_sim->FramesReceived();
    Button(dialog, "setAttendantButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("Error! The new and confirm passwords do not match."));
    QCOMPARE(m_sim->FramesReceived(), framesBefore);
    QVERIFY(m_sim->ReceivedPasswords().empty());
}

void TestConsoleDialogs::passwordsReachTheConsole()
{
    CPasswordsDlg dialog(m_doc, m_messages, Link());
    dialog.show();
    Type(Mask(dialog, "managerPasswordEdit"), QStringLiteral("4711"));
    Type(Mask(dialog, "managerConfirmEdit"), QStringLiteral("4711"));
    Button(dialog, "setManagerButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("Manager's password has been updated."));
    QCOMPARE(m_messages.Shown().back().icon, MessageIcon::kInformation);
    // The leading zeros matter: a password handled as a number would arrive as 42 instead of 0042.
    Type(Mask(dialog, "attendantPasswordEdit"), QStringLiteral("0042"));
    Type(Mask(dialog, "attendantConfirmEdit"), QStringLiteral("0042"));
    Button(dialog, "setAttendantButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("Attendant's password has been updated."));

    const auto received = m_sim->ReceivedPasswords();
    // A failed compare returns from the test, so the two index accesses below can't read past the
    // end. Entry 0 is the manager's password and entry 1 the attendant's, in the order of the
    // clicks.
    QCOMPARE(received.size(), std::size_t{2});
    QCOMPARE(received[0].digits, std::string("4711"));
    QCOMPARE(received[1].digits, std::string("0042"));
    // The fields keep their text; the document is not flagged.
    QCOMPARE(Mask(dialog, "managerPasswordEdit")->text(), QStringLiteral("4711"));
    // A password goes straight to the console and is not part of the record, so neither the
    // modified flag nor the sync flag may change.
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    QVERIFY(dialog.isVisible());
}

void TestConsoleDialogs::everyButtonRefusesWithoutConnection()
{
    const orvo::test::FakeConsoleLink none;  // not connected
    CPasswordsDlg passwords(m_doc, m_messages, none);
    passwords.show();
    for (const char* field :
         {"managerPasswordEdit", "managerConfirmEdit", "attendantPasswordEdit", "attendantConfirmEdit"}) {
        // The same four digits everywhere enable both buttons and make both pairs match, which
        // leaves the absent connection as the sole reason to refuse.
        Type(Mask(passwords, field), QStringLiteral("1111"));
    }
    Button(passwords, "setManagerButton")->click();
    Button(passwords, "setAttendantButton")->click();

    CDateTimeDlg dateTime(m_doc, m_messages, none);
    // The pickers are set before any button is pressed, because the end of the test expects these
    // values in the record although every command was refused.
    dateTime.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->setDate(QDate(2009, 3, 16));
    dateTime.findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->setTime(QTime(14, 5));
    for (const char* name : {"getDateButton", "setDateButton", "getTimeButton", "setTimeButton"}) {
        Button(dateTime, name)->click();
    }

    // Two password buttons and four date and time buttons give six messages, one for each click.
    QCOMPARE(m_messages.Shown().size(), std::size_t{6});
    for (const auto& message : m_messages.Shown()) {
        QCOMPARE(message.text, std::string("Error! Not connected."));
        QCOMPARE(message.icon, MessageIcon::kError);
    }
    // The simulator is running and m_link is open during this test, so a dialog that went round
    // the link it was given would be counted here.
    QCOMPARE(m_sim->FramesReceived(), 0);
    // The picked values are in the record all the same.
    std::uint16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 9;
    // The start values 1 for twelve and 9 for second differ from the zeros expected below, so the
    // compares prove that GetTime() wrote them.
    std::uint8_t twelve = 1, pm = 1;
    m_doc.m_config.GetDate(month, day, year);
    m_doc.m_config.GetTime(hour, minute, second, twelve, pm);
    QCOMPARE(month, std::uint16_t{3});
    QCOMPARE(day, std::uint16_t{16});
    // The record keeps the year as an offset from 2000, so 2009 is stored as 9.
    QCOMPARE(year, std::uint16_t{9});
    QCOMPARE(hour, std::uint16_t{14});
    QCOMPARE(minute, std::uint16_t{5});
    QCOMPARE(second, std::uint16_t{0});
    QCOMPARE(twelve, std::uint8_t{0});
}

void TestConsoleDialogs::setDateAndTimeSendPickedValues()
{
    CDateTimeDlg dialog(m_doc, m_messages, Link());
    dialog.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->setDate(QDate(2009, 3, 16));
    dialog.findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->setTime(QTime(14, 5));
    Button(dialog, "setDateButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("The date has been updated."));
    Button(dialog, "setTimeButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("The time has been updated."));

    // Read from the simulator and not from the document, so the compares prove that the values
    // crossed the link.
    const orvo::ConsoleConfig console = m_sim->Config();
    QCOMPARE(console.month, std::uint16_t{3});
    QCOMPARE(console.day, std::uint16_t{16});
    QCOMPARE(console.year, std::uint16_t{9});
    QCOMPARE(console.hour, std::uint16_t{14});
    QCOMPARE(console.minute, std::uint16_t{5});
    // The picked time has no seconds, and the console is set to 0 for them. The hour goes over as
    // 14 with the twelve-hour flag off.
    QCOMPARE(console.second, std::uint16_t{0});
    QCOMPARE(console.twelveHour, std::uint8_t{0});
    QVERIFY(!m_doc.IsModified());
    QCOMPARE(m_doc.m_bNeedsSync, 0);
    // A year the console cannot hold cannot even be picked.
    auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("dateEdit"));
    // With the year stored as an offset from 2000, these limits keep it between 0 and 99.
    QCOMPARE(date->maximumDate(), QDate(2099, 12, 31));
    QCOMPARE(date->minimumDate(), QDate(2000, 1, 1));
    QVERIFY(date->calendarPopup());
}

void TestConsoleDialogs::getDateAndTimeShowConsoleValues()
{
    orvo::ConsoleConfig console = m_sim->Config();
    // The arguments are month, day and year offset, so this is 31 December 2008.
    QCOMPARE(console.SetDate(12, 31, 8), 0);
    QCOMPARE(console.SetTime(2, 30, 15, 1, 1), 0);  // 2:30 PM on a 12-hour clock
    // Config() was taken into a local object, so the changes reach the simulated console only
    // through this call.
    m_sim->SetConfig(console);

    CDateTimeDlg dialog(m_doc, m_messages, Link());
    Button(dialog, "getDateButton")->click();
    Button(dialog, "getTimeButton")->click();
    // A successful get is silent: the new value in the picker is the only feedback.
    QVERIFY(m_messages.Shown().empty());
    QCOMPARE(dialog.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->date(), QDate(2008, 12, 31));
    // 2:30 PM becomes 2 + 12 = 14 hours. The console's 15 seconds are dropped, as a QTime(14, 30)
    // has 0 seconds and the compare is exact.
    QCOMPARE(dialog.findChild<QTimeEdit*>(QStringLiteral("timeEdit"))->time(), QTime(14, 30));
}

void TestConsoleDialogs::failedCommandsAreReported()
{
    m_sim->Stop();  // nobody answers: every command times out
    CDateTimeDlg dialog(m_doc, m_messages, Link());
    // Kept to show that a failed get leaves the picker as it was.
    const QDate before = dialog.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->date();
    Button(dialog, "getDateButton")->click();
    Button(dialog, "setDateButton")->click();
    Button(dialog, "getTimeButton")->click();
    Button(dialog, "setTimeButton")->click();
    // Listed in the order of the clicks above. Comparing the whole list also catches a command
    // that reports twice or not at all.
    const std::vector<std::string> expected = {
        "Error! Unable to retrieve the date from the Orvo.", "Error! Unable to modify the date.",
        "Error! Unable to retrieve the time from the Orvo.", "Error! Unable to update the time."};
    QCOMPARE(m_messages.Texts(), expected);
    QCOMPARE(dialog.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->date(), before);
    // The dialog has to be usable again after a failure, so that the user can retry.
    QVERIFY(dialog.isEnabled());

    CPasswordsDlg passwords(m_doc, m_messages, Link());
    passwords.show();
    Type(Mask(passwords, "managerPasswordEdit"), QStringLiteral("9999"));
    Type(Mask(passwords, "managerConfirmEdit"), QStringLiteral("9999"));
    Button(passwords, "setManagerButton")->click();
    QCOMPARE(m_messages.LastText(), std::string("Error! Unable to update the manager's password."));
}

void TestConsoleDialogs::windowKeepsTurningWhileTheConsoleIsSilent()
{
    std::string error;
    // Unlike Stop(), this leaves the simulator running but mute, so the command waits out its
    // timeouts.
    QVERIFY2(m_sim->SetFaults("*:silence:*", &error), error.c_str());
    CDateTimeDlg dialog(m_doc, m_messages, Link());
    dialog.show();
    int ticks = 0;
    bool disabledWhileBusy = false;
    QTimer timer;
    // click() returns only after the command has ended, so this handler can run only if the dialog
    // keeps handling events while it waits. Without that, ticks would stay at 0.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Latched, because the dialog is enabled again by the time click() returns and a check
        // made then would miss it.
        disabledWhileBusy = disabledWhileBusy || !dialog.isEnabled();
    });
    timer.start(20);
    Button(dialog, "setTimeButton")->click();  // four attempts of 300 ms each
    timer.stop();
    QCOMPARE(m_messages.LastText(), std::string("Error! Unable to update the time."));
    // About 1200 ms of waiting leaves room for some 60 ticks of 20 ms. Asking for just 5 keeps the
    // test steady on a slow machine.
    QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("only %1 timer events").arg(ticks)));
    QVERIFY(disabledWhileBusy);
    QVERIFY(dialog.isEnabled());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConsoleDialogs)
#include "test_console_dialogs.moc"
