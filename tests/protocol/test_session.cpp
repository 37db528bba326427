/*
 * Checks LogIn and EndConnection against a console on a fake serial device. The fixture records
 * pauses and log lines instead of sleeping or printing, and the tests read the outcome from the
 * frames the console received, the bytes written to the device and the document. Log-in makes up
 * to three attempts, and over a modem link it first waits and wakes the console.
 */
#include "model/console_config.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/frame.h"
#include "protocol/session.h"
#include "protocol/wire_constants.h"
#include "support/console_on_device.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::ConsoleOnDevice;
using test::FakeSerialDevice;

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
        : device(std::make_shared<FakeSerialDevice>()), console(*device), connection(test::OpenOver(device))
    {
        options.wait = [this](milliseconds d) {
            pauses.push_back(d);
            return true;
        };
        options.log = [this](const std::string& line) { log.push_back(line); };
        // These differ from what a new document holds (0, 8 and 500), so the log-in test can tell
        // a copied field from one left alone.
        console.config.pumpMaker = 4;
        console.config.consoleType = 16;
        console.config.maxPreset = 999;
    }

    std::shared_ptr<FakeSerialDevice> device;
    ConsoleOnDevice console;
    std::unique_ptr<Connection> connection;
    COrvoConfigureDoc doc;
    SessionOptions options;
    std::vector<milliseconds> pauses;
    std::vector<std::string> log;
};

TEST_F(SessionTest, LogInTakesOnlyTheIdentificationAndThePumpMaker)
{
    doc.m_config.SetManagerPassword("1357");
    ASSERT_EQ(LogIn(doc, *connection, options), 0);
    EXPECT_EQ(FieldText(doc.m_config.firmwareVersion), console.firmware);
    EXPECT_EQ(FieldText(doc.m_config.serialNumber), console.serial);
    EXPECT_EQ(doc.m_config.pumpMaker, 4);
    EXPECT_EQ(doc.m_config.consoleType, 8);
    EXPECT_EQ(doc.m_config.maxPreset, 500);
    EXPECT_EQ(FieldText(doc.m_config.managerPassword), "1357");
    EXPECT_EQ(console.Codes(0x01), (std::vector<int>{0x01, 0x02}));
    EXPECT_EQ(console.Codes(0x11), (std::vector<int>{0x0A}));
    EXPECT_TRUE(pauses.empty());  // a direct link does not wait
    EXPECT_EQ(log, std::vector<std::string>{"Running LogIn()..."});
}

TEST_F(SessionTest, LogInSucceedsOnTheSecondAttempt)
{
    // An attempt reads 01/01, then the console setup 11/0A, then 01/02. Failing at the setup
    // leaves a lone 0x01 from the first attempt, hence 01, 01, 02.
    console.Faults("11/0A:nak:4");  // the first attempt's console setup fails
    ASSERT_EQ(LogIn(doc, *connection, options), 0);
    EXPECT_EQ(console.Codes(0x01), (std::vector<int>{0x01, 0x01, 0x02}));
    EXPECT_EQ(doc.m_config.pumpMaker, 4);
}

TEST_F(SessionTest, LogInGivesUpAfterThreeAttempts)
{
    console.Faults("01/02:error:*");
    EXPECT_EQ(LogIn(doc, *connection, options), kLogInFailed);
    EXPECT_EQ(console.Codes(0x01).size(), 6u);
    // The console setup precedes the failing read, yet its pump maker is not in the document: it
    // is taken over only when the attempt succeeds.
    EXPECT_EQ(doc.m_config.pumpMaker, 0);
}

TEST_F(SessionTest, ModemLinkWaitsAndWakesTheConsoleBeforeEachAttempt)
{
    options.modemLink = true;
    console.Faults("01/01:nak:4");
    ASSERT_EQ(LogIn(doc, *connection, options), 0);
    // The 15 s modem wait is taken once, the 1 s pause with each wake-up, so two attempts give
    // two.
    EXPECT_EQ(pauses, (std::vector<milliseconds>{milliseconds(15000), milliseconds(1000), milliseconds(1000)}));
    const Bytes wakeUp(kModemWakeUp.begin(), kModemWakeUp.end());
    EXPECT_EQ(device->writes.front(), wakeUp);
    EXPECT_EQ(std::count(device->writes.begin(), device->writes.end(), wakeUp), 2);
}

TEST_F(SessionTest, CancelEndsTheModemWaitAtOnce)
{
    CancelToken token;
    token.Cancel();
    // No wait function is set here, so the log-in waits on the token, which is already cancelled,
    // and ends before the wake-up is written.
    SessionOptions production;  // 15 s modem wait
    production.cancel = &token;
    production.modemLink = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LogIn(doc, *connection, production), kLogInWakeUpFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(device->writes.empty());
}

TEST_F(SessionTest, FailingWakeUpEndsLogInWithOne)
{
    options.modemLink = true;
    device->Cancel();
    EXPECT_EQ(LogIn(doc, *connection, options), kLogInWakeUpFailed);
}

TEST_F(SessionTest, EndConnectionSignsOffAndCloses)
{
    ConsoleConfig config;
    // EndConnection takes over the connection; the fixture's own shared_ptr keeps the device alive
    // for the checks below.
    EXPECT_EQ(EndConnection(config, std::move(connection), options), ConnectionError::kNoError);
    EXPECT_EQ(device->writes.front(), (Bytes{0x02, 0xFF, 0xFF, 0x00, 0x00, 0x02}));
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(EndConnection(config, nullptr, options), ConnectionError::kNoError);
}

TEST_F(SessionTest, EndConnectionClosesEvenWhenTheSignOffFails)
{
    // FF/FF is the class and code of the sign-off frame, its second and third bytes.
    console.Faults("FF/FF:nak:4");
    ConsoleConfig config;
    EXPECT_EQ(EndConnection(config, std::move(connection), options), ConnectionError::kNoError);
    EXPECT_FALSE(device->IsOpen());
}

}  // namespace
}  // namespace orvo
