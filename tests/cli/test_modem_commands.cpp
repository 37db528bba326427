// orvoconf over a modem, in-process against the simulated modem on a pseudo-terminal: the
// modem list, a modem system dialling its own number, answering the console's call, the
// interrupt that ends a wait, and the refusals of malformed modem options.
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "cli/modem_options.h"
#include "cli_support.h"
#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "settings/modem_list_store.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"
#include "sim/sim_modem_console.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace orvo::cli {
namespace {

using namespace std::chrono_literals;

using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

// Runs the modem commands against a simulated modem with a console behind it. The timings set here
// are shared by the whole program, so SetUp shortens them and TearDown puts the defaults back for
// other tests. StartSim is a separate step because each test chooses how its modem behaves, and
// sim stays null in a test that needs none.
class ModemCommandsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        Timings fast;
        fast.linkTimeout = 300ms;
        fast.modemWait = 10ms;
        fast.wakeUpPause = 10ms;
        SetConsoleTimings(fast);
        TapiTimings modem;
        modem.call = 3s;
        modem.drop = 3s;
        modem.command = 1s;
        // Longer than the 20 ms guard time that StartSim gives the simulated modem, so the pause
        // kept by the program is long enough for it.
        modem.guard = 60ms;
        SetCliModemTimings(modem);
        // Starts from empty settings. A modem list or a chosen modem left by an earlier test would
        // change which device is dialled.
        auto settings = SettingsScope().Open();
        settings->clear();
    }
    void TearDown() override
    {
        // The simulator goes first, while the short timings still hold.
        sim.reset();
        SetConsoleTimings(Timings{});
        SetCliModemTimings(TapiTimings{});
    }

    void StartSim(sim::SimModemOptions modem)
    {
        sim::SimModemConsoleOptions options;
        options.console.firmwareVersion = "MDM 2.00";
        options.console.serialNumber = "DIALED-7";
        // The guard time and connect delay set here replace those of the caller. Its other
        // choices, such as the outcome of dialling, are kept. The caller's own object does not
        // change, as the options are passed by value.
        modem.guardTime = 20ms;
        modem.connectDelay = 20ms;
        options.modem = modem;
        sim = std::make_unique<sim::SimModemConsole>(options);
        ASSERT_EQ(sim->Start(), 0);
    }

    Outcome Run(std::vector<std::string> args, const std::string& input = "", bool interactive = false)
    {
        return test::RunOrvoconf(args, input, interactive);
    }

    std::string NewModemSystem(const std::string& telephone)
    {
        const std::string file = work + "/station.ocf";
        // No --direct, which makes this a system reached by modem. --force allows a second call
        // within one test, as the path is the same each time.
        const Outcome made = Run({"new", file, "--name", "Corner Fuel", "--telephone", telephone, "--force"});
        EXPECT_EQ(made.code, kExitOk) << made.err;
        return file;
    }

    // Has to stay before work, which is initialised from it.
    orvo::test::TempFolder folder;
    std::string work = folder.path().toStdString();
    std::unique_ptr<sim::SimModemConsole> sim;
};

TEST_F(ModemCommandsCli, ModemsListsTheEntriesAndMarksTheChosenOne)
{
    ModemEntry usb;
    usb.name = "USB modem";
    usb.device = "/dev/ttyACM0";
    ModemEntry bench;
    bench.name = "Bench modem";
    bench.device = "/dev/ttyS1";
    WriteModemEntries(*SettingsScope().Open(), {usb, bench});
    // The 1 is the position of the chosen modem, counted from 0, so the second entry gets the star
    // in the listing.
    SaveProgramSettings(*SettingsScope().Open(), {1, "COM1", work});

    const Outcome listed = Run({"modems"});
    EXPECT_EQ(listed.code, kExitOk) << listed.err;
    EXPECT_EQ(listed.out, "0\tUSB modem\t/dev/ttyACM0\n1*\tBench modem\t/dev/ttyS1\n");
    EXPECT_EQ(Run({"modems", "extra"}).code, kExitUsage);
}

TEST_F(ModemCommandsCli, ModemSystemDialsItsOwnNumberOnTheChosenModem)
{
    StartSim({});
    ModemEntry entry;
    entry.name = "Simulated modem";
    // The simulated modem is reached by the path of its pseudo-terminal, just like a real device.
    // It is the sole entry in the list and no choice was saved, so the command falls back on it.
    entry.device = sim->DevicePath();
    WriteModemEntries(*SettingsScope().Open(), {entry});
    const std::string file = NewModemSystem("(555) 123-4567");

    // No modem option: the system's own number on the modem of the program settings.
    const Outcome retrieved = Run({"retrieve", file});
    EXPECT_EQ(retrieved.code, kExitOk) << retrieved.err;
    // Brackets, blank and hyphen are removed before dialling: "(555) 123-4567" becomes 5551234567.
    EXPECT_EQ(sim->Modem().DialledNumbers(), std::vector<std::string>{"5551234567"});
    // The call is ended once the retrieve is done, so the line is free for the second one.
    EXPECT_EQ(sim->Modem().HangUps(), 1);

    // --modem DEVICE and --dial override both.
    const Outcome dialled = Run({"retrieve", file, "--modem", sim->DevicePath(), "--dial", "9,777"});
    EXPECT_EQ(dialled.code, kExitOk) << dialled.err;
    // The comma, which modems take as a pause, is kept in the number that is dialled.
    EXPECT_EQ(sim->Modem().DialledNumbers().back(), "9,777");
}

TEST_F(ModemCommandsCli, FailedCallSaysWhy)
{
    sim::SimModemOptions modem;
    modem.dialOutcome = sim::SimDialOutcome::kBusy;
    StartSim(modem);
    const std::string file = NewModemSystem("5551234");
    const Outcome busy = Run({"retrieve", file, "--modem", sim->DevicePath()});
    EXPECT_EQ(busy.code, kExitFailure);
    // The error holds both the general message and the modem's own answer, so the user learns why
    // the call failed.
    EXPECT_NE(busy.err.find("Unable to open connection."), std::string::npos) << busy.err;
    EXPECT_NE(busy.err.find("BUSY"), std::string::npos) << busy.err;
}

TEST_F(ModemCommandsCli, MalformedModemOptionsAreRefusedBeforeAnythingIsDialled)
{
    StartSim({});
    const std::string file = NewModemSystem("5551234");
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    // The rows are a name that is neither a modem number nor a device, a number beyond the empty
    // modem list, dialling and answering at once, and a number with a plus sign. They end with
    // kExitFailure and not with the usage status.
    const Case cases[] = {
        {{"--modem", "first"}, "--modem takes a modem number"},
        {{"--modem", "99"}, "there is no modem 99"},
        {{"--modem", sim->DevicePath(), "--dial", "1", "--answer"}, "cannot be used together"},
        {{"--modem", sim->DevicePath(), "--dial", "+1 555"}, "which a modem cannot dial"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"retrieve", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome refused = Run(args);
        EXPECT_EQ(refused.code, kExitFailure) << c.message;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    }
    // Checked after all rows: none of them may have reached the line.
    EXPECT_TRUE(sim->Modem().DialledNumbers().empty());
}

TEST_F(ModemCommandsCli, AnswerWaitsForTheCallAndAnInterruptEndsTheWait)
{
    sim::SimModemOptions modem;  // nobody calls at first
    StartSim(modem);
    COrvoConfigureDoc doc;
    ConsoleSessionOptions options;
    // ConnectModem is called directly, so the options are filled in here as the command line would
    // give them.
    options.extra["--modem"] = sim->DevicePath();
    options.extra["--answer"] = "";
    std::istringstream in;
    std::ostringstream out, err;
    CliIo io{in, out, err, false};

    // Ctrl+C while waiting: the signal goes to the waiting thread only.
    std::promise<pthread_t> waiting;
    auto interrupter = std::async(std::launch::async, [&] {
        const pthread_t target = waiting.get_future().get();
        std::this_thread::sleep_for(200ms);  // the wait is under way; the outcome does not depend on it
        pthread_kill(target, SIGINT);
    });
    waiting.set_value(pthread_self());
    std::string error;
    // An interrupted wait gives no connection and says so in the error text, and the process lives
    // on.
    EXPECT_EQ(ConnectModem(ModemRequest{doc, options, io}, error), nullptr);
    EXPECT_EQ(error, "Auto answer mode terminated by user.");
    // Joins the helper before the modem is used again, and would pass on an exception thrown in
    // it.
    interrupter.get();
    EXPECT_NE(err.str().find("Waiting for the console's call"), std::string::npos);

    // Now the console calls: it is answered.
    modem.ringing = true;
    modem.ringDelay = 0ms;
    modem.ringInterval = 100ms;
    // Set once more because StartSim changed its own copy of the options, so this object still has
    // the defaults.
    modem.guardTime = 20ms;
    modem.connectDelay = 20ms;
    sim->Modem().SetOptions(modem);
    // Uses the same request as before, which also shows that the earlier interrupt does not end a
    // later wait.
    auto connection = ConnectModem(ModemRequest{doc, options, io}, error);
    // An ASSERT, because the connection is used through the pointer below.
    ASSERT_NE(connection, nullptr) << error;
    EXPECT_EQ(sim->Modem().Calls(), 1);
    EXPECT_EQ(connection->kind(), kConnectionModem);
}

}  // namespace
}  // namespace orvo::cli
