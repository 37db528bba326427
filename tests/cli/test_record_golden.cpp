// The record's outputs pinned byte for byte: dump, diff, the comparison lines, the report, the
// system file and the JSON apply round trip, over stations of every pump maker, accented
// texts, edge values and a damaged file. ORVO_UPDATE_GOLDEN=1 rewrites the expected files.
#include "cli_support.h"
#include "model/config_diff.h"
#include "model/model_fixtures.h"
#include "model/orvo_configure_doc.h"
#include "model/system_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace orvo::cli {
namespace {

namespace fs = std::filesystem;

// The name doubles as the stem of the expected files and of the files written into the temp
// folder, so renaming a station means new expected files. The bytes reach the commands unaltered,
// which lets a station hold text that WriteSystemFile would not produce.
struct Station {
    std::string name;
    std::string bytes;  // the system file
};

// Stations of every maker, each with its own values, so a field read or shown from the wrong
// place shows in some pair.
COrvoConfigureDoc MakerStation(int maker)
{
    COrvoConfigureDoc doc = orvo::test::MakeFullSystem(maker);
    ConsoleConfig& c = doc.m_config;
    doc.m_strSystemName = "Station " + std::to_string(maker);
    c.consoleType = maker % 2 == 0 ? 16 : 8;
    // The two audio values are one step apart modulo 3, so they differ in every station: maker 2
    // gives 2 and 0. A mix-up of the two therefore changes the output.
    c.audioCollect = maker % 3;
    c.audioCall = (maker + 1) % 3;
    c.prepayOnly = static_cast<std::uint8_t>(maker % 2);
    c.discount = static_cast<std::uint8_t>((maker + 1) % 2);
    c.autoAuthorize = static_cast<std::uint8_t>(maker % 2);
    c.debitSales = static_cast<std::uint8_t>(maker >= 3);
    c.maxPreset = 100 * (maker + 1);
    c.cardReaderBaud = maker % 4;
    for (std::uint16_t i = 0; i < kProductCount; ++i) {
        // The three prices follow different formulas, so reading one in place of another shows:
        // maker 2, product index 3 gives 2003, 21 and 25.
        c.SetPrices(i, static_cast<std::uint16_t>(1000 * maker + i), static_cast<std::uint16_t>(7 * i),
                    static_cast<std::uint16_t>(maker * 11 + i));
        // Where index plus maker divides by 3 the ratio is 255, the value kept apart from
        // percentages; otherwise it falls in 0..100. For maker 1, index 2 gives 255 and index 3
        // gives (39 + 1) % 101 = 40.
        c.SetBlendRatio(i, static_cast<std::uint8_t>((i + maker) % 3 == 0 ? 255 : (i * 13 + maker) % 101));
        c.SetTank(i, static_cast<std::uint8_t>((i + maker) % 9), static_cast<std::uint32_t>(maker * 123457 + i));
    }
    for (std::uint16_t k = 0; k < kKeyCodeCount; ++k) {
        // The factor 7 is odd, so within one station no two keys below 256 share a code, and the
        // remainder keeps the sum within a byte. Key 3 of maker 2 gets 23.
        c.SetKeyCode(k, static_cast<std::uint8_t>((k * 7 + maker) % 256));
    }
    return doc;
}

// Puts texts and numbers at their extremes in one station. The accented letters are single bytes
// above 0x7F, not UTF-8, so the dump and the apply round trip have to convert them.
COrvoConfigureDoc AccentedStation()
{
    COrvoConfigureDoc doc = orvo::test::MakeFullSystem(4);
    ConsoleConfig& c = doc.m_config;
    doc.m_strSystemName = "Caf\xE9 M\xFCller \x80";
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one. The text also carries line breaks, quotes, a backslash and a
    // tab.
    doc.m_strLocation =
        "Stra\xDF"
        "e 5\r\n\xC5rhus\r\n\"quoted\" \\ back\tslash";
    doc.m_strTelephone = "+45 \xA0 12";
    doc.m_strLastSync = "Never";
    doc.m_bNeedsSync = 0;
    doc.m_bDirectConnection = 0;
    c.maxPreset = 1;
    c.SetReceiptLine(0, "\xC0 bient\xF4t \xAD soft");
    // A lone ^ is also the line that closes a section in the system file, as kDamaged shows, so
    // this text collides with the file's own syntax. Product 2 below repeats the case.
    c.SetReceiptLine(1, "^");
    c.SetReceiptLine(2, "tab\there \x01 ctl");
    c.SetReceiptLine(3, "");
    c.SetProduct(0, "\xE9t\xE9", "Sans plomb \xE0 98");
    c.SetProduct(1, "", "");
    c.SetProduct(2, "^", "^");
    // A seven-character code and a 26-character name; the expected files hold what becomes of
    // their length.
    c.SetProduct(3, "ABCDEFG", "A name longer than sixteen");
    for (std::uint16_t i = 0; i < kProductCount; ++i) {
        // 65535 is the most a 16-bit price holds. The first product has 0 there instead, so both
        // ends of the range are shown.
        c.SetPrices(i, i == 0 ? 0 : 65535, static_cast<std::uint16_t>(i), 0);
        // Even tanks pair product 0 with the largest 32-bit volume, odd ones pair product 8 with
        // an empty tank.
        c.SetTank(i, static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 8), i % 2 == 0 ? 4294967295u : 0u);
        c.SetBlendRatio(i, static_cast<std::uint8_t>(i % 3 == 0 ? 0 : (i % 3 == 1 ? 100 : 255)));
    }
    for (std::uint16_t k = 0; k < kKeyCodeCount; ++k) {
        c.SetKeyCode(k, static_cast<std::uint8_t>(k % 2 == 0 ? 0 : 255));
    }
    // Indices count from zero, so this is pump 16, hose H, with its values at their upper end. The
    // next line sets the very first hose to zeros.
    c.SetHose(15, 7, 8, 8, 8, 100);
    c.SetHose(0, 0, 0, 0, 0, 0);
    return doc;
}

// Values no program writes: out of their domains, a short section, an early end.
constexpr std::string_view kDamaged =
    "[GENERAL]\r\nDamaged\r\n[LOCATION]\r\nnowhere\r\n^\r\n555\r\n7\r\nyesterday\r\n3\r\n-2\r\n^\r\n"
    "[CONSOLE SETUP]\r\n12\r\n9\r\n7\r\n-1\r\n5\r\n0\r\n1\r\n2\r\n3\r\n0\r\n1\r\n1\r\n0\r\n9\r\n^\r\n"
    "[PUMP SETUP]\r\n0\r\n7\r\n9\r\n4\r\n!\r\n[HOSE SETUP]\r\n0\r\n9\r\n10\r\n11\r\n150\r\n^\r\n"
    "[HOSE SETUP]\r\n1\r\n1\r\n2\r\n3\r\n50\r\n^\r\n";

// Builds nine stations: six makers, the accented one, a blank document and the damaged text. Their
// order matters, because the diff test pairs neighbours and names its expected files after the
// pairs.
std::vector<Station> Stations()
{
    std::vector<Station> out;
    for (int maker = 0; maker <= 5; ++maker) {
        out.push_back({"maker" + std::to_string(maker), WriteSystemFile(MakerStation(maker))});
    }
    out.push_back({"accented", WriteSystemFile(AccentedStation())});
    COrvoConfigureDoc blank;
    blank.OnNewDocument();
    out.push_back({"defaults", WriteSystemFile(blank)});
    // Taken as raw text rather than through WriteSystemFile, since a document written out would
    // not have these broken sections.
    out.push_back({"damaged", std::string(kDamaged)});
    return out;
}

// JSON documents for apply, mostly with one bad value each. In the arrays, empty objects pad the
// front so that the bad element sits at a known index: in the volume cases it is the third tank.
// Limits are tried just outside, such as 0 and 65536 for maxPreset and 4294967296 for a 32-bit
// volume. The list is built once and handed out by reference.
const std::vector<std::string>& RefusedChanges()
{
    static const std::vector<std::string> changes = {
        R"({"consoleSetup":{"pumpMaker":9}})",
        R"({"consoleSetup":{"consoleType":12}})",
        R"({"consoleSetup":{"audioCall":3}})",
        R"({"consoleSetup":{"autoPrint":2}})",
        R"({"consoleSetup":{"maxPreset":0}})",
        R"({"consoleSetup":{"maxPreset":65536}})",
        R"({"consoleSetup":{"cardReaderBaud":4}})",
        R"({"consoleSetup":{"colour":1}})",
        R"({"consoleSetup":{"discount":true}})",
        R"({"consoleSetup":[]})",
        R"({"directConnection":2})",
        R"({"needsSync":-1})",
        R"({"systemName":"a/b"})",
        R"({"systemName":"two\nlines"})",
        R"({"telephone":"\u4e00"})",
        R"({"location":"nul\u0000"})",
        R"({"pumps":[]})",
        R"({"receiptHeader":["a","b","c"]})",
        R"({"receiptHeader":["a","b","c","^"]})",
        R"({"products":[{},{},{},{},{},{},{},{"code":5}]})",
        R"({"tanks":[{},{},{"volume":-1},{},{},{},{},{}]})",
        R"({"tanks":[{},{},{"volume":4294967296},{},{},{},{},{}]})",
        R"({"tanks":[{"product":9},{},{},{},{},{},{},{}]})",
        R"({"prices":[{},{"mini":65536},{},{},{},{},{},{}]})",
        R"({"prices":[{},{"full":1.5},{},{},{},{},{},{}]})",
        R"({"keyCodes":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256]})",
        R"({"blendRatios":[0,0,0,101,0,0,0,0]})",
        R"({"blendRatios":[0,0,0,0,0,0,0,18446744073709551615]})",
        R"({"pumps":[{},{},{},{"hoses":[{},{},{},{},{},{},{},{"percent":150}]},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{},{"serviceType":3},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{},{"selectType":3},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{},{"tokheimPumpType":3},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{},{"hasCardReader":2},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{"hoses":[{},{},{},{},{},{},{},{"product":1}]}]})",
        R"({"pumps":[{"hoses":[{"firstTank":9},{},{},{},{},{},{},{}]},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"pumps":[{"hoses":[{"secondTank":9},{},{},{},{},{},{},{}]},{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}]})",
        R"({"consoleSetup":{"pumpMaker":1,"forcePaymentSelection":1,"autoAuthorize":1},"prices":[{"self":1}]})",
        R"({"blendRatios":[255,100,0,1,2,3,4,5],"needsSync":0})",
    };
    return changes;
}

// No line break is added after either stream, so output that lacks its last newline shows as text
// running into the next marker.
std::string Exchange(const test::Outcome& outcome)
{
    return "exit " + std::to_string(outcome.code) + "\n--- stdout\n" + outcome.out + "--- stderr\n" + outcome.err;
}

// Binary mode keeps the \r\n of the system files as they are, and truncation lets a test write the
// same path again. The stream closes on return, before a command opens the file.
void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class RecordGolden : public ::testing::Test {
protected:
    // In update mode the text is written and nothing is compared, so such a run cannot show a
    // difference. Otherwise an absent expected file fails the test instead of being created. The
    // ASSERT returns from this helper only, so the caller goes on to its next file.
    void Expect(const std::string& name, const std::string& actual)
    {
        const fs::path expected = fs::path(ORVO_RECORD_GOLDEN_DIR) / name;
        const char* update = std::getenv("ORVO_UPDATE_GOLDEN");
        // The null test comes first because a std::string must not be built from a null pointer.
        // Only the exact value 1 switches the update on.
        if (update != nullptr && std::string(update) == "1") {
            Write(expected, actual);
            return;
        }
        ASSERT_TRUE(fs::exists(expected)) << expected;
        EXPECT_EQ(test::Slurp(expected.string()), actual) << "differs from " << expected;
    }

    std::string Path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    orvo::test::TempFolder m_dir;
};

TEST_F(RecordGolden, DumpReportAndSystemFileOfEveryStation)
{
    for (const Station& station : Stations()) {
        SCOPED_TRACE(station.name);
        const std::string file = Path(station.name + ".ocf");
        Write(file, station.bytes);
        // The input is pinned as well, which tells a change in the writer apart from a change in
        // dump or report.
        Expect(station.name + ".ocf", station.bytes);
        Expect(station.name + ".dump", Exchange(test::RunOrvoconf({"dump", file})));
        Expect(station.name + ".report", Exchange(test::RunOrvoconf({"report", file, "--output", "-"})));
        // The file as the program saves what it read.
        COrvoConfigureDoc doc;
        ReadSystemFile(station.bytes, doc);
        Expect(station.name + ".resaved.ocf", WriteSystemFile(doc));
    }
}

TEST_F(RecordGolden, DiffAndComparisonOfEveryPair)
{
    const std::vector<Station> stations = Stations();
    std::string comparisons;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Station& a = stations[i];
        // The last station is paired with the first, so nine stations give nine pairs, from
        // maker0-maker1 round to damaged-maker0.
        const Station& b = stations[(i + 1) % stations.size()];
        const std::string left = Path(a.name + ".ocf");
        const std::string right = Path(b.name + ".ocf");
        Write(left, a.bytes);
        Write(right, b.bytes);
        Expect(a.name + "-" + b.name + ".diff", Exchange(test::RunOrvoconf({"diff", left, right})));

        COrvoConfigureDoc x;
        COrvoConfigureDoc y;
        ReadSystemFile(a.bytes, x);
        ReadSystemFile(b.bytes, y);
        comparisons += "== " + a.name + " / " + b.name + "\n";
        // Calls the model directly instead of the command, so the comparison lines are pinned
        // apart from the layout of the diff verb.
        for (const FieldDifference& difference : DiffSystems(x, y)) {
            comparisons += FormatComparison(difference, "console", "file") + "\n";
        }
        comparisons += "-- prices and hoses only\n";
        // The mask restricts the comparison to three items. Printing the item number beside the
        // path pins both the selection and the mapping from path to item.
        for (const FieldDifference& difference :
             DiffConfigs(x.m_config, y.m_config, kItemPriceAssignment | kItemHoseSetup | kItemCardReaders)) {
            comparisons += difference.path + " " + std::to_string(ItemOfPath(difference.path)) + "\n";
        }
    }
    Expect("comparisons.txt", comparisons);
}

TEST_F(RecordGolden, ApplyOfEveryDumpRebuildsTheStation)
{
    for (const Station& station : Stations()) {
        SCOPED_TRACE(station.name);
        const std::string source = Path(station.name + ".ocf");
        Write(source, station.bytes);
        const test::Outcome dumped = test::RunOrvoconf({"dump", source});
        ASSERT_EQ(dumped.code, 0);
        const std::string target = Path(station.name + "-applied.ocf");
        // The target starts as a new blank system, so whatever matches the source afterwards can
        // only have come through the dump.
        ASSERT_EQ(test::RunOrvoconf({"new", target, "--name", "Blank"}).code, 0);
        const test::Outcome applied = test::RunOrvoconf({"apply", target, "-"}, dumped.out);
        Expect(station.name + ".apply", Exchange(applied) + "--- file\n" + test::Slurp(target));
        // A dump that apply refuses is pinned by its transcript alone. One that it accepts must
        // dump to the same text again; comparing inside EXPECT_TRUE keeps two whole dumps out of
        // the failure message.
        if (applied.code == 0) {
            EXPECT_TRUE(test::RunOrvoconf({"dump", target}).out == dumped.out) << "the dump changed on the way";
        }
    }
}

TEST_F(RecordGolden, RefusedChangesNameTheirField)
{
    std::string log;
    // Two stations with different makers, console types and option values take the whole list,
    // since the answer to a change may depend on what the file already holds.
    for (const char* base : {"maker4", "maker1"}) {
        for (const Station& station : Stations()) {
            if (station.name != base) continue;
            const std::string original = Path(station.name + ".ocf");
            const std::string file = Path(station.name + "-changed.ocf");
            Write(original, station.bytes);
            for (const std::string& change : RefusedChanges()) {
                // The file is put back before each change, so changes do not build up and each
                // diff against the original shows the effect of one document.
                Write(file, station.bytes);
                const test::Outcome outcome = test::RunOrvoconf({"apply", file, "-"}, change);
                log += "== " + station.name + " " + change + "\n" + Exchange(outcome);
                // The exit status is not asserted but logged, and the diff records whether the
                // file was altered along with the message.
                log += "--- changed\n" + test::RunOrvoconf({"diff", original, file}).out;
            }
        }
    }
    Expect("apply-changes.txt", log);
}

}  // namespace
}  // namespace orvo::cli
