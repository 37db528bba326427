// Every verb parses its command line the same way: "--opt value" and "--opt=value" alike,
// "--" ends the options, and an unknown option or a missing value is the one usage error.
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "model/orvo_configure_doc.h"
#include "options/option_parser.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::RunOrvoconf;

// Gives each test a temporary folder with two saved system files, both named "Parsing" inside,
// which the table from Verbs and the dash test read.
class OptionParsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(test::ConfigHome().empty());
        COrvoConfigureDoc doc;
        doc.OnNewDocument();
        doc.m_strSystemName = "Parsing";
        ASSERT_TRUE(doc.OnSaveDocument(File("st.ocf")).ok);
        ASSERT_TRUE(doc.OnSaveDocument(File("--st.ocf")).ok);
    }
    std::string File(const std::string& name) const { return (work / name).string(); }
    orvo::test::TempFolder folder;
    // Members are initialised in the order they are declared, so folder has to stay above work.
    fs::path work{folder.path().toStdString()};
};

// One verb, the words before its option, one option of its table and a value for it.
struct VerbCase {
    // The first word is the verb, which Verb picks out for the expected messages; the rest are the
    // subcommand and operands it needs. The list must not be empty.
    std::vector<std::string> before;
    // Empty for a row that has no option with a value to try. The tests then skip what depends on
    // one but still try unknown options and "--".
    std::string option;
    std::string value;
};

// The table that the tests loop over. Its rows are built to get past the parser, not to succeed:
// ports and campaign folders are missing on purpose, so no console is needed. A new verb gets the
// shared checks by a row here.
std::vector<VerbCase> Verbs(const std::string& file, const std::string& dir)
{
    // Lies in the temporary folder and is never created, so opening it as a port fails.
    const std::string noDevice = dir + "/no-such-device";
    // The same row is run more than once, so rows must stand repetition; "new" has --force because
    // its second run meets the file of the first. The URL for "ports --add" has no port number,
    // which that command refuses, so the loops bind no name in the settings.
    return {
        {{"apply", file, "-"}, "", ""},
        {{"campaign", "new", dir + "/c1", file}, "--prices", dir + "/missing.csv"},
        {{"campaign", "run", dir + "/none"}, "--attempts", "2"},
        {{"campaign", "status", dir + "/none"}, "", ""},
        {{"campaign", "report", dir + "/none"}, "--output", dir + "/r.txt"},
        {{"compare", file}, "--port", noDevice},
        {{"date", "get"}, "--port", noDevice},
        {{"diff", file, file}, "", ""},
        {{"doctor", noDevice}, "--listen-ms", "10"},
        {{"dump", file}, "", ""},
        {{"history", file}, "", ""},
        {{"identify"}, "--port", noDevice},
        {{"modems"}, "", ""},
        {{"new", dir + "/made.ocf", "--force"}, "--name", "Made"},
        {{"normalize", file, dir + "/out.ocf"}, "", ""},
        {{"password", "manager", "1234"}, "--port", noDevice},
        {{"ports"}, "--add", "tcp://10.0.0.7"},
        {{"report", file}, "--output", "-"},
        {{"retrieve", dir + "/got.ocf", "--port", noDevice}, "--trace", dir + "/trace.txt"},
        {{"send", file, "--yes", "--port", noDevice}, "--pause-ms", "0"},
        {{"time", "get"}, "--port", noDevice},
    };
}

std::string Verb(const VerbCase& c) { return c.before[0]; }

// Takes the words by value, so the row they came from stays as it was and can be extended again
// with other options.
std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more)
{
    args.insert(args.end(), more);
    return args;
}

// The exact text of a usage error. For "report" and "--output is given twice" it gives "orvoconf
// report: --output is given twice", then the line "see orvoconf report --help". For campaign the
// verb alone appears, without the subcommand.
std::string UsageText(const std::string& verb, const std::string& problem)
{
    return "orvoconf " + verb + ": " + problem + "\nsee orvoconf " + verb + " --help\n";
}

// Most rows may fail later for want of a device or folder, so the test compares the two runs with
// each other instead of asking for success. Codes and both output streams have to agree.
TEST_F(OptionParsing, BothFormsOfAValueMeanTheSame)
{
    for (const VerbCase& c : Verbs(File("st.ocf"), work.string())) {
        if (c.option.empty()) continue;
        SCOPED_TRACE(Verb(c) + " " + c.option);
        const Outcome apart = RunOrvoconf(With(c.before, {c.option, c.value}));
        const Outcome joined = RunOrvoconf(With(c.before, {c.option + "=" + c.value}));
        EXPECT_EQ(apart.code, joined.code) << apart.err << joined.err;
        EXPECT_EQ(apart.err, joined.err);
        EXPECT_EQ(apart.out, joined.out);
        // Two runs refused by the parser could also agree, so these two checks make sure that the
        // option was accepted in both forms.
        EXPECT_EQ(apart.err.find("unknown option"), std::string::npos) << apart.err;
        EXPECT_EQ(apart.err.find("needs a value"), std::string::npos) << apart.err;
    }
}

TEST_F(OptionParsing, UnknownOptionsAndMissingValuesAreOneUsageError)
{
    for (const VerbCase& c : Verbs(File("st.ocf"), work.string())) {
        const std::string verb = Verb(c);
        SCOPED_TRACE(verb + " " + c.option);
        // Both spellings expect the same message: the parser cuts the word at "=" before it names
        // the unknown option.
        for (const std::string bogus : {"--bogus", "--bogus=1"}) {
            const Outcome r = RunOrvoconf(With(c.before, {bogus}));
            EXPECT_EQ(r.code, kExitUsage);
            EXPECT_EQ(r.err, UsageText(verb, "unknown option --bogus"));
            EXPECT_EQ(r.out, "");
        }
        if (c.option.empty()) continue;
        // The option is the last word on the line, so nothing is left to be its value.
        const Outcome missing = RunOrvoconf(With(c.before, {c.option}));
        EXPECT_EQ(missing.code, kExitUsage);
        EXPECT_EQ(missing.err, UsageText(verb, c.option + " needs a value"));
        // An abbreviation is no option: a later option could make it mean another.
        const Outcome shortened = RunOrvoconf(With(c.before, {c.option.substr(0, c.option.size() - 1), c.value}));
        EXPECT_EQ(shortened.code, kExitUsage);
        // For --port the word tried is "--por", and the message has to name it as typed, not the
        // option it resembles.
        EXPECT_EQ(shortened.err, UsageText(verb, "unknown option " + c.option.substr(0, c.option.size() - 1)));
    }
    const Outcome flag = RunOrvoconf({"send", File("st.ocf"), "--yes=no"});
    EXPECT_EQ(flag.code, kExitUsage);
    EXPECT_EQ(flag.err, UsageText("send", "--yes takes no value"));
    // The short and the long form count as one option, and the message uses the long name
    // whichever came first.
    const Outcome twice = RunOrvoconf({"report", File("st.ocf"), "-o", "-", "--output", "-"});
    EXPECT_EQ(twice.code, kExitUsage);
    EXPECT_EQ(twice.err, UsageText("report", "--output is given twice"));
    const Outcome top = RunOrvoconf({"--bogus"});
    EXPECT_EQ(top.code, kExitUsage);
    // With no verb on the line the message and the hint name the program alone, so UsageText does
    // not fit.
    EXPECT_EQ(top.err, "orvoconf: unknown option --bogus\nsee orvoconf --help\n");
}

// After "--" the word "--bogus" is an operand. A verb may still refuse it as one operand too many,
// so the loop rules out only the parser's complaint and the help text, not failure as such.
TEST_F(OptionParsing, DoubleDashEndsTheOptions)
{
    for (const VerbCase& c : Verbs(File("st.ocf"), work.string())) {
        SCOPED_TRACE(Verb(c));
        const Outcome r = RunOrvoconf(With(c.before, {"--", "--bogus"}));
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("orvoconf " + Verb(c) + " --help\n\nUsage"), std::string::npos);
    }
    // A file whose name starts with dashes.
    Outcome r = RunOrvoconf({"dump", "--", File("--st.ocf")});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_NE(r.out.find("\"Parsing\""), std::string::npos);
    r = RunOrvoconf({"dump", "--", "--help"});  // a file named --help, not the help
    // A failure and not a usage error: the word was accepted as a file name, and the file could
    // not be read.
    EXPECT_EQ(r.code, kExitFailure);
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos);
}

TEST_F(OptionParsing, EveryVerbsHelpListsTheOptionsItTakes)
{
    for (const VerbCase& c : Verbs(File("st.ocf"), work.string())) {
        if (c.option.empty()) continue;
        SCOPED_TRACE(Verb(c) + " " + c.option);
        const Outcome r = RunOrvoconf({Verb(c), "--help"});
        EXPECT_EQ(r.code, kExitOk);
        // An option stands either at the start of a help line or behind its short form, as in "-q,
        // --quiet". The space after it keeps a longer option with the same beginning from counting
        // as a match.
        const bool listed = r.out.find("\n  " + c.option + " ") != std::string::npos ||
                            r.out.find(", " + c.option + " ") != std::string::npos;
        EXPECT_TRUE(listed) << r.out;
    }
}

// Checks the table directly, without running a verb: the help text made from it, then parsing with
// it.
TEST(OptionTable, HelpLinesAreWrittenFromTheTable)
{
    // An entry holds the long name, the placeholder for its value, the help text and, if there is
    // one, a short letter. An empty placeholder marks a flag that takes no value.
    const options::OptionTable table = {
        {"--port", "NAME", "the port\nsecond line"},
        {"--quiet", "", "nothing but errors", 'q'},
    };
    // Both left parts, "  --port NAME" and "  -q, --quiet", are 13 characters wide. Four spaces
    // follow, so the texts begin after 17, and so does the second line of a text.
    EXPECT_EQ(options::OptionsHelp(table),
              "  --port NAME    the port\n"
              "                 second line\n"
              "  -q, --quiet    nothing but errors\n");
    options::ParsedArgs parsed;
    // An empty result means success. The first "-q" sets the flag and the second, after "--",
    // becomes an operand; operands keep their order even with options between them.
    EXPECT_EQ(options::ParseOptions({"a", "-q", "--port=x", "b", "--", "-q"}, table, parsed), "");
    EXPECT_EQ(parsed.positional, (std::vector<std::string>{"a", "b", "-q"}));
    EXPECT_EQ(parsed.Value("--port"), "x");
    EXPECT_TRUE(parsed.Has("--quiet"));
    EXPECT_EQ(options::ParseOptions({"-x"}, table, parsed), "unknown option -x");
}

}  // namespace
}  // namespace orvo::cli
