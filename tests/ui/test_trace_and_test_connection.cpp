// The Protocol Trace window during a retrieve, and the Test Connection dialog, against the
// simulated console. With ORVO_SCREENSHOT_DIR set, both are saved as PNG pictures there.
#include "support/scripted_messages.h"
#include "support/shown_workflows.h"
#include "support/temp_folder.h"

#include "link/connection.h"
#include "link/port_map.h"
#include "model/orvo_configure_doc.h"
#include "operation/link_controller.h"
#include "operation/protocol_trace_hub.h"
#include "protocol/console_commands.h"
#include "protocol/sequences.h"
#include "sim/sim_modem_console.h"
#include "sim/simulated_console.h"
#include "support/fake_console_link.h"
#include "support/widget_lookup.h"
#include "support_ui.h"
#include "ui/dialogs/date_time_dlg.h"
#include "ui/dialogs/passwords_dlg.h"
#include "ui/protocol_trace_window.h"
#include "ui/system_edit_dlg.h"
#include "ui/system_edit_link.h"
#include "ui/test_connection_dlg.h"
#include "ui/text_viewer.h"

#include <QAccessible>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace orvo;
using namespace orvo::ui;

namespace {

// Does nothing unless the variable is set and not empty. The widget is drawn into the picture by
// grab(), so other windows lying over it do not show, and a picture that cannot be written does
// not fail the test.
void Picture(QWidget& widget, const char* name)
{
    const QByteArray dir = qgetenv("ORVO_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
}

// Returns an open connection, or null if a step failed. The constructor reports through its second
// argument; after that each step runs only while no error has come up, so the first failure skips
// the rest, Open included.
std::unique_ptr<DirectConnection> OpenLink(const std::string& path)
{
    constexpr ConnectionError kNoError = ConnectionError::kNoError;
    ConnectionError result = kNoError;
    auto c = std::make_unique<DirectConnection>(path.c_str(), &result);
    if (result == kNoError) result = c->SetBaudRate(9600);
    if (result == kNoError) result = c->SetParity(0);
    if (result == kNoError) result = c->SetByteSize(8);
    if (result == kNoError) result = c->SetStopBits(0);
    if (result == kNoError) result = c->SetReadTotalTimeout(0, 1000);
    if (result == kNoError) result = c->SetWriteTotalTimeout(0, 1000);
    if (result == kNoError) result = c->Open();
    // The move is needed because c is an operand of the conditional here, not the plain name of a
    // local, and a unique_ptr cannot be copied.
    return result == kNoError ? std::move(c) : nullptr;
}

}  // namespace

// The tests share one ProtocolTraceHub for the whole process and, in two of them, the shared trace
// window. Each test that needs a console starts its own simulated one and stops it at the end.
class TestTraceAndTestConnection : public QObject {
    Q_OBJECT
private slots:
    void traceWindowShowsARetrieveLive();
    void passwordFramesAreMaskedInTheWindow();
    void traceWindowStaysUsableBesideTheSystemEditDialog();
    void passwordsAndDateDialogsAreTraced();
    void testConnectionListsAProblemWithItsRemedy();
    void testConnectionShowsTheConsolesIdentification();
    void unableToConnectOffersDetails();
    void unableToConnectNamesThePortAndEscapeClosesIt();
    void detailsOfAModemLinkCheckTheModem();
};

void TestTraceAndTestConnection::traceWindowShowsARetrieveLive()
{
    sim::ConsoleOptions options;
    // This pump maker makes the retrieve send the hose setup commands that are looked for in the
    // trace below.
    options.config.pumpMaker = 4;
    options.config.SetProduct(0, "UNL", "Unleaded");
    options.pace = true;  // at the speed of the line, so the window is seen filling
    sim::SimulatedConsole console(options);
    QCOMPARE(console.Start(), 0);

    // The window is shown before the connection is announced, so the line naming the connection is
    // in it as well.
    ProtocolTraceWindow& window = ProtocolTraceWindow::Shared(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ProtocolTraceHub::Instance().StartConnection(console.DevicePath());
    auto link = OpenLink(console.DevicePath());
    QVERIFY(link != nullptr);
    // The retrieve runs on a worker, as the program's does; the window fills from the GUI thread.
    COrvoConfigureDoc doc;
    test::ScriptedMessages messages;
    // Starts at a value that does not mean success. The worker writes it and this thread reads it
    // after join, so no lock is needed.
    int result = -1;
    std::thread worker([&] {
        SequenceOptions sequence;
        // Without these hooks the sequence would run just the same, but nothing of it would reach
        // the hub and the window.
        sequence.hooks = ProtocolTraceHub::Instance().Hooks();
        result = test::RetrieveShown(doc, link.get(), messages, sequence);
    });
    // Waits by running the event loop, which lets the window take in lines while the worker goes
    // on. A plain blocking wait would leave it empty.
    QTRY_VERIFY_WITH_TIMEOUT(window.Text().contains(QStringLiteral("ReadKeypadSetup reply")), 10000);
    Picture(window, "i21-trace-window-retrieve.png");  // half-way through the retrieve
    // The worker uses doc, link and messages by reference, so it has to end before any of them is
    // touched here or destroyed.
    worker.join();
    QCOMPARE(result, 0);
    // The retrieve is over, but its last events may still wait in this thread's queue, since join
    // does not run the event loop.
    QTRY_VERIFY(window.Text().contains(QStringLiteral("ReadBlendRatios reply")));
    const QString text = window.Text();
    QVERIFY(text.contains(QStringLiteral("# connection to ") + QString::fromStdString(console.DevicePath())));
    // Pump 16 appears as the data byte 10 in hex, after class 11, code 12 and the length 00 01.
    // The last byte brings the sum of those after 02 to a round hex 100: 11 + 12 + 00 + 01 + 10 is
    // 34, and 34 + CC is 100.
    QVERIFY(text.contains(
        QStringLiteral("> ReadTokheimHoseSetup pump 16  class 11 code 12 len 1: 02 11 12 00 01 10 CC")));
    QVERIFY(text.contains(QStringLiteral("< ACK")));
    // Each line must start with its time in milliseconds. An empty line would fail too, so the
    // text may not end with a line break.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QVERIFY2(QRegularExpression(QStringLiteral("^ *\\d+ ms ")).match(line).hasMatch(), qPrintable(line));
    }

    const QString path = QDir::tempPath() + QStringLiteral("/orvo-trace-window-test.txt");
    // Answers in place of the file dialog, which would otherwise wait for a user.
    window.SetSavePathProvider([path] { return path; });
    orvo::test::Child<QPushButton>(window, "saveTraceButton")->click();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The header line a --trace file has, naming this program and the link.
    const QString header = QStringLiteral("# ") +
                           QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC  ") +
                           QStringLiteral("orvo-configure  link ") +
                           QRegularExpression::escape(QString::fromStdString(console.DevicePath())) +
                           QStringLiteral("\n");
    const QString written = QString::fromUtf8(saved.readAll());
    QVERIFY2(QRegularExpression(QStringLiteral("^") + header).match(written).hasMatch(),
             qPrintable(written.left(120)));
    // Past the header line the file must match the window exactly, with one closing line break
    // added. The text was taken after the retrieve had ended, so nothing new can come between the
    // two.
    QCOMPARE(written.section(QLatin1Char('\n'), 1), text + QLatin1Char('\n'));
    saved.remove();
    // The link closes while the console is still running, so neither side loses its partner in the
    // middle of an exchange.
    link->Close();
    console.Stop();
}

namespace {

// Meets the dialog's need for a viewer without opening anything, and reports success so that the
// dialog has no failure to deal with.
class NoViewer : public TextViewer {
public:
    bool Show(const QString&) override { return true; }
};

// A click as the window system delivers it, so a window a modal dialog blocks never gets it.
void SystemClick(QWidget& button)
{
    // The native window belongs to the top-level widget, so the button's centre is converted to
    // that window's coordinates. Calling click() on the button would go past the modal block that
    // this helper is meant to meet.
    QWidget* top = button.window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button.mapTo(top, button.rect().center()));
}

}  // namespace

// With the trace open, the system edit dialog (which owns the link) leaves it usable: Save
// Trace... and Close work, its own "Protocol Trace..." shows the same window of its own,
// a screen reader meets a window, and the newest line shows from its time column.
void TestTraceAndTestConnection::traceWindowStaysUsableBesideTheSystemEditDialog()
{
    QWidget main;
    main.resize(640, 480);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ProtocolTraceWindow::ShowShared(&main);
    ProtocolTraceWindow& trace = ProtocolTraceWindow::Shared(&main);
    QVERIFY(QTest::qWaitForWindowExposed(&trace));
    // The name given here is what the saved trace must later show as its link.
    ProtocolTraceHub::Instance().StartConnection("COM1");
    TraceEvent wide;
    wide.kind = TraceKind::kNote;
    // Even turns add lines of 300 to 338 characters, odd ones a short line, and the last, at 39,
    // is short. The text is then wider than the window, which gives the check of the horizontal
    // scroll bar something to catch.
    for (std::size_t i = 0; i < 40; ++i) {
        wide.text = i % 2 == 0 ? std::string(300 + i, 'x') : std::string("short");
        trace.Append(wide);
        QTest::qWait(2);
    }
    // Gives the window time to take in the last lines before the dialog opens.
    QTest::qWait(100);
    int saves = 0;
    const QString path = QDir::tempPath() + QStringLiteral("/orvo-trace-beside-test.txt");
    // Counts the saves by reference, so the test can wait for the click to arrive, and keeps its
    // own copy of the path.
    trace.SetSavePathProvider([&saves, path] {
        ++saves;
        return path;
    });

    COrvoConfigureDoc doc;
    doc.OnNewDocument();
    test::ScriptedMessages messages;
    test::ScriptedFileDialogs files;
    test::FakeConsoleLink link;
    NoViewer viewer;
    // The services refer to objects declared above it, so the dialog, declared last, is destroyed
    // before them.
    CSystemEditDlg dialog(SystemEditServices{doc, messages, files, link, viewer, [] {}, {}}, &main);
    // Shows that the checks were run at all. If the timer never fired, the test would otherwise
    // pass without having looked at anything.
    bool checked = false;
    // exec() below does not return until the dialog closes, so the checks are queued beforehand
    // and run inside its event loop.
    QTimer::singleShot(0, &dialog, [&] {
        checked = true;
        // A failing QVERIFY returns from the function it stands in. This inner lambda catches that
        // return, so reject() below still runs and exec() cannot hang.
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            orvo::test::Child<QPushButton>(dialog, "protocolTraceButton")->click();
            QVERIFY(trace.isVisible());
            // The main window was passed in when the trace was shown, yet the trace must stand on
            // its own with no parent widget.
            QCOMPARE(trace.parentWidget(), nullptr);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&trace);
            QVERIFY(accessible != nullptr);
            QCOMPARE(accessible->role(), QAccessible::Window);
            auto* text = orvo::test::Child<QPlainTextEdit>(trace, "traceText");
            QCOMPARE(text->horizontalScrollBar()->value(), text->horizontalScrollBar()->minimum());

            SystemClick(*orvo::test::Child<QPushButton>(trace, "saveTraceButton"));
            // The click travels through the window system, so its effect is waited for. If the
            // dialog blocked the trace window, the count would stay at 0.
            QTRY_COMPARE(saves, 1);
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readLine().endsWith("orvo-configure  link COM1\n"));
            saved.remove();
            SystemClick(*orvo::test::Child<QPushButton>(trace, "closeTraceButton"));
            QTRY_VERIFY(!trace.isVisible());
        }();
        dialog.reject();
    });
    dialog.exec();
    QVERIFY(checked);
}

void TestTraceAndTestConnection::passwordFramesAreMaskedInTheWindow()
{
    sim::SimulatedConsole console(sim::ConsoleOptions{});
    QCOMPARE(console.Start(), 0);
    // A window of its own, not the shared one, so lines from earlier tests cannot satisfy the
    // searches below. It is connected before the command is sent.
    ProtocolTraceWindow window;
    QObject::connect(&ProtocolTraceHub::Instance(), &ProtocolTraceHub::eventAdded, &window,
                     &ProtocolTraceWindow::Append);
    auto link = OpenLink(console.DevicePath());
    QVERIFY(link != nullptr);
    ConsoleConfig config;
    // The password goes into the configuration first, because the write command takes it from
    // there.
    QCOMPARE(config.SetManagerPassword("8642"), 0);
    ConsoleCommands commands(config);
    commands.hooks() = ProtocolTraceHub::Instance().Hooks();
    QCOMPARE(commands.WriteManagerPassword(*link).Code(), 0);
    QTRY_VERIFY(window.Text().contains(QStringLiteral("WriteManagerPassword")));
    const QString text = window.Text();
    // The first five bytes of the frame must stay readable: the mask covers the secret part and
    // not the header. They also locate the right line among the others.
    const qsizetype at = text.indexOf(QStringLiteral("02 12 0C 00 09"));
    QVERIFY(at >= 0);
    const QString line = text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at);
    // Five bytes are hidden although the password has four digits, so a change that masked just
    // the digits would fail here.
    QCOMPARE(line.count(QStringLiteral("**")), 5);
    link->Close();
    console.Stop();
}

void TestTraceAndTestConnection::passwordsAndDateDialogsAreTraced()
{
    // The dialogs run their commands on the program's link, which traces them like a retrieve.
    sim::SimulatedConsole console(sim::ConsoleOptions{});
    QCOMPARE(console.Start(), 0);
    orvo::test::TempFolder dir;
    QVERIFY(dir.isValid());
    OperationLog log;
    QVERIFY(log.Open(dir.path().toStdString()));
    COrvoConfigureDoc doc;
    // Makes Connect take the serial port from the settings instead of dialling.
    doc.m_bDirectConnection = 1;
    test::ScriptedMessages messages;
    LinkController link(doc, messages, log, nullptr);
    ProgramSettings settings;
    settings.serialPort = console.DevicePath();
    link.SetSettings(settings);
    // Any dialog the link would run ends at once with 0, so the test cannot stall on one.
    link.SetModalRunner([](QDialog&) { return 0; });
    link.Connect();
    QVERIFY(link.IsConnected());

    // Connected after the link is up, so it collects what follows, above all the two dialogs'
    // commands.
    ProtocolTraceWindow window;
    QObject::connect(&ProtocolTraceHub::Instance(), &ProtocolTraceHub::eventAdded, &window,
                     &ProtocolTraceWindow::Append);
    {
        ui::CPasswordsDlg passwords(doc, messages, link);
        passwords.show();
        // Password and confirmation get the same digits, so the two entries agree when the button
        // is pressed.
        for (const char* name : {"managerPasswordEdit", "managerConfirmEdit"}) {
            auto* field = passwords.findChild<QLineEdit*>(QLatin1String(name));
            QVERIFY(field != nullptr);
            field->setFocus();
            field->setCursorPosition(0);
            // Real key presses from the start of the field, so the digits pass through whatever
            // the field does with typed input.
            QTest::keyClicks(field, QStringLiteral("8642"));
        }
        passwords.findChild<QPushButton*>(QStringLiteral("setManagerButton"))->click();
    }
    {
        ui::CDateTimeDlg dateTime(doc, messages, link);
        dateTime.findChild<QDateEdit*>(QStringLiteral("dateEdit"))->setDate(QDate(2009, 3, 16));
        dateTime.findChild<QPushButton*>(QStringLiteral("setDateButton"))->click();
    }
    // Other messages may appear; an error fails the test and prints its text.
    for (const auto& shown : messages.Shown()) QVERIFY2(shown.icon != MessageIcon::kError, shown.text.c_str());
    // Asks the console itself. The trace shows what was sent, and this shows that it was
    // understood.
    QVERIFY(console.LastDateSet().has_value());
    QTRY_VERIFY(window.Text().contains(QStringLiteral("WriteDate")));
    const QString text = window.Text();
    QVERIFY(text.contains(QStringLiteral("WriteManagerPassword")));
    const qsizetype at = text.indexOf(QStringLiteral("02 12 0C 00 09"));
    QVERIFY(at >= 0);
    const QString line = text.mid(at, text.indexOf(QLatin1Char('\n'), at) - at);
    QCOMPARE(line.count(QStringLiteral("**")), 5);
    // The link goes first because it writes to the log and talks to the console, which are closed
    // after it.
    link.Disconnect();
    log.Close();
    console.Stop();
}

void TestTraceAndTestConnection::testConnectionListsAProblemWithItsRemedy()
{
    DoctorRequest request;
    request.port = "COM4";
    // No such device is plugged in where the test runs, so the first check has to find a problem.
    // The port's name and the device behind it are given separately.
    request.path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    CTestConnectionDlg dialog(request);
    // Showing the dialog is enough to set its checks going. The next test calls Start instead and
    // never shows it.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(dialog.Finished());
    QListWidget* list = dialog.List();
    // Later checks get a row as well, even though the first one has already failed.
    QVERIFY(list->count() >= 2);
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("problem \u2014 device: ")));
    QVERIFY(list->item(0)->text().contains(QStringLiteral("\nRemedy: plug the adapter in")));
    QCOMPARE(orvo::test::Child<QLabel>(dialog, "testConnectionStatus")->text(),
             QStringLiteral("A problem was found: see its remedy above."));
    QVERIFY(orvo::test::Child<QPushButton>(dialog, "closeButton")->isEnabled());
    Picture(dialog, "i21-test-connection-problem.png");
}

void TestTraceAndTestConnection::testConnectionShowsTheConsolesIdentification()
{
    sim::SimulatedConsole console(sim::ConsoleOptions{});
    QCOMPARE(console.Start(), 0);
    DoctorRequest request;
    request.port = console.DevicePath();
    request.path = console.DevicePath();
    // Shortens the time spent listening on the line, which a simulated console does not need.
    request.timings.listen = std::chrono::milliseconds(20);
    CTestConnectionDlg dialog(request);
    dialog.Start();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 10000);
    QVERIFY(dialog.Report().consoleAnswered);
    // The console's answer is the last check, so its row is the last in the list, whatever rows
    // stand before it.
    const QString last = dialog.List()->item(dialog.List()->count() - 1)->text();
    QVERIFY2(last.startsWith(QStringLiteral("ok \u2014 console: firmware ORV 4.12, serial number SIM-0000001")),
             qPrintable(last));
    console.Stop();
}

void TestTraceAndTestConnection::unableToConnectOffersDetails()
{
    // Details runs the checks on the port and leaves the box open behind them.
    bool sawChecks = false;
    bool boxStillOpen = false;
    // ShowConnectionFailure blocks until its box closes, so each action is queued ahead and runs
    // in the event loop of the window then open: first the box, then the checks, then the box
    // again.
    QTimer::singleShot(0, [&] {
        // The box is created inside the function under test, so the active modal widget is the way
        // to get hold of it.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QStringLiteral("Unable to establish a connection."));
        QCOMPARE(box->informativeText(), QStringLiteral("/dev/ttyUSB-orvo-gone: No such device."));
        // Queued before the Details click below, because that click does not return while the
        // checks are open. The box pointer is copied, since the outer lambda may have ended by the
        // time the innermost one uses it.
        QTimer::singleShot(0, [&, box] {
            auto* checks = qobject_cast<CTestConnectionDlg*>(QApplication::activeModalWidget());
            QVERIFY(checks != nullptr);
            QTRY_VERIFY(checks->Finished());
            sawChecks = checks->List()->item(0)->text().startsWith(
                QStringLiteral("problem \u2014 device: /dev/ttyUSB-orvo-gone"));
            checks->accept();
            // Put off once more so that the checks dialog has closed before the test asks which
            // window is active.
            QTimer::singleShot(0, [&, box] {
                boxStillOpen = QApplication::activeModalWidget() == box;
                box->accept();
            });
        });
        orvo::test::Child<QPushButton>(*box, "detailsButton")->click();
    });
    ShowConnectionFailure(nullptr, "No such device.", "/dev/ttyUSB-orvo-gone");
    // Also catches an early return from a lambda above, which would leave this false.
    QVERIFY(sawChecks);
    QVERIFY(boxStillOpen);
}

namespace {

// Keeps the port bindings in memory, so the test neither reads nor changes those of the user who
// runs it.
class MemoryPortMap : public PortMapStore {
public:
    explicit MemoryPortMap(std::vector<PortBinding> bindings) : m_bindings(std::move(bindings)) {}
    bool Load(std::vector<PortBinding>& bindings) override
    {
        // Replaces whatever the caller's list held, and reports success even when there are no
        // bindings.
        bindings = m_bindings;
        return true;
    }
    bool Save(const std::vector<PortBinding>& bindings) override
    {
        m_bindings = bindings;
        return true;
    }

private:
    std::vector<PortBinding> m_bindings;
};

}  // namespace

// The box names the port and its device beside the reason, Escape closes it, and Details
// lists the serial devices that exist (a bound /dev/ttyS0 among them) and says which check
// failed.
void TestTraceAndTestConnection::unableToConnectNamesThePortAndEscapeClosesIt()
{
    orvo::test::TempFolder dir;
    const std::string present = dir.filePath(QStringLiteral("ttyS0")).toStdString();
    // The temporary QFile closes at the end of the statement and leaves an empty file behind. That
    // the path exists is enough for it to be listed as a device.
    QVERIFY(QFile(QString::fromStdString(present)).open(QIODevice::WriteOnly));
    // This path is named but never created, so COM2 is bound to a device that is missing.
    const std::string gone = dir.filePath(QStringLiteral("ttyUSB1")).toStdString();
    // The store is shared by the whole process, so the old one is kept and put back after the box
    // has closed.
    const std::shared_ptr<PortMapStore> before = CurrentPortMapStore();
    SetPortMapStore(std::make_shared<MemoryPortMap>(std::vector<PortBinding>{{"COM1", present}, {"COM2", gone}}));
    LinkRequest request;
    request.serialPort = "COM2";
    const DoctorRequest doctor = DoctorRequestFor(request, ModemList());
    QCOMPARE(doctor.path, gone);
    // COM2 is bound as well but left out, because its path does not exist.
    QCOMPARE(doctor.knownDevices, std::vector<std::string>{"COM1 (" + present + ")"});

    QString informative;
    QStringList checks;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        informative = box->informativeText();
        QTimer::singleShot(0, [&, box] {
            auto* details = qobject_cast<CTestConnectionDlg*>(QApplication::activeModalWidget());
            QVERIFY(details != nullptr);
            QTRY_VERIFY(details->Finished());
            // The rows are copied out here, since the dialog and its list are gone when the
            // comparisons run.
            for (int i = 0; i < details->List()->count(); ++i) checks << details->List()->item(i)->text();
            details->accept();
            // Waits for the checks to close, so that Escape reaches the box and not the dialog
            // above it.
            QTimer::singleShot(0, [box] { QTest::keyClick(box, Qt::Key_Escape); });
        });
        orvo::test::Child<QPushButton>(*box, "detailsButton")->click();
    });
    // Returns only when the box has closed. Getting past this line is the proof that Escape works.
    ShowConnectionFailure(nullptr, "No such device.", doctor);
    // Put back before the comparisons, because a failing one would leave the test early.
    SetPortMapStore(before);
    QCOMPARE(informative, QString::fromStdString("COM2 (" + gone + "): No such device."));
    QVERIFY2(checks.join('\n').contains(QString::fromStdString("serial devices here: COM1 (" + present + ")")),
             qPrintable(checks.join('\n')));
    QVERIFY2(checks.join('\n').contains("not tried: the device check found a problem"),
             qPrintable(checks.join('\n')));
}

void TestTraceAndTestConnection::detailsOfAModemLinkCheckTheModem()
{
    sim::SimModemConsoleOptions options;
    // Shortens the simulated modem's guard time so that the test does not spend long waiting on
    // it.
    options.modem.guardTime = std::chrono::milliseconds(20);
    sim::SimModemConsole console(std::move(options));
    QCOMPARE(console.Start(), 0);
    ModemEntry entry;
    entry.name = "Simulated modem";
    entry.device = console.DevicePath();
    entry.initString = "ATZ|ATE0V1";
    LinkRequest dialled;
    dialled.direct = false;
    // Indexes count from 0, so this picks the one entry in the list.
    dialled.modemIndex = 0;
    dialled.telephone = "555-1234";

    DoctorRequest request = DoctorRequestFor(dialled, ModemList({entry}));
    QVERIFY(request.modem);
    QCOMPARE(request.path, console.DevicePath());
    QCOMPARE(request.initString, std::string("ATZ|ATE0V1"));
    // A modem index the list does not have still checks as a modem, with nothing to open.
    dialled.modemIndex = 3;
    const DoctorRequest missing = DoctorRequestFor(dialled, ModemList({entry}));
    QVERIFY(missing.modem);
    QVERIFY(missing.path.empty());

    request.timings.listen = std::chrono::milliseconds(20);
    CTestConnectionDlg dialog(request);
    dialog.Start();
    // Waits up to 15 seconds, longer than for the direct console, since the modem is checked as
    // well.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Finished(), 15000);
    QStringList rows;
    for (int i = 0; i < dialog.List()->count(); ++i) rows << dialog.List()->item(i)->text();
    // The pattern is tied to the start of the row, so a row that merely mentions the modem does
    // not count. Exactly one may report it as working.
    QVERIFY2(rows.filter(QRegularExpression(QStringLiteral("^ok \u2014 modem: "))).size() == 1,
             qPrintable(rows.join(QLatin1Char('\n'))));
    console.Stop();
}

// Supplies main with a QApplication, which the widgets need. The moc file follows because the test
// class is defined in this .cpp file.
QTEST_MAIN(TestTraceAndTestConnection)
#include "test_trace_and_test_connection.moc"
