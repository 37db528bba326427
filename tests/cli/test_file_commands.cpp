// The file commands of orvoconf, run in-process on files in a private folder.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli_support.h"
#include "model/orvo_configure_doc.h"
#include "model/report.h"
#include "model/system_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvo::cli {
namespace {

using orvo::cli::test::Outcome;
using orvo::cli::test::Slurp;

// Runs the command line inside the test process. The text in input plays the part of standard
// input, which is how tests feed changes to "apply" when they name "-" as the changes file. The
// outcome carries the exit code and what was printed to each output stream.
Outcome Orvoconf(const std::vector<std::string>& args, const std::string& input = {})
{
    return test::RunOrvoconf(args, input);
}

// Binary mode keeps CR LF, lone LF and NUL bytes exactly as given, which the byte comparisons
// further down depend on. The stream is a temporary that closes at the end of the statement, so
// the bytes are on disk before the next command opens the file.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileCommands : public testing::Test {
protected:
    // Only builds the path and does not create anything, so it also serves for files that must be
    // missing.
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    // A system made by `new`, with a few values changed.
    std::string MakeSystem(const std::string& name)
    {
        const std::string path = File(name);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a string.
        EXPECT_EQ(Orvoconf({"new", path, "--name", "Main Street", "--location", "12 Main Street\nSpringfield",
                            "--telephone", "555 12 34", "--direct"})
                      .code,
                  kExitOk);
        return path;
    }

    // Must stay declared before m_dir, because members are initialised in declaration order and
    // m_dir reads the path from this one. GoogleTest builds a new fixture for each test, so no
    // test sees another's files.
    orvo::test::TempFolder m_folder;
    std::string m_dir = m_folder.path().toStdString();
};

// Parses into plain nlohmann::json, which sorts object keys by name. Texts compared through dump()
// therefore list keys alphabetically here, and tests about key order parse with ordered_json
// instead. Output that is not JSON makes parse throw, which fails the test.
nlohmann::json Dump(const std::string& path)
{
    const Outcome dumped = Orvoconf({"dump", path});
    EXPECT_EQ(dumped.code, kExitOk) << dumped.err;
    return nlohmann::json::parse(dumped.out);
}

// Builds a "pumps" array that changes a single hose. Arrays of changes must have their full
// length, so the other entries are "{}", which leaves them as they are. PumpsWithHose(3, 7, x)
// gives three "{}", then a pump whose hoses are seven "{}" and x, then twelve more "{}".
std::string PumpsWithHose(int pump, int hose, const std::string& hoseJson)
{
    std::string pumps = "[";
    for (int p = 0; p < 16; ++p) {
        if (p == pump) {
            pumps += "{\"hoses\":[";
            for (int h = 0; h < 8; ++h) {
                // A comma follows hoses 0 to 6 but not hose 7, since JSON allows no trailing
                // comma.
                pumps += (h == hose ? hoseJson : "{}") + std::string(h < 7 ? "," : "");
            }
            pumps += "]}";
        } else {
            pumps += "{}";
        }
        pumps += p < 15 ? "," : "]";
    }
    return pumps;
}

TEST_F(FileCommands, DumpShowsEveryKeyInOrderAtFullWidth)
{
    const std::string path = MakeSystem("a.ocf");
    const Outcome dumped = Orvoconf({"dump", path});
    ASSERT_EQ(dumped.code, kExitOk) << dumped.err;
    // ordered_json keeps the keys as they were printed. Plain json would sort them, and the
    // comparison below would then say nothing about the order.
    const auto json = nlohmann::ordered_json::parse(dumped.out);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"systemName", "location", "telephone", "directConnection", "keypadSetup",
                                        "lastSync", "needsSync", "consoleSetup", "pumps", "receiptHeader",
                                        "products", "tanks", "prices", "keyCodes", "blendRatios"}));
    std::vector<std::string> setupKeys;
    for (const auto& item : json["consoleSetup"].items()) {
        setupKeys.push_back(item.key());
    }
    EXPECT_EQ(setupKeys, (std::vector<std::string>{"consoleType", "pumpMaker", "audioCollect", "audioCall",
                                                   "autoPrint", "prepayOnly", "stackedSales", "discount",
                                                   "forcePaymentSelection", "autoAuthorize", "debitSales",
                                                   "useKestrelPrinter", "maxPreset", "cardReaderBaud"}));
    // MakeSystem passed a bare LF between the two lines; the stored location has CR LF.
    EXPECT_EQ(json["location"], "12 Main Street\r\nSpringfield");
    EXPECT_EQ(json["directConnection"], 1);
    EXPECT_EQ(json["needsSync"], 1);
    EXPECT_EQ(json["lastSync"], "Never");
    EXPECT_EQ(json["consoleSetup"]["maxPreset"], 500);
    ASSERT_EQ(json["pumps"].size(), 16u);
    // The last pump is checked because unused pumps and hoses are still printed: 16 pumps with 8
    // hoses each, whatever the system uses.
    EXPECT_EQ(json["pumps"][15]["hoses"].size(), 8u);
    EXPECT_EQ(json["pumps"][0]["hoses"][0].dump(), R"({"product":0,"firstTank":0,"secondTank":0,"percent":0})");
    // An unset header line is 20 blanks, not an empty string. Product names are likewise padded,
    // to 16 characters, hence the blank after "01" below.
    EXPECT_EQ(json["receiptHeader"][3], std::string(20, ' '));
    EXPECT_EQ(json["products"][0].dump(), R"({"code":"P001","name":"Fuel Product 01 "})");
    EXPECT_EQ(json["tanks"][7].dump(), R"({"product":0,"volume":0})");
    EXPECT_EQ(json["prices"][7].dump(), R"({"self":0,"mini":0,"full":0})");
    EXPECT_EQ(json["keyCodes"].size(), 33u);
    // 255 is the one value outside 0..100 that apply accepts for a blend ratio, and a new system
    // has it in all eight places.
    EXPECT_EQ(json["blendRatios"].dump(), "[255,255,255,255,255,255,255,255]");
}

TEST_F(FileCommands, TextsAreShownAsUtf8)
{
    const std::string path = File("cafe.ocf");
    COrvoConfigureDoc doc;
    // The document holds Windows-1252 bytes: E9 is e with an acute accent and 80 is the euro sign.
    // The euro is the telling one, because Latin-1 has a control character at 80, so a Latin-1
    // conversion would pass the first letter and fail here.
    doc.m_strSystemName = "Caf\xE9 \x80";
    WriteAll(path, WriteSystemFile(doc));
    EXPECT_EQ(Dump(path)["systemName"], "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(FileCommands, NormalizeWritesTheCanonicalFile)
{
    const std::string in = File("lf.ocf");
    COrvoConfigureDoc doc;
    doc.m_strSystemName = "LF only";
    doc.m_config.pumpMaker = 5;
    doc.m_config.SetPrices(2, 1999, 0, 0);
    std::string text = WriteSystemFile(doc);
    std::string lf;
    // Dropping each CR turns the canonical text into the same file with LF line ends. Normalize
    // has to read that and give back the CR LF text byte for byte.
    for (char c : text) {
        if (c != '\r') {
            lf += c;
        }
    }
    WriteAll(in, lf);
    const std::string out = File("out.ocf");
    ASSERT_EQ(Orvoconf({"normalize", in, out}).code, kExitOk);
    EXPECT_EQ(Slurp(out), text);
    // Input and output are the same path, so the whole file must be read before it is opened for
    // writing; truncating it first would lose the system.
    ASSERT_EQ(Orvoconf({"normalize", in, in}).code, kExitOk);
    EXPECT_EQ(Slurp(in), text);
    // A missing argument is a usage error, while a well-formed command whose file does not exist
    // is a failure. Scripts can tell the two apart by the exit code.
    EXPECT_EQ(Orvoconf({"normalize", in}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"normalize", File("missing.ocf"), out}).code, kExitFailure);
}

TEST_F(FileCommands, ReportGoesToFileTxtToOutOrToStandardOutput)
{
    const std::string path = MakeSystem("Main.ocf");
    COrvoConfigureDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path).ok);
    // The expected text comes from the same report function on the same file, so this test settles
    // where the report goes and not how it is worded.
    const std::string expected = ReportText(doc);

    ASSERT_EQ(Orvoconf({"report", path}).code, kExitOk);
    // Without --output, ".txt" is added to the full name instead of replacing the extension:
    // Main.ocf gives Main.ocf.txt.
    EXPECT_EQ(Slurp(path + ".txt"), expected);
    ASSERT_EQ(Orvoconf({"report", path, "--output", File("r.txt")}).code, kExitOk);
    EXPECT_EQ(Slurp(File("r.txt")), expected);
    const Outcome printed = Orvoconf({"report", path, "--output", "-"});
    ASSERT_EQ(printed.code, kExitOk);
    EXPECT_EQ(printed.out, expected);

    EXPECT_EQ(Orvoconf({"report"}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"report", path, "--output"}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"report", path, "--colour"}).code, kExitUsage);
    const Outcome missing = Orvoconf({"report", File("none.ocf")});
    EXPECT_EQ(missing.code, kExitFailure);
    EXPECT_NE(missing.err.find("none.ocf was not found."), std::string::npos) << missing.err;
}

TEST_F(FileCommands, NewCreatesASystemThatNeedsSynchronising)
{
    const std::string path = File("new.ocf");
    // Leading blanks are dropped and trailing ones kept, so "  Depot " is stored as "Depot ".
    ASSERT_EQ(Orvoconf({"new", path, "--name", "  Depot ", "--telephone", " 555"}).code, kExitOk);
    const nlohmann::json json = Dump(path);
    EXPECT_EQ(json["systemName"], "Depot ");
    EXPECT_EQ(json["telephone"], "555");
    EXPECT_EQ(json["location"], "");
    EXPECT_EQ(json["directConnection"], 0);
    EXPECT_EQ(json["needsSync"], 1);

    // An existing file is replaced only with --force. The dump that follows proves the refused
    // attempt left the first system in place.
    const Outcome again = Orvoconf({"new", path, "--name", "Other"});
    EXPECT_EQ(again.code, kExitFailure);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
    EXPECT_EQ(Dump(path)["systemName"], "Depot ");
    ASSERT_EQ(Orvoconf({"new", path, "--name", "Other", "--force"}).code, kExitOk);
    EXPECT_EQ(Dump(path)["systemName"], "Other");
}

TEST_F(FileCommands, NewRefusesBadIdentitiesWithTheDialogMessages)
{
    struct Row {
        std::vector<std::string> options;
        std::string message;
    };
    // The last row is the UTF-8 form of U+4E2D, a character Windows-1252 does not have, so the
    // name cannot be stored. A name of blanks counts as no name, since nothing remains once
    // leading blanks are dropped.
    const Row rows[] = {
        {{"--name", "   "}, "Please enter a system name."},
        {{"--name", "a/b"}, "System name cannot contain any of the following characters:\n \\/:*?\"<>|^"},
        {{"--name", "ok", "--location", "up^"}, "Location cannot contain the following character:\n^"},
        {{"--name", "ok", "--telephone", "5^5"}, "Phone number cannot contain the following character:\n^"},
        {{"--name", "two\nlines"}, "single lines"},
        {{"--name", "\xE4\xB8\xAD"}, "Windows-1252"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"new", File("bad.ocf")};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const Outcome outcome = Orvoconf(args);
        EXPECT_EQ(outcome.code, kExitFailure) << row.message;
        EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
        // A refusal must come before the file is created. All rows share this path, so a leftover
        // file would also make later rows fail for a different reason.
        EXPECT_FALSE(std::filesystem::exists(File("bad.ocf")));
    }
    // Leaving out --name or the path is a usage error, unlike the blank name above, which is a
    // value that was given and refused.
    EXPECT_EQ(Orvoconf({"new", File("x.ocf")}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"new", "--name", "x"}).code, kExitUsage);
    // The parent folder does not exist, so the identity is accepted and it is the save that fails.
    const Outcome unsaved = Orvoconf({"new", File("no folder/x.ocf"), "--name", "x"});
    EXPECT_EQ(unsaved.code, kExitFailure);
    EXPECT_NE(
        unsaved.err.find("Unable to save the new configuration to disk. Disk may be full or write protected."),
        std::string::npos);
}

TEST_F(FileCommands, ApplyChangesWhatIsGivenAndNothingElse)
{
    const std::string path = MakeSystem("a.ocf");
    const std::string before = Dump(path).dump();
    // Empty objects hold the place of entries that stay as they are. Product 0 gets a name but no
    // code, and price 2 only its "self" value, so the checks below can see that fields left out of
    // a given object survive too.
    WriteAll(File("c.json"), R"({"telephone":"777","consoleSetup":{"pumpMaker":4,"maxPreset":900},
        "prices":[{},{},{"self":2049},{},{},{},{},{}],"products":[{"name":"Diesel"},{},{},{},{},{},{},{}],
        "blendRatios":[50,255,0,100,255,255,255,255],"needsSync":0,
        "pumps":)" + PumpsWithHose(3, 7, R"({"product":2,"percent":100})") +
                                 "}");
    const Outcome applied = Orvoconf({"apply", path, File("c.json")});
    ASSERT_EQ(applied.code, kExitOk) << applied.err;
    const nlohmann::json json = Dump(path);
    EXPECT_EQ(json["telephone"], "777");
    EXPECT_EQ(json["systemName"], "Main Street");
    EXPECT_EQ(json["consoleSetup"]["pumpMaker"], 4);
    EXPECT_EQ(json["consoleSetup"]["maxPreset"], 900);
    EXPECT_EQ(json["consoleSetup"]["audioCall"], 2);
    // The keys are in alphabetical order because Dump sorts them; the program prints self, mini,
    // full.
    EXPECT_EQ(json["prices"][2].dump(), R"({"full":0,"mini":0,"self":2049})");
    EXPECT_EQ(json["products"][0]["name"], "Diesel          ");
    EXPECT_EQ(json["products"][0]["code"], "P001");
    EXPECT_EQ(json["pumps"][3]["hoses"][7].dump(), R"({"firstTank":0,"percent":100,"product":2,"secondTank":0})");
    EXPECT_EQ(json["blendRatios"][0], 50);
    // The configuration changed in the same run, yet the value stays 0: a "needsSync" given in the
    // changes wins over the automatic mark.
    EXPECT_EQ(json["needsSync"], 0);

    // A configuration change alone marks the system as needing synchronisation.
    ASSERT_EQ(
        Orvoconf({"apply", path, "-"}, std::string(R"({"keyCodes":[)") +
                                           "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
                                           "26,27,28,29,30,31,32]}")
            .code,
        kExitOk);
    // The first apply left 0 here and these changes do not mention "needsSync", so the 1 can only
    // come from the change itself.
    EXPECT_EQ(Dump(path)["needsSync"], 1);
    EXPECT_EQ(Dump(path)["keyCodes"][32], 32);
    EXPECT_NE(Dump(path).dump(), before);
}

TEST_F(FileCommands, ApplyRefusesTheFirstBadValueAndLeavesTheFileUntouched)
{
    const std::string path = MakeSystem("a.ocf");
    // Kept as raw bytes, so even a rewrite with equal values but different formatting would show
    // up.
    const std::string original = Slurp(path);
    struct Row {
        std::string changes;
        std::string message;
    };
    const Row rows[] = {
        {R"({"telephone":"1","pumps":)" + PumpsWithHose(3, 7, R"({"percent":150})") + "}",
         "pumps[3].hoses[7].percent: 150 is not within 0..100"},
        {R"({"pumps":[{}]})", "pumps: expected an array of 16 entries"},
        {R"({"consoleSetup":{"consoleType":3}})", "consoleSetup.consoleType: 3 is not 8 or 16"},
        {R"({"consoleSetup":{"maxPreset":65536}})", "consoleSetup.maxPreset: 65536 is not within 1..65535"},
        {R"({"consoleSetup":{"pumpMaker":"Wayne"}})", "consoleSetup.pumpMaker: \"Wayne\" is not an integer"},
        {R"({"blendRatios":[101,0,0,0,0,0,0,0]})", "blendRatios[0]: 101 is not within 0..100 or 255"},
        {R"({"tanks":[{},{"product":9},{},{},{},{},{},{}]})", "tanks[1].product: 9 is not within 0..8"},
        {R"({"prices":[{},{},{},{},{},{},{},{"full":-1}]})", "prices[7].full: -1 is not within 0..65535"},
        {R"({"systemName":"a|b"})", "systemName: System name cannot contain"},
        {R"({"location":"^"})", "location: Location cannot contain the following character:\n^"},
        {R"({"receiptHeader":["a","b","c\nd","e"]})", "receiptHeader[2]: the text must be a single line"},
        {R"({"products":[{"name":"\u4e2d"},{},{},{},{},{},{},{}]})", "products[0].name: the text has characters"},
        {R"({"consoleSetup":{"colour":1}})", "consoleSetup.colour: unknown key"},
        {R"([1,2])", "changes: expected an object"},
        {R"({"pumps":)", "is not valid JSON"},
        {R"({"consoleSetup":{"maxPreset":1e999}})", "is not valid JSON"},
        // Plain parsing would keep the last of two equal keys without a word.
        {R"({"telephone":"1","telephone":"2"})", "the key \"telephone\" is given twice"},
        {R"({"prices":[{"self":1,"self":2},{},{},{},{},{},{},{}]})", "the key \"self\" is given twice"},
        // Wayne files hold hoses A..G: a hose H would be lost on saving.
        {R"({"consoleSetup":{"pumpMaker":5},"pumps":)" + PumpsWithHose(0, 7, R"({"product":1})") + "}",
         "pumps[0].hoses[7]: systems of this pump maker have hoses A..G only"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.changes);
        WriteAll(File("c.json"), row.changes);
        const Outcome outcome = Orvoconf({"apply", path, File("c.json")});
        EXPECT_EQ(outcome.code, kExitFailure);
        EXPECT_NE(outcome.err.find(row.message), std::string::npos) << outcome.err;
        // Besides proving the refusal, this keeps the rows independent, as each one starts from
        // the same file.
        EXPECT_EQ(Slurp(path), original);
    }
    EXPECT_EQ(Orvoconf({"apply", path}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"apply", path, File("none.json")}).code, kExitFailure);
}

TEST_F(FileCommands, TheProgramsOwnDatabaseIsNoSystemFileForAnyVerb)
{
    const std::string journal = File("copy.orvocampaign");
    // The length 16 is given because the constructor would otherwise stop at the NUL that ends the
    // 15-character signature. The "[System]" line after 2000 NUL bytes means that merely finding
    // such a section is not enough to accept the file.
    const std::string bytes = std::string("SQLite format 3\0", 16) + std::string(2000, '\0') + "[System]\r\n";
    WriteAll(journal, bytes);
    WriteAll(File("ns.json"), R"({"systemName": "Other"})");
    const std::string system = MakeSystem("st.ocf");
    // The other arguments are usable, with a real system for diff and valid changes for apply, so
    // the journal is what each run has to refuse.
    const std::vector<std::vector<std::string>> runs = {
        {"apply", journal, File("ns.json")},
        {"dump", journal},
        {"normalize", journal, File("out.ocf")},
        {"report", journal, "--output", "-"},
        {"diff", journal, system},
        {"history", journal},
        {"send", journal, "--yes", "--port", "/dev/null"},
        {"send", journal, "--changes", "--yes", "--port", "/dev/null"},
        {"retrieve", journal, "--port", "/dev/null"},
        {"compare", journal, "--port", "/dev/null"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const Outcome r = Orvoconf(args);
        // Only "not OK" is required because the verbs differ in their codes: diff reports a file
        // it cannot use as kExitUsage, others as kExitFailure.
        EXPECT_NE(r.code, kExitOk);
        EXPECT_NE(r.err.find(journal + " is not a system file."), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(journal), bytes) << "never written";
    }
    EXPECT_FALSE(std::filesystem::exists(File("out.ocf")));
}

// apply writes its file back: text of another kind would be replaced by a system of defaults
// with the changes, so it is refused and left as it was; an empty file is a new system.
TEST_F(FileCommands, ApplyWritesOnlyOverASystemFileOrAnEmptyOne)
{
    WriteAll(File("ns.json"), R"({"systemName": "Other"})");
    const std::string notes = File("notes.ocf");
    const std::string text = "Call the station manager before Friday.\n";
    WriteAll(notes, text);
    const Outcome refused = Orvoconf({"apply", notes, File("ns.json")});
    EXPECT_EQ(refused.code, kExitFailure);
    // The whole error text is compared, so the refusal must be this one line with no further
    // message.
    EXPECT_EQ(refused.err, "orvoconf apply: " + notes + " is not a system file.\n");
    EXPECT_EQ(Slurp(notes), text) << "never written";

    const std::string empty = File("empty.ocf");
    WriteAll(empty, "");
    ASSERT_EQ(Orvoconf({"apply", empty, File("ns.json")}).code, kExitOk);
    // Searches the printed text itself, so the blank after the colon is part of what must match.
    const Outcome dumped = Orvoconf({"dump", empty});
    EXPECT_NE(dumped.out.find(R"("systemName": "Other")"), std::string::npos) << dumped.out;
}

TEST_F(FileCommands, DiffListsTheFieldsThatDiffer)
{
    const std::string a = MakeSystem("a.ocf");
    const std::string b = File("b.ocf");
    // Normalizing a into b gives a second file with the same fields, the starting point for the
    // comparisons below.
    ASSERT_EQ(Orvoconf({"normalize", a, b}).code, kExitOk);
    const Outcome same = Orvoconf({"diff", a, b});
    EXPECT_EQ(same.code, kExitOk);
    EXPECT_EQ(same.out, "");

    ASSERT_EQ(Orvoconf({"apply", a, "-"}, R"({"prices":[{},{},{"self":1999},{},{},{},{},{}],"needsSync":1})").code,
              kExitOk);
    ASSERT_EQ(
        Orvoconf({"apply", b, "-"}, R"({"prices":[{},{},{"self":2049},{},{},{},{},{}],"telephone":"9"})").code,
        kExitOk);
    // Exit codes follow the usual diff convention: kExitOk for no differences, kExitFailure for
    // some, and kExitUsage when the comparison could not be made. Lines read first file to second
    // and come in dump order, so the telephone precedes the price. Both systems have needsSync 1,
    // so it is not listed.
    const Outcome different = Orvoconf({"diff", a, b});
    EXPECT_EQ(different.code, kExitFailure);
    EXPECT_EQ(different.out, "telephone: \"555 12 34\" -> \"9\"\nprices[2].self: 1999 -> 2049\n");

    // Values that would print alike show the bytes that differ.
    ASSERT_EQ(Orvoconf({"apply", a, "-"}, R"({"telephone":"9 ","location":"x\u00a0y"})").code, kExitOk);
    // U+00A0 is a no-break space and U+00AD a soft hyphen. Both exist in Windows-1252, so apply
    // stores them, but on screen they look like a blank or like nothing, so diff prints them as
    // escapes. The prices were not touched again, which is why their line returns.
    ASSERT_EQ(Orvoconf({"apply", b, "-"}, R"({"telephone":"9","location":"x y\u00ad"})").code, kExitOk);
    EXPECT_EQ(
        Orvoconf({"diff", a, b}).out,
        "location: \"x\\u00a0y\" -> \"x y\\u00ad\"\ntelephone: \"9 \" -> \"9\"\nprices[2].self: 1999 -> 2049\n");

    EXPECT_EQ(Orvoconf({"diff", a, File("none.ocf")}).code, kExitUsage);
    EXPECT_EQ(Orvoconf({"diff", a}).code, kExitUsage);
}

TEST_F(FileCommands, IdentityLinesLongerThanTheWindowsProgramReadsSaveWithAWarning)
{
    const std::string path = File("long.ocf");
    const std::string name(120, 'N');
    const std::string line(100, 'L');
    // The limit of 99 is tried from both sides: the telephone has exactly 99 characters and
    // passes, the second location line has 100 and is warned about. The location is measured line
    // by line, not as a whole.
    const Outcome made = Orvoconf(
        {"new", path, "--name", name, "--location", "short\n" + line, "--telephone", std::string(99, '5')});
    ASSERT_EQ(made.code, kExitOk) << made.err;
    EXPECT_NE(made.err.find("warning: the system name is longer than 99 characters (120)"), std::string::npos)
        << made.err;
    EXPECT_NE(made.err.find("warning: line 2 of the location is longer than 99 characters (100)"),
              std::string::npos);
    EXPECT_EQ(made.err.find("telephone"), std::string::npos) << "99 characters still fit";
    COrvoConfigureDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path).ok);
    // The warning does not shorten anything: all 120 characters are saved and read back.
    EXPECT_EQ(doc.m_strSystemName, name);
    EXPECT_EQ(doc.m_strLocation, "short\r\n" + line);

    // Only the name is changed, yet the location is warned about again: the check covers the whole
    // system being saved, not just the fields in the changes.
    const Outcome applied = Orvoconf({"apply", path, "-"}, R"({"systemName":"short"})");
    EXPECT_EQ(applied.code, kExitOk);
    EXPECT_NE(applied.err.find("line 2 of the location"), std::string::npos);
    EXPECT_EQ(applied.err.find("system name"), std::string::npos);
}

TEST_F(FileCommands, OutputThatCannotBeWrittenFailsWithAMessage)
{
    const std::string path = MakeSystem("a.ocf");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dump", path}, {"report", path, "-o", "-"}, {"--help"}, {"dump", "--help"}}) {
        std::istringstream in;
        // A stream without a buffer is in the bad state from the start, so every insertion fails.
        // RunCli is called directly because the Orvoconf helper has no parameter for an output
        // stream.
        std::ostream full(nullptr);  // every write fails, like >/dev/full
        std::ostringstream err;
        CliIo io{in, full, err, false};
        // These commands would otherwise succeed, so the failure comes from the output alone. Help
        // is included because it is output like any other.
        EXPECT_EQ(RunCli(args, io), kExitFailure) << args[0];
        EXPECT_NE(err.str().find("the output could not be written"), std::string::npos) << err.str();
    }
}

// The help names the dump's keys in the dump's own order, and no line is wider than 80.
TEST_F(FileCommands, DumpHelpNamesEveryKeyOfTheDumpInItsOrder)
{
    const auto json = nlohmann::ordered_json::parse(Orvoconf({"dump", MakeSystem("a.ocf")}).out);
    const Outcome help = Orvoconf({"dump", "--help"});
    ASSERT_EQ(help.code, kExitOk);
    std::string flat = help.out;
    // Line breaks become blanks so that a key at the start of a wrapped line still has the blank
    // in front that the search expects.
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::size_t at = 0;
    for (const auto& item : json.items()) {
        // Searching onward from the previous key is what checks the order: a key named too early
        // is not found. The leading blank keeps a key from matching in the middle of a longer
        // word.
        const std::size_t found = flat.find(" " + item.key(), at);
        EXPECT_NE(found, std::string::npos) << item.key() << " not named after position " << at;
        // After a miss the position stays put, so one absent key is reported once and does not
        // make every later key fail.
        at = found == std::string::npos ? at : found;
    }
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST(FileCommandHelp, EveryFileCommandExplainsItself)
{
    for (const char* verb : {"dump", "normalize", "report", "new", "apply", "diff"}) {
        const Outcome help = Orvoconf({verb, "--help"});
        EXPECT_EQ(help.code, kExitOk) << verb;
        // rfind with position 0 can match only at the very start, so this tests that the help
        // begins with the usage line of its own verb.
        EXPECT_EQ(help.out.rfind(std::string("Usage: orvoconf ") + verb, 0), 0u) << help.out;
    }
}

}  // namespace
}  // namespace orvo::cli
