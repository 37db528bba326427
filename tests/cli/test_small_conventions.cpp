// The conventions every verb keeps: how a port is named and why it does not open, output that
// cannot be written, what --trace may write to, and what history lists.
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "model/orvo_configure_doc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SmallConventions, NetworkPortsSayWhatIsWrongWithThem)
{
    ASSERT_FALSE(test::ConfigHome().empty());
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    // The same mistake ends differently by verb: without a port number identify returns
    // kExitFailure, doctor kExitUsage. The top-level name .invalid is reserved and does not
    // resolve, so that case needs no network of a certain kind.
    const std::vector<Case> cases = {
        {{"identify", "--port", "tcp://host"}, kExitFailure, "tcp://host: the port number is missing"},
        {{"identify", "--port", "tcp://nonexistent.invalid:4001"},
         kExitFailure,
         "the name nonexistent.invalid was not found"},
        {{"doctor", "tcp://h:70000"}, kExitUsage, "port number 1..65535"},
        {{"doctor", "--port", "tcp://h:70000"}, kExitUsage, "port number 1..65535"},
        {{"doctor", "--port", "tcp://host"}, kExitUsage, "the port number is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome r = test::RunOrvoconf(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        // The bare system error texts must not come through in place of a message that says what
        // is wrong with the port.
        EXPECT_FALSE(Has(r.err, "Invalid argument")) << r.err;
        EXPECT_FALSE(Has(r.err, "No such device")) << r.err;
    }
}

TEST(SmallConventions, DoctorTakesThePortAsEveryConsoleVerbDoes)
{
    ASSERT_FALSE(test::ConfigHome().empty());
    const Outcome positional = test::RunOrvoconf({"doctor", "/dev/ttyUSB-orvo-missing"});
    const Outcome option = test::RunOrvoconf({"doctor", "--port", "/dev/ttyUSB-orvo-missing"});
    EXPECT_EQ(option.code, kExitFailure) << option.err;
    // Equal output shows that both ways of naming the device lead to the same examination. Giving
    // both at once, below, is a usage error.
    EXPECT_EQ(option.out, positional.out);
    EXPECT_TRUE(Has(option.out, "problem  device: /dev/ttyUSB-orvo-missing does not exist")) << option.out;
    EXPECT_EQ(test::RunOrvoconf({"doctor", "/dev/a", "--port", "/dev/b"}).code, kExitUsage);
}

class TraceAndHistory : public test::ConsoleFixture {
protected:
    // A default configuration is enough, since these tests look at traces and history and not at
    // the station's values.
    void SetUp() override { StartConsole(ConsoleConfig{}); }
};

TEST_F(TraceAndHistory, AFailedTraceWriteIsReportedOnce)
{
    // On Linux /dev/full opens normally and fails each write for lack of space, so the error
    // arises while tracing and not on opening. The exchange itself still has to succeed.
    const Outcome r = Run({"identify", "--port", port, "--trace", "/dev/full"});
    EXPECT_EQ(r.code, kExitOk) << r.err;  // the console was identified all the same
    const std::string said = "orvoconf: cannot write the trace /dev/full: ";
    const auto first = r.err.find(said);
    ASSERT_NE(first, std::string::npos) << r.err;
    // Searches again from one character past the first hit; a second hit would mean that the
    // message was repeated.
    EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << r.err;
}

TEST_F(TraceAndHistory, ANamedPipeIsRefusedAsATraceLikeAFolder)
{
    const fs::path pipe = work / "trace.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for writing would wait for a reader that never comes.
    const Outcome fifo = Run({"identify", "--port", port, "--trace", pipe.string()});
    EXPECT_EQ(fifo.code, kExitFailure) << fifo.err;
    EXPECT_TRUE(Has(fifo.err, "cannot write the trace " + pipe.string())) << fifo.err;
    // A folder takes the same path as the pipe: a failure status and a message naming the path.
    const Outcome dir = Run({"identify", "--port", port, "--trace", work.string()});
    EXPECT_EQ(dir.code, kExitFailure) << dir.err;
    EXPECT_TRUE(Has(dir.err, "cannot write the trace " + work.string())) << dir.err;
}

TEST_F(TraceAndHistory, HistoryListsOnlyTheFoldersOwnFiles)
{
    const std::string file = (work / "station.ocf").string();
    // Retrieving creates the history folder with one genuine entry, which the last check expects
    // to find.
    ASSERT_EQ(Run({"retrieve", file, "--port", port}).code, kExitOk);
    const fs::path history = work / "station.ocf.history";
    ASSERT_TRUE(fs::is_directory(history));
    // A link that reads as an entry but points out of the folder, at a file and at a folder.
    const fs::path outside = work / "elsewhere.ocf";
    fs::copy_file(file, outside);
    // Both link names have the form of real entries, a stamp followed by a kind. The year 2099
    // marks them, so its absence from the output shows that neither was listed.
    fs::create_symlink(outside, history / "20990101-000000-retrieved.ocf");
    fs::create_directory(work / "dir");
    fs::create_symlink(work / "dir", history / "20990101-000001-sent.ocf");
    const Outcome r = Run({"history", file});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_FALSE(Has(r.out, "2099")) << r.out;
    EXPECT_TRUE(Has(r.out, "retrieved")) << r.out;
}

}  // namespace
}  // namespace orvo::cli
