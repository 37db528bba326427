// Every orvoconf verb pinned byte for byte: exit status, standard output and standard error of
// its success, its usual refusals and, for the console verbs, its exchanges with the simulated
// console, one transcript file per group of verbs. ORVO_UPDATE_GOLDEN=1 rewrites the expected
// files.
//
// What differs between runs or machines is written in a fixed form, and only that. In every
// output:
//   the test's work folder               -> {dir}
//   the private settings folder          -> {config}
//   the console's pseudo-terminal        -> {port}
//   the user in doctor's permission line -> {user}
//   the serial devices doctor finds      -> {devices}
//   the system's error texts, which follow the locale the tests run under -> in English
// In the outputs of steps marked Clocked (and files shown with clock), which carry the time:
//   history stamps 20270104-214501       -> {stamp}
//   dates 2027-01-04, 01/04/27           -> {date}
//   clock times 21:45[:01] [PM]          -> {time}
//   durations and offsets "-3 s", "4 ms" -> {n} s, {n} ms
//   the audit CSV's clock offset         -> {n}
// The arguments are shown as written, with {dir} and {port} standing for what they stand for.
#include "cli/console_session.h"
#include "cli_support.h"
#include "console_fixture.h"
#include "model/orvo_configure_doc.h"
#include "settings/modem_list_store.h"
#include "settings/settings_scope.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <locale.h>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

// The console runs with this configuration, and SaveStation uses it by default. A station file
// saved without a config of its own therefore agrees with the console.
ConsoleConfig Station()
{
    ConsoleConfig c;
    c.pumpMaker = 4;
    c.consoleType = 16;
    c.maxPreset = 750;
    c.SetProduct(0, "REG", "Regular");
    c.SetProduct(1, "DSL", "Diesel");
    c.SetTank(0, 1, 10000000);
    c.SetTank(1, 2, 10000000);
    c.SetPrices(0, 1999, 2099, 2199);
    c.SetPrices(1, 1899, 1999, 2099);
    c.SetReceiptLine(0, "Corner Fuel");
    c.SetHose(0, 0, 1, 1, 0, 0);
    return c;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, and as the text would grow as fast as the
    // search moves on, the loop would not end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// One command line of a transcript. The constructor lets a test list its steps as nested braces,
// with input and terminal left out where they are not needed. The clock mark is not a constructor
// argument and is set through Clocked.
struct Step {
    Step(std::string l, std::vector<std::string> a, std::string i = {}, bool terminal = false)
        : label(std::move(l)), args(std::move(a)), input(std::move(i)), interactive(terminal)
    {
    }
    std::string label;
    std::vector<std::string> args;  // {dir} and {port} stand for the work folder and the console
    std::string input;
    bool interactive = false;
    bool clock = false;  // the output carries clock times
};

// Takes and returns the step by value, so it can wrap a step in the middle of a braced list.
Step Clocked(Step step)
{
    step.clock = true;
    return step;
}

// The C library's texts of the errors the cases meet, as the locale gives them, against the
// English ones.
std::vector<std::pair<std::string, std::string>> LocalErrorTexts()
{
    // Pairs of local and English text, to be replaced in this direction. Under an English locale
    // the texts agree and the list stays empty. A step that meets an error number not named here
    // would keep its local wording in the transcript.
    std::vector<std::pair<std::string, std::string>> texts;
    const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    for (int error : {ENOENT, EACCES, ENOTDIR, EISDIR, EEXIST, ENXIO, ENODEV, EIO, ETIMEDOUT, EBUSY}) {
        // Copied into a string at once, because a later strerror call may reuse the same buffer.
        std::string local = std::strerror(error);
        // If the C locale could not be created, the local text stands in for the English one. The
        // pair is then equal and is dropped on the next line.
        std::string c = english != locale_t{} ? ::strerror_l(error, english) : local;
        if (local != c) texts.emplace_back(std::move(local), std::move(c));
    }
    if (english != locale_t{}) ::freelocale(english);
    return texts;
}

// What changes from run to run in an output that carries the time.
std::string WithoutClock(std::string text)
{
    // The patterns are compiled once and reused. Word boundaries keep them off parts of longer
    // numbers, so a date with a four-digit year after the slashes is left as it is.
    static const std::regex stamp(R"(\b\d{8}-\d{6}\b)");
    static const std::regex date(R"(\b(\d{4}-\d{2}-\d{2}|\d{2}/\d{2}/\d{2})\b)");
    static const std::regex clock(R"(\b\d{1,2}:\d{2}(:\d{2})?( [AP]M)?\b)");
    // The sign and the decimals belong to the match: both "-3 s" and "1.5 s" become "{n} s". The
    // pattern does not touch "4 ms", which the next one handles.
    static const std::regex seconds(R"(-?\b\d+(\.\d+)? s\b)");
    static const std::regex milliseconds(R"(\b\d+ ms\b)");
    // Finds the number two fields after a simulated serial: "SIM-7,abc,-3," becomes
    // "SIM-7,abc,{n},". The field between may hold any text but a comma, so it still matches when
    // an earlier replacement has changed that field.
    static const std::regex offset(R"((SIM-\d+,[^,]*,)-?\d+,)");
    text = std::regex_replace(text, stamp, "{stamp}");
    text = std::regex_replace(text, date, "{date}");
    text = std::regex_replace(text, clock, "{time}");
    text = std::regex_replace(text, seconds, "{n} s");
    text = std::regex_replace(text, milliseconds, "{n} ms");
    return std::regex_replace(text, offset, "$1{n},");
}

// Each test runs its steps against one work folder and one console and collects everything in
// m_log; Expect then compares the whole transcript at the end. A step added in the middle
// therefore changes what later steps find as well as the expected file.
class VerbGolden : public test::ConsoleFixture {
protected:
    // Long enough that a busy machine does not fail a healthy exchange; only the silent
    // console waits it out.
    void SetUp() override
    {
        StartConsole(Station(), std::chrono::milliseconds(3000));
        // What other tests of this program left in the settings must not show here.
        SettingsScope().Open()->clear();
    }
    void TearDown() override
    {
        // Clears the settings again, so that entries such as the modems of the last test do not
        // reach tests that run later in the same process.
        SettingsScope().Open()->clear();
        test::ConsoleFixture::TearDown();
    }

    // The station file of the console as it stands, direct, needing synchronisation.
    void SaveStation(const std::string& name, const ConsoleConfig& config = Station())
    {
        COrvoConfigureDoc doc;
        doc.m_strSystemName = name;
        // The number is built from the first letter's character code: north gives 555-110, south
        // 555-115, changed 555-99. Two names with the same first letter would share a telephone
        // number and so count as one console.
        doc.m_strTelephone = "555-" + std::to_string(static_cast<int>(name[0]));  // one console each
        doc.m_bDirectConnection = 1;
        doc.m_bNeedsSync = 1;
        doc.m_config = config;
        ASSERT_TRUE(doc.OnSaveDocument((work / (name + ".ocf")).string()).ok);
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a step reads it.
        std::ofstream(work / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Replaces what belongs to the run or the machine in any output, and times only on request. An
    // ordinary step thus keeps the times it prints, and an unexpected one shows up as a
    // difference.
    std::string Normalised(std::string text, bool clock) const
    {
        ReplaceAll(text, work.string(), "{dir}");
        ReplaceAll(text, test::ConfigHome(), "{config}");
        ReplaceAll(text, port, "{port}");
        for (const auto& [local, english] : LocalErrorTexts()) ReplaceAll(text, local, english);
        static const std::regex user(R"(permission: \S+ may open)");
        // Takes the rest of the line, however many devices the machine has.
        static const std::regex devices(R"(serial devices here: [^\n]*)");
        text = std::regex_replace(text, user, "permission: {user} may open");
        text = std::regex_replace(text, devices, "serial devices here: {devices}");
        return clock ? WithoutClock(text) : text;
    }

    // Runs one step and appends its arguments, status and both outputs to m_log. It checks nothing
    // itself, so a wrong status appears only when Expect compares the transcript. This Run hides
    // the one inherited from ConsoleFixture.
    void Run(const Step& step)
    {
        std::vector<std::string> args;
        std::string shown = "$ orvoconf";
        for (std::string arg : step.args) {
            // The argument is recorded before its placeholders are filled in, so the transcript
            // shows {dir}/north.ocf while the command receives the real path. The loop works on a
            // copy and leaves the step unchanged.
            shown += " " + arg;
            ReplaceAll(arg, "{dir}", work.string());
            ReplaceAll(arg, "{port}", port);
            args.push_back(arg);
        }
        const Outcome outcome = test::RunOrvoconf(args, step.input, step.interactive);
        m_log += "== " + step.label + "\n" + shown + "\n";
        // Only the length of the input is recorded: "1234\n" appears as 5 bytes.
        if (!step.input.empty()) m_log += "(input " + std::to_string(step.input.size()) + " bytes)\n";
        if (step.interactive) m_log += "(on a terminal)\n";
        // The streams are joined without added line breaks, so a change in the final newline of an
        // output is a difference too.
        m_log += "exit " + std::to_string(outcome.code) + "\n--- stdout\n" + Normalised(outcome.out, step.clock) +
                 "--- stderr\n" + Normalised(outcome.err, step.clock);
    }

    // The order of the list is part of the test: a step finds the files and the console as the
    // steps before it left them.
    void RunAll(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) Run(step);
    }

    // A file's bytes in the transcript, as the steps left it.
    void Show(const std::string& name, bool clock = false)
    {
        // Reads the file when called, so it has to come after the steps that write it and before
        // Expect.
        m_log += "== file " + name + "\n" + Normalised(test::Slurp(work / name), clock);
    }

    // Must be the last call of a test, because text logged after it is not compared. With
    // ORVO_UPDATE_GOLDEN set to 1 it writes the transcript and compares nothing; otherwise an
    // expected file that does not exist is a failure.
    void Expect(const std::string& name)
    {
        const fs::path expected = fs::path(ORVO_VERB_GOLDEN_DIR) / name;
        const char* update = std::getenv("ORVO_UPDATE_GOLDEN");
        if (update != nullptr && std::string(update) == "1") {
            std::ofstream(expected, std::ios::binary | std::ios::trunc) << m_log;
            return;
        }
        ASSERT_TRUE(fs::exists(expected)) << expected;
        EXPECT_EQ(test::Slurp(expected.string()), m_log) << "differs from " << expected;
    }

    std::string m_log;
};

TEST_F(VerbGolden, TheToolItself)
{
    std::vector<Step> steps = {
        {"no command", {}},
        {"help", {"--help"}},
        {"version", {"--version"}},
        {"unknown command", {"fly"}},
        {"unknown option", {"--colour=red"}},
        {"quiet alone", {"--quiet"}},
        {"bash completion", {"--bash-completion"}},
    };
    // The list is written out by hand, so a new verb needs its name here before its help text is
    // pinned.
    for (const char* verb :
         {"apply", "audit", "campaign", "compare", "date", "diff", "doctor", "dump", "history", "identify",
          "modems", "new", "normalize", "password", "ports", "report", "retrieve", "send", "time"}) {
        steps.push_back({std::string(verb) + " help", {verb, "--help"}});
    }
    RunAll(steps);
    Expect("tool.txt");
}

TEST_F(VerbGolden, FileVerbs)
{
    SaveStation("north");
    // South differs from north in the prices of the first product and in a third product that
    // north does not have, which gives diff both a changed and an added entry.
    ConsoleConfig other = Station();
    other.SetPrices(0, 2049, 2149, 2249);
    other.SetProduct(2, "KER", "Kerosene");
    SaveStation("south", other);
    Write("not-a-system.ocf", "just some text\n");
    Write("changes.json", R"({"prices":[{"self":2049},{},{},{},{},{},{},{}]})");
    // The text breaks off inside the array, so it fails as JSON before any field can be judged.
    Write("bad.json", R"({"prices":[)");
    // The steps build on one another. The first creates made.ocf, the second meets it as an
    // existing file, the third replaces it with --force, and the apply steps then change it. The
    // normalized file and the report shown at the end are also products of steps in this list.
    RunAll({
        {"new",
         {"new", "{dir}/made.ocf", "--name", "Made", "--location", "High St", "--telephone", "555", "--direct"}},
        {"new over an existing file", {"new", "{dir}/made.ocf", "--name", "Made"}},
        {"new forced", {"new", "{dir}/made.ocf", "--name", "Again", "--force"}},
        {"new without a name", {"new", "{dir}/nameless.ocf"}},
        {"new with a bad name", {"new", "{dir}/bad.ocf", "--name", "a/b"}},
        {"new with a bad option", {"new", "{dir}/bad.ocf", "--name", "x", "--colour"}},
        {"new in a missing folder", {"new", "{dir}/none/x.ocf", "--name", "x"}},
        {"dump", {"dump", "{dir}/north.ocf"}},
        {"dump of a missing file", {"dump", "{dir}/missing.ocf"}},
        {"dump of not a system file", {"dump", "{dir}/not-a-system.ocf"}},
        {"dump with a bad option", {"dump", "{dir}/north.ocf", "--colour"}},
        {"dump without a file", {"dump"}},
        {"diff of the same", {"diff", "{dir}/north.ocf", "{dir}/north.ocf"}},
        {"diff of two", {"diff", "{dir}/north.ocf", "{dir}/south.ocf"}},
        {"diff with a missing file", {"diff", "{dir}/north.ocf", "{dir}/missing.ocf"}},
        {"diff of one", {"diff", "{dir}/north.ocf"}},
        {"apply from a file", {"apply", "{dir}/made.ocf", "{dir}/changes.json"}},
        {"apply from standard input", {"apply", "{dir}/made.ocf", "-"}, R"({"systemName":"Piped"})"},
        {"apply of bad JSON", {"apply", "{dir}/made.ocf", "{dir}/bad.json"}},
        {"apply of a refused value", {"apply", "{dir}/made.ocf", "-"}, R"({"consoleSetup":{"pumpMaker":9}})"},
        {"apply to a missing file", {"apply", "{dir}/missing.ocf", "{dir}/changes.json"}},
        {"apply without changes", {"apply", "{dir}/made.ocf"}},
        {"normalize", {"normalize", "{dir}/north.ocf", "{dir}/north-normal.ocf"}},
        {"normalize of a missing file", {"normalize", "{dir}/missing.ocf", "{dir}/out.ocf"}},
        {"normalize of not a system file", {"normalize", "{dir}/not-a-system.ocf", "{dir}/out.ocf"}},
        {"normalize of one", {"normalize", "{dir}/north.ocf"}},
        {"report to standard output", {"report", "{dir}/south.ocf", "--output", "-"}},
        {"report beside the file", {"report", "{dir}/south.ocf"}},
        {"report of a missing file", {"report", "{dir}/missing.ocf"}},
        {"report with a bad option", {"report", "{dir}/south.ocf", "--colour"}},
        {"history without entries", {"history", "{dir}/north.ocf"}},
        {"history of a missing file", {"history", "{dir}/missing.ocf"}},
        {"history without a file", {"history"}},
    });
    // Shows the file after all the steps together, so a refused step that wrote something after
    // all would be seen here.
    Show("made.ocf");
    Show("north-normal.ocf");
    Show("south.ocf.txt");
    Expect("file-verbs.txt");
}

TEST_F(VerbGolden, ConsoleVerbs)
{
    // North equals the console's configuration, while changed differs in the prices of the first
    // product. The steps use the first for "equal" and "nothing to send" and the second for real
    // differences.
    SaveStation("north");
    ConsoleConfig changed = Station();
    changed.SetPrices(0, 2049, 2149, 2249);
    SaveStation("changed", changed);
    Write("not-a-system.ocf", "just some text\n");
    // Two empty files are needed: retrieve is run on touched.ocf and may fill it, while the send
    // steps need empty.ocf still empty.
    Write("empty.ocf", "");
    Write("touched.ocf", "");
    // The order carries meaning. The file retrieved first is the one compared as equal. The dry
    // run, the refused and the declined send of changed.ocf come before the confirmed one, which
    // would leave them nothing to show, and the history is listed after it. A password is typed
    // once from standard input but twice on a terminal, hence the doubled input there.
    RunAll({
        {"identify", {"identify", "--port", "{port}"}},
        {"identify with a bad option", {"identify", "--port", "{port}", "--colour"}},
        {"retrieve into a new file", {"retrieve", "{dir}/fetched.ocf", "--port", "{port}"}},
        {"retrieve into a missing folder", {"retrieve", "{dir}/none/x.ocf", "--port", "{port}"}},
        {"retrieve without a file", {"retrieve", "--port", "{port}"}},
        {"retrieve into not a system file", {"retrieve", "{dir}/not-a-system.ocf", "--port", "{port}"}},
        {"retrieve into an empty file", {"retrieve", "{dir}/touched.ocf", "--port", "{port}"}},
        {"compare, equal", {"compare", "{dir}/fetched.ocf", "--port", "{port}"}},
        {"compare, different", {"compare", "{dir}/changed.ocf", "--port", "{port}"}},
        {"compare of a missing file", {"compare", "{dir}/missing.ocf", "--port", "{port}"}},
        {"compare of not a system file", {"compare", "{dir}/not-a-system.ocf", "--port", "{port}"}},
        {"send without --yes off a terminal", {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "0"}},
        {"send declined on a terminal",
         {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "0"},
         "n\n",
         true},
        {"send of not a system file", {"send", "{dir}/not-a-system.ocf", "--port", "{port}", "--yes"}},
        {"send --changes of not a system file",
         {"send", "{dir}/not-a-system.ocf", "--changes", "--port", "{port}", "--yes"}},
        {"send of an empty file", {"send", "{dir}/empty.ocf", "--port", "{port}", "--yes"}},
        {"send --changes of an empty file", {"send", "{dir}/empty.ocf", "--changes", "--port", "{port}", "--yes"}},
        {"send", {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "0", "--yes"}},
        {"send --verify", {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "0", "--yes", "--verify"}},
        {"send --compare",
         {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "0", "--yes", "--compare"}},
        {"send of a missing file", {"send", "{dir}/missing.ocf", "--port", "{port}", "--yes"}},
        {"send with a bad pause", {"send", "{dir}/north.ocf", "--port", "{port}", "--pause-ms", "soon"}},
        {"send --changes, nothing to send",
         {"send", "{dir}/north.ocf", "--changes", "--port", "{port}", "--pause-ms", "0", "--yes"}},
        {"send --changes --dry-run",
         {"send", "{dir}/changed.ocf", "--changes", "--dry-run", "--port", "{port}", "--pause-ms", "0"}},
        {"send --changes without --yes off a terminal",
         {"send", "{dir}/changed.ocf", "--changes", "--port", "{port}", "--pause-ms", "0"}},
        {"send --changes declined on a terminal",
         {"send", "{dir}/changed.ocf", "--changes", "--port", "{port}", "--pause-ms", "0"},
         "n\n",
         true},
        {"send --changes, some changes",
         {"send", "{dir}/changed.ocf", "--changes", "--port", "{port}", "--pause-ms", "0", "--yes"}},
        {"send --dry-run without --changes", {"send", "{dir}/north.ocf", "--dry-run", "--port", "{port}"}},
        Clocked({"history after the exchanges", {"history", "{dir}/changed.ocf"}}),
        Clocked({"date get", {"date", "get", "--port", "{port}"}}),
        {"date set", {"date", "set", "2030-06-15", "--port", "{port}"}},
        {"date set out of range", {"date", "set", "1999-12-31", "--port", "{port}"}},
        {"date without get or set", {"date", "--port", "{port}"}},
        Clocked({"time get", {"time", "get", "--port", "{port}"}}),
        {"time set", {"time", "set", "13:45", "--port", "{port}"}},
        {"time set malformed", {"time", "set", "25:61", "--port", "{port}"}},
        {"password from standard input", {"password", "manager", "--port", "{port}"}, "1234\n"},
        {"password on a terminal", {"password", "attendant", "--port", "{port}"}, "4321\n4321\n", true},
        {"password not four digits", {"password", "manager", "--port", "{port}"}, "12a\n"},
        {"password for nobody", {"password", "owner", "--port", "{port}"}, "1234\n"},
        Clocked({"doctor", {"doctor", "{port}", "--listen-ms", "20", "--timeout-ms", "3000"}}),
        {"doctor of a missing device", {"doctor", "{dir}/no-such-tty"}},
        {"doctor of two ports", {"doctor", "a", "b"}},
    });
    // Shown with the clock patterns because a successful send records the time of synchronisation
    // in the file.
    Show("changed.ocf", true);
    Expect("console-verbs.txt");
}

TEST_F(VerbGolden, AConsoleThatDoesNotAnswer)
{
    SaveStation("north");
    // These steps name a device that does not exist, so they fail on opening and do not reach the
    // simulated console.
    const std::vector<Step> overMissing = {
        {"identify over a missing device", {"identify", "--port", "{dir}/no-such-tty"}},
        {"retrieve over a missing device", {"retrieve", "{dir}/fetched.ocf", "--port", "{dir}/no-such-tty"}},
        {"send over a missing device", {"send", "{dir}/north.ocf", "--port", "{dir}/no-such-tty", "--yes"}},
        {"send --changes over a missing device",
         {"send", "{dir}/north.ocf", "--changes", "--port", "{dir}/no-such-tty", "--yes"}},
        {"compare over a missing device", {"compare", "{dir}/north.ocf", "--port", "{dir}/no-such-tty"}},
        {"date over a missing device", {"date", "get", "--port", "{dir}/no-such-tty"}},
    };
    RunAll(overMissing);
    // Silence takes the link's whole wait each time: a short one keeps the test quick.
    Timings quick = ConsoleTimings();
    // Only this wait is shortened; the other timings keep the values read just before. Healthy
    // exchanges would risk failing at 30 ms, so it is set after the steps above and used for the
    // silent console alone.
    quick.linkTimeout = std::chrono::milliseconds(30);
    SetConsoleTimings(quick);
    // Applies to all the steps that follow, so a step that needs an answer has to be placed before
    // this line.
    Faults("*:silence:*");
    // The same verbs as above, now with a port that opens but stays quiet, which pins the
    // difference between the two messages. Doctor is given its own wait of 300 ms on the command
    // line.
    RunAll({
        {"identify of a silent console", {"identify", "--port", "{port}"}},
        {"retrieve of a silent console", {"retrieve", "{dir}/fetched.ocf", "--port", "{port}"}},
        {"send to a silent console", {"send", "{dir}/north.ocf", "--port", "{port}", "--yes", "--pause-ms", "0"}},
        {"send --changes to a silent console",
         {"send", "{dir}/north.ocf", "--changes", "--port", "{port}", "--yes", "--pause-ms", "0"}},
        {"compare with a silent console", {"compare", "{dir}/north.ocf", "--port", "{port}"}},
        {"time of a silent console", {"time", "get", "--port", "{port}"}},
        {"password to a silent console", {"password", "manager", "--port", "{port}"}, "1234\n"},
        {"doctor of a silent console", {"doctor", "{port}", "--listen-ms", "20", "--timeout-ms", "300"}},
    });
    Expect("silent-console.txt");
}

TEST_F(VerbGolden, CampaignAndAudit)
{
    SaveStation("north");
    // South has other prices for the second product, 1799 against 1899, while north matches the
    // console. The first audit step thus covers one equal and one different station.
    ConsoleConfig other = Station();
    other.SetPrices(1, 1799, 1899, 1999);
    SaveStation("south", other);
    // The good list names its product by text and covers one product only.
    Write("prices.csv", "product,self,mini,full\nRegular,2.049,2.149,2.249\n");
    // The first row is valid. The second has a word where a price belongs and the third gives 9 as
    // the product number, so the errors come after a row that can be read.
    Write("bad.csv", "product,self\n1,2.049\n2,two\n9,1.000\n");
    // The campaign steps follow one campaign through its life: refused prices, creation, a second
    // creation under the same name, status, run, a repeated run and reports. The last step reads
    // audit.json, which an earlier audit step wrote, so that step must stay ahead of it.
    RunAll({
        Clocked({"audit, one equal one different",
                 {"audit", "{dir}/north.ocf", "{dir}/south.ocf", "--port", "{port}"}}),
        {"audit as CSV", {"audit", "{dir}/south.ocf", "--port", "{port}", "--output", "{dir}/audit.csv"}},
        {"audit as JSON of everything",
         {"audit", "{dir}/south.ocf", "--port", "{port}", "--items", "all", "--output", "{dir}/audit.json"}},
        {"audit without files", {"audit", "--port", "{port}"}},
        Clocked({"audit of a missing file", {"audit", "{dir}/missing.ocf", "--port", "{port}"}}),
        {"audit with bad items", {"audit", "{dir}/north.ocf", "--port", "{port}", "--items", "some"}},
        {"audit with a bad output", {"audit", "{dir}/north.ocf", "--port", "{port}", "--output", "{dir}/a.pdf"}},
        {"campaign new of bad prices",
         {"campaign", "new", "{dir}/spring", "--prices", "{dir}/bad.csv", "{dir}/north.ocf", "{dir}/south.ocf"}},
        {"campaign new",
         {"campaign", "new", "{dir}/spring", "--prices", "{dir}/prices.csv", "{dir}/north.ocf",
          "{dir}/south.ocf"}},
        {"campaign new of a name taken",
         {"campaign", "new", "{dir}/spring", "--prices", "{dir}/prices.csv", "{dir}/north.ocf"}},
        {"campaign status before the run", {"campaign", "status", "{dir}/spring.orvocampaign"}},
        {"campaign run with bad attempts", {"campaign", "run", "{dir}/spring.orvocampaign", "--attempts", "0"}},
        {"campaign run",
         {"campaign", "run", "{dir}/spring.orvocampaign", "--port", "{port}", "--pause-ms", "0", "--attempts",
          "1"}},
        {"campaign run once more", {"campaign", "run", "{dir}/spring.orvocampaign", "--port", "{port}"}},
        Clocked({"campaign status", {"campaign", "status", "{dir}/spring.orvocampaign"}}),
        Clocked({"campaign report", {"campaign", "report", "{dir}/spring.orvocampaign"}}),
        {"campaign report as CSV", {"campaign", "report", "{dir}/spring.orvocampaign", "--output", "{dir}/r.csv"}},
        {"campaign status of a missing campaign", {"campaign", "status", "{dir}/none"}},
        {"campaign without a command", {"campaign"}},
        {"campaign fly", {"campaign", "fly", "x"}},
        {"campaign list without a database", {"campaign", "list"}},
        {"campaign new from the audit",
         {"campaign", "new", "{dir}/back", "--from-audit", "{dir}/audit.json", "--force"}},
    });
    // The times are inside the files written by these steps, so the clock patterns are applied
    // here, where the files are shown.
    Show("audit.csv", true);
    Show("r.csv", true);
    Expect("campaign-and-audit.txt");
}

TEST_F(VerbGolden, PortsAndModems)
{
    // Desk is stored before Bench, out of alphabetical order, so the listing also pins the order
    // in which the modems appear.
    ModemEntry desk;
    desk.name = "Desk modem";
    desk.device = "/dev/ttyS-orvo-none";
    ModemEntry bench;
    bench.name = "Bench modem";
    bench.device = "/dev/ttyS-orvo-bench";
    // Written straight into the settings store, which SetUp has emptied, so the modems verb finds
    // these two entries and no others.
    WriteModemEntries(*SettingsScope().Open(), {desk, bench});
    RunAll({
        {"modems", {"modems"}},
        {"modems with an argument", {"modems", "extra"}},
        {"ports with an argument", {"ports", "extra"}},
        {"ports --add of a relative path", {"ports", "--add", "pts/9"}},
        {"ports --add without a device", {"ports", "--add"}},
    });
    Expect("ports-and-modems.txt");
}

}  // namespace
}  // namespace orvo::cli
