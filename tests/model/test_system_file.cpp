/*
 * Checks the line layout of system files by writing documents, reading the text back and comparing
 * the results, both for well-formed files and for damaged ones. MakeFullSystem supplies the filled
 * documents; Lines cuts their text into lines, Find locates a header, a test edits lines at fixed
 * offsets from it, and Join and Read turn the result into a document again. The damage table pairs
 * such an edit with a check of what survives. Because the offsets count lines, a change to the
 * layout of a section means going through the offsets used for it here.
 */
#include "model/config_diff.h"
#include "model/system_file.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvo {
namespace {

using test::MakeFullSystem;

// Splits at CR LF and drops the line ends: "a\r\n\r\nb\r\n" gives "a", "" and "b", and an empty
// text gives no lines. The text has to end with CR LF, as the writer's output does.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Puts the line end after every line, the last one included, so joining the result of Lines with
// the default end restores the text exactly. Other ends serve the test of foreign line ends.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n")
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + end;
    }
    return text;
}

// The document is emptied before reading, so whatever the file does not supply shows its reset
// value. Tests judge a damaged file by the contents of the returned document.
COrvoConfigureDoc Read(const std::string& bytes)
{
    COrvoConfigureDoc doc;
    doc.DeleteContents();
    ReadSystemFile(bytes, doc);
    return doc;
}

// An empty result means that DiffSystems found nothing; otherwise a failed comparison prints one
// line for each differing field.
std::string Differences(const COrvoConfigureDoc& a, const COrvoConfigureDoc& b)
{
    std::string out;
    for (const FieldDifference& d : DiffSystems(a, b)) {
        out += FormatDifference(d) + "\n";
    }
    return out;
}

// Index of the n-th (0-based) line equal to text.
std::size_t Find(const std::vector<std::string>& lines, const std::string& text, int n = 0)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The count goes down only on a matching line, because && stops at the first false side.
        // With n = 2 two matches are passed over and the third is returned.
        if (lines[i] == text && n-- == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no line " << text;
    return 0;
}

TEST(SystemFile, EveryPumpMakerRoundTripsWithItsHoseCount)
{
    for (int maker = 0; maker <= 5; ++maker) {
        SCOPED_TRACE(maker);
        const COrvoConfigureDoc doc = MakeFullSystem(maker);
        const std::string text = WriteSystemFile(doc);
        const std::vector<std::string> lines = Lines(text);
        // The hose count decides the length of every pump record, and reader and writer must agree
        // on it: eight for makers 0 and 4, seven for the others.
        const int hoses = maker == 0 || maker == 4 ? 8 : 7;
        const int locationLines = 4;
        // The sum follows the sections in file order. A hose takes 7 lines and the rest of a pump
        // 8, so eight hoses give 16 * 64 = 1024 lines and seven give 16 * 57 = 912; with the 168
        // other lines that makes 1192 or 1080.
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(10 + locationLines + 16 + 16 * (8 + 7 * hoses) + 6 + 26 +
                                                         26 + 34 + 36 + 10));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "[HOSE SETUP]"), 16 * hoses);
        EXPECT_EQ(Join(lines), text) << "every line ends with CR LF";

        COrvoConfigureDoc back = Read(text);
        // The leading blanks of the location's last line are inside it, so they stay.
        EXPECT_EQ(Differences(doc, back), "");
        // Writing again compares the bytes themselves, which does not depend on which fields
        // DiffSystems looks at.
        EXPECT_EQ(WriteSystemFile(back), text);
        // The pump type stands after the last hose of a pump, so a wrong hose count would shift
        // it; pump 15 is the last one and would show a shift from any pump before it.
        EXPECT_EQ(back.m_config.pumpSetup[15].tokheimPumpType, doc.m_config.pumpSetup[15].tokheimPumpType);
    }
}

TEST(SystemFile, WritesTheSectionsInTheirOrderAndShape)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = "Main Street Station";
    doc.m_strLocation = "12 Main Street\r\nSpringfield";
    doc.m_strTelephone = "555 12 34";
    doc.m_config.pumpMaker = 5;
    // Gives pump 0, hose A the product 1 and the first tank 1, seen below as the record 0, 1, 1,
    // 0, 0: the index, the product, two tanks and the percent.
    doc.m_config.SetHose(0, 0, 1, 1, 0, 0);
    doc.m_bNeedsSync = 1;
    // The expected text stops after the index of hose B, which is enough to fix the general part,
    // the console setup and the shape of a pump and a hose record.
    const std::string expectedStart =
        "[GENERAL]\r\nMain Street Station\r\n[LOCATION]\r\n12 Main Street\r\nSpringfield\r\n^\r\n555 12 "
        "34\r\n0\r\n"
        "Never\r\n1\r\n0\r\n^\r\n[CONSOLE SETUP]\r\n8\r\n5\r\n2\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
        "500\r\n0\r\n^\r\n[PUMP SETUP]\r\n0\r\n0\r\n0\r\n0\r\n!\r\n[HOSE SETUP]\r\n0\r\n1\r\n1\r\n0\r\n0\r\n^\r\n"
        "[HOSE SETUP]\r\n1\r\n";
    const std::string text = WriteSystemFile(doc);
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);

    const std::vector<std::string> lines = Lines(text);
    const std::vector<std::string> headers = {
        "[GENERAL]",      "[LOCATION]",        "[CONSOLE SETUP]",    "[PUMP SETUP]",   "[RECEIPT HEADER]",
        "[PRODUCT LIST]", "[TANK ASSIGNMENT]", "[PRICE ASSIGNMENT]", "[KEYPAD SETUP]", "[TOKHEIM BLEND RATIOS]"};
    std::size_t previous = 0;
    for (const std::string& header : headers) {
        // Finds the first occurrence, so the repeated pump headers count once. A missing header
        // fails in Find and, with its index 0, in the order check as well.
        const std::size_t at = Find(lines, header);
        EXPECT_GE(at, previous) << header;
        previous = at;
    }
    // The end of the first pump record: hose G, the Tokheim pump type, the terminator.
    const std::size_t secondPump = Find(lines, "[PUMP SETUP]", 1);
    EXPECT_EQ(lines[secondPump - 1], "^");
    EXPECT_EQ(lines[secondPump - 2], "0");
    // Counting back from the second pump, -3 is the end mark of hose G, -4 to -7 are its four
    // values and -8 is its index, 6 because hose A is 0.
    EXPECT_EQ(lines[secondPump - 8], "6");
    const std::size_t products = Find(lines, "[PRODUCT LIST]");
    EXPECT_EQ(lines[products + 1], "P001");
    // Codes and names alternate, and a name is filled with blanks to 16 characters; 12 products
    // take 24 lines, which puts the end mark at offset 25.
    EXPECT_EQ(lines[products + 2], "Fuel Product 01 ");
    EXPECT_EQ(lines[products + 25], "^");
    // An unset receipt line is written as 20 blanks, its full width, and not as an empty line.
    EXPECT_EQ(lines[Find(lines, "[RECEIPT HEADER]") + 1], std::string(20, ' '));
    EXPECT_EQ(lines.back(), "^");
    EXPECT_EQ(lines[lines.size() - 2], "255");
}

TEST(SystemFile, LocationLinesAndLongTexts)
{
    // The text read back differs from the one written where the reader drops blanks and empty
    // lines before the first text, or where the writer adds a blank before an end mark.
    struct Row {
        const char* what;
        std::string location;
        std::string readBack;
    };
    const Row rows[] = {
        {"empty", "", ""},
        {"two lines", "12 Main Street\r\nSpringfield", "12 Main Street\r\nSpringfield"},
        {"leading blanks", "  12 Main Street", "12 Main Street"},
        {"leading empty lines", "\r\n\r\n12 Main Street", "12 Main Street"},
        {"empty line inside", "a\r\n\r\nb", "a\r\n\r\nb"},
        {"300 characters", std::string(300, 'x'), std::string(300, 'x')},
        // A first line like the section's end is written with a blank before it, or it would end
        // the section and the lines after it would be lost; the reader keeps that blank.
        {"a first line like the section's end", "^\r\nSpringfield", " ^\r\nSpringfield"},
        {"only that line", "^", " ^"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        COrvoConfigureDoc doc = MakeFullSystem(2);
        doc.m_strLocation = row.location;
        // The telephone is 300 characters long, and the different last one shows that nothing was
        // cut from its end.
        doc.m_strTelephone = std::string(299, '7') + "#";
        const COrvoConfigureDoc back = Read(WriteSystemFile(doc));
        EXPECT_EQ(back.m_strLocation, row.readBack);
        // The telephone, the last sync and the pump maker all come after the location in the file,
        // so they would take wrong values if the location ended too early or too late.
        EXPECT_EQ(back.m_strTelephone, doc.m_strTelephone);
        EXPECT_EQ(back.m_strLastSync, doc.m_strLastSync);
        EXPECT_EQ(back.m_config.pumpMaker, 2);
    }
    COrvoConfigureDoc doc;
    doc.m_strLocation = "";
    const std::vector<std::string> lines = Lines(WriteSystemFile(doc));
    // An empty location still takes one empty line between its header and the end mark.
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "^");
}

// The reader drops the blanks before a location; a first line " ^" must not become the end mark,
// or the next save ends the section there and every later line of it shifts into other fields.
TEST(SystemFile, ALocationThatTrimsToTheEndMarkSurvivesEverySave)
{
    for (const std::string location : {" ^", " ^\r\nSpringfield", "\t^\r\nx", "  ^x"}) {
        SCOPED_TRACE(location);
        COrvoConfigureDoc doc = MakeFullSystem(2);
        doc.m_strLocation = location;
        // The first pass may still trim the location, so the second is compared with the first and
        // not with the original text: from then on, saving must change nothing.
        const COrvoConfigureDoc once = Read(WriteSystemFile(doc));
        const COrvoConfigureDoc twice = Read(WriteSystemFile(once));
        EXPECT_EQ(twice.m_strLocation, once.m_strLocation);
        EXPECT_EQ(twice.m_strTelephone, doc.m_strTelephone);
        EXPECT_EQ(twice.m_strLastSync, doc.m_strLastSync);
        EXPECT_EQ(twice.m_bDirectConnection, doc.m_bDirectConnection);
        EXPECT_EQ(twice.m_config.pumpMaker, 2);
    }
}

TEST(SystemFile, LineEndsOfEveryKindReadTheSame)
{
    const COrvoConfigureDoc doc = MakeFullSystem(4);
    const std::vector<std::string> lines = Lines(WriteSystemFile(doc));
    for (const char* end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        EXPECT_EQ(Differences(doc, Read(Join(lines, end))), "");
    }
    // The last line may lack its line end.
    std::string cut = Join(lines);
    // Removes exactly the two characters of the final CR LF, leaving the last end mark without a
    // line end.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(Differences(doc, Read(cut)), "");
}

// Damaged files: each row edits the lines of a well-formed file and checks what reads back.
struct DamageCase {
    const char* what;
    // Edits the lines of a well-formed file in place; they carry no line ends, which Join adds
    // afterwards.
    std::function<void(std::vector<std::string>&)> damage;
    std::function<void(const COrvoConfigureDoc&)> check;
};

// Position 0 would be the header itself, 1 is the console type and 13 the maximum preset.
std::size_t ConsoleLine(const std::vector<std::string>& lines, int position)
{
    return Find(lines, "[CONSOLE SETUP]") + static_cast<std::size_t>(position);  // 1-based
}

// A default-constructed configuration serves as the reference for reset texts, key codes and blend
// ratios.
const ConsoleConfig kDefaults;

// Pass false when the damage lies behind the console setup: its values were then read from the
// file and are not at reset.
void ExpectItemsAtReset(const ConsoleConfig& c, bool consoleSetupToo)
{
    for (const PumpSetup& pump : c.pumpSetup) {
        EXPECT_EQ(pump.serviceType + pump.selectType + pump.tokheimPumpType + pump.hasCardReader, 0);
        for (const HoseSetup& hose : pump.hoses) {
            EXPECT_EQ(hose.product + hose.firstTank + hose.secondTank + hose.percent, 0);
        }
    }
    EXPECT_EQ(c.receiptLine, kDefaults.receiptLine);
    EXPECT_EQ(c.productCode, kDefaults.productCode);
    EXPECT_EQ(c.productName, kDefaults.productName);
    for (const TankAssignment& tank : c.tankAssignment) {
        EXPECT_EQ(tank.product + tank.volume, 0u);
    }
    for (const PriceAssignment& prices : c.priceAssignment) {
        EXPECT_EQ(prices.selfPrice + prices.miniPrice + prices.fullPrice, 0);
    }
    EXPECT_EQ(c.keyCodes, kDefaults.keyCodes);
    EXPECT_EQ(c.blendRatio, kDefaults.blendRatio);
    if (consoleSetupToo) {
        EXPECT_EQ(c.pumpMaker, 0);
        EXPECT_EQ(c.maxPreset, 500);
        EXPECT_EQ(c.consoleType, 8);
    }
}

// The rows count on eight hoses a pump, so hose header n belongs to pump n / 8 and hose n % 8;
// header 9 is pump 1, hose 1. Numbers are cut to the width of their field before they are judged:
// 65536 has low 16 bits of 0 and leaves the preset at 500, while 70000 becomes 70000 - 65536 =
// 4464.
const DamageCase kDamageCases[] = {
    {"does not begin with [GENERAL]", [](std::vector<std::string>& l) { l.insert(l.begin(), "Orvo"); },
     [](const COrvoConfigureDoc& d) {
         // One line before the first header is enough to have nothing read, although the rest of
         // the file is intact.
         EXPECT_EQ(d.m_strSystemName, "");
         EXPECT_EQ(d.m_strLocation, "");
         EXPECT_EQ(d.m_strTelephone, "");
         EXPECT_EQ(d.m_strLastSync, "Never");
         EXPECT_EQ(d.m_bNeedsSync, 0);
         ExpectItemsAtReset(d.m_config, true);
     }},
    {"cut off after the console setup", [](std::vector<std::string>& l) { l.resize(Find(l, "[PUMP SETUP]")); },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_strSystemName, "Main Street Station");
         EXPECT_EQ(d.m_strTelephone, "555 12 34");
         EXPECT_EQ(d.m_config.consoleType, 16);
         EXPECT_EQ(d.m_config.maxPreset, 65535);
         EXPECT_EQ(d.m_config.cardReaderBaud, 3);
         ExpectItemsAtReset(d.m_config, false);
     }},
    {"cut off inside the location", [](std::vector<std::string>& l) { l.resize(4); },
     [](const COrvoConfigureDoc& d) {
         // The four lines left are the two headers, the name and the first location line. That
         // line is kept even though its end mark is gone.
         EXPECT_EQ(d.m_strSystemName, "Main Street Station");
         EXPECT_EQ(d.m_strLocation, "12 Main Street");
         EXPECT_EQ(d.m_strLastSync, "Never");
         ExpectItemsAtReset(d.m_config, true);
     }},
    {"maximum preset 65536 keeps 500", [](std::vector<std::string>& l) { l[ConsoleLine(l, 13)] = "65536"; },
     [](const COrvoConfigureDoc& d) { EXPECT_EQ(d.m_config.maxPreset, 500); }},
    {"maximum preset 70000 keeps its low 16 bits",
     [](std::vector<std::string>& l) { l[ConsoleLine(l, 13)] = "70000"; },
     [](const COrvoConfigureDoc& d) { EXPECT_EQ(d.m_config.maxPreset, 4464); }},
    {"flags take 1 for any nonzero number, numbers like atoi",
     [](std::vector<std::string>& l) {
         // Leading blanks are skipped and the number ends at the first other character, so this is
         // 7 and sets the flag; "abc" counts as 0.
         l[ConsoleLine(l, 6)] = "  7xyz";
         l[ConsoleLine(l, 5)] = "abc";
     },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_config.prepayOnly, 1);
         EXPECT_EQ(d.m_config.autoPrint, 0);
     }},
    {"blend ratio 101 reads back as 255",
     [](std::vector<std::string>& l) { l[Find(l, "[TOKHEIM BLEND RATIOS]") + 2] = "101"; },
     [](const COrvoConfigureDoc& d) {
         // Ratio 1 stands two lines below the header, as ratio 0 comes first. The unchanged
         // neighbour shows that only the bad value was replaced.
         EXPECT_EQ(d.m_config.blendRatio[1], 255);
         EXPECT_EQ(d.m_config.blendRatio[2], 28);
     }},
    {"hose with percent 150 reads back all zero",
     [](std::vector<std::string>& l) { l[Find(l, "[HOSE SETUP]", 9) + 5] = "150"; },
     [](const COrvoConfigureDoc& d) {
         // Offset 5 of a hose record is the percent. A percent out of range clears the whole hose,
         // not just that number, while the next hose is read as usual.
         const HoseSetup& hose = d.m_config.pumpSetup[1].hoses[1];
         EXPECT_EQ(hose.product + hose.firstTank + hose.secondTank + hose.percent, 0);
         EXPECT_EQ(d.m_config.pumpSetup[1].hoses[2].product, 3);
     }},
    {"receipt header with six lines",
     [](std::vector<std::string>& l) {
         const std::size_t at = Find(l, "[RECEIPT HEADER]");
         // Offset 5 is the end mark, so the two lines go in behind the four regular ones. The
         // reader passes over them and still finds the product list.
         l.insert(l.begin() + static_cast<long>(at) + 5, {"fifth", "sixth"});
         l[at + 2] = "short";
     },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(FieldText(d.m_config.receiptLine[0]), "Thank you           ");
         EXPECT_EQ(FieldText(d.m_config.receiptLine[1]), "short               ");
         // The bytes E9 and 80 lie outside ASCII and must come back unchanged, each counting as
         // one of the 20 characters.
         EXPECT_EQ(FieldText(d.m_config.receiptLine[3]), "Caf\xE9 \x80 open 24h     ");
         EXPECT_EQ(FieldText(d.m_config.productCode[0]), "C0  ");
     }},
    {"pump index 3 where pump 2 is expected",
     [](std::vector<std::string>& l) { l[Find(l, "[PUMP SETUP]", 2) + 1] = "3"; },
     [](const COrvoConfigureDoc& d) {
         // The pumps before the wrong index stay as read; from there on pump reading stops, and
         // pumps 2 to 15 remain at reset.
         EXPECT_EQ(d.m_config.pumpSetup[1].serviceType, 1);
         EXPECT_EQ(d.m_config.pumpSetup[1].hoses[0].product, 1);
         for (std::size_t p = 2; p < 16; ++p) {
             EXPECT_EQ(d.m_config.pumpSetup[p].selectType, 0);
             EXPECT_EQ(d.m_config.pumpSetup[p].hoses[0].firstTank, 0);
         }
         // The later headers are not met at their turn.
         EXPECT_EQ(d.m_config.productCode, kDefaults.productCode);
         EXPECT_EQ(d.m_config.keyCodes, kDefaults.keyCodes);
         EXPECT_EQ(d.m_config.blendRatio, kDefaults.blendRatio);
     }},
    {"price record with only two values",
     [](std::vector<std::string>& l) {
         // The first record takes offsets 1 to 4 with its end line, so offset 7 is the third value
         // of the second record. That record is reset as a whole, and reading goes on with the
         // next one.
         l.erase(l.begin() + static_cast<long>(Find(l, "[PRICE ASSIGNMENT]")) + 7);
     },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_config.priceAssignment[0].selfPrice, 1999);
         const PriceAssignment& second = d.m_config.priceAssignment[1];
         EXPECT_EQ(second.selfPrice + second.miniPrice + second.fullPrice, 0);
         EXPECT_EQ(d.m_config.priceAssignment[2].fullPrice, 65533);
         EXPECT_EQ(d.m_config.keyCodes[1], 252);
     }},
    {"hose record with a value too many stops the hoses of that pump",
     [](std::vector<std::string>& l) {
         const std::size_t at = Find(l, "[HOSE SETUP]", 2);  // pump 0, hose C
         // Offset 6 is the end mark of the hose, so the extra value comes where the reader expects
         // the record to end.
         l.insert(l.begin() + static_cast<long>(at) + 6, "9");
     },
     [](const COrvoConfigureDoc& d) {
         const PumpSetup& pump = d.m_config.pumpSetup[0];
         EXPECT_EQ(pump.hoses[1].product, 1);
         EXPECT_EQ(pump.hoses[2].product, 0);
         EXPECT_EQ(pump.hoses[3].product, 0);
         // The hose reading stopped inside a record, so the pump record cannot end properly.
         EXPECT_EQ(d.m_config.pumpSetup[1].serviceType, 0);
     }},
    {"out-of-domain numbers get their defaults",
     [](std::vector<std::string>& l) {
         l[ConsoleLine(l, 1)] = "3";                 // console type
         l[ConsoleLine(l, 4)] = "7";                 // audio call
         l[Find(l, "[HOSE SETUP]", 1) + 2] = "12";   // pump 0 hose B product
         l[Find(l, "[TANK ASSIGNMENT]") + 1] = "9";  // tank 1 product
         l[Find(l, "[PUMP SETUP]", 4) + 2] = "300";  // pump 4 service type, cut to 44
         // The first "^" ends the location; the telephone follows it, then the direct connection.
         l[Find(l, "^") + 2] = "5";                  // direct connection
     },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_config.consoleType, 8);
         EXPECT_EQ(d.m_config.audioCall, 2);
         EXPECT_EQ(d.m_config.pumpSetup[0].hoses[1].product, 0);
         // Unlike a bad percent, a bad product is replaced alone, and the tank of the same hose is
         // kept.
         EXPECT_EQ(d.m_config.pumpSetup[0].hoses[1].firstTank, 2);
         EXPECT_EQ(d.m_config.tankAssignment[0].product, 0);
         // 4000000000 is more than a signed 32-bit number can hold, so the volume has to be read
         // as unsigned.
         EXPECT_EQ(d.m_config.tankAssignment[0].volume, 4000000000u);
         // 300 is cut to 300 - 256 = 44, which is still no valid service type and becomes 0.
         EXPECT_EQ(d.m_config.pumpSetup[4].serviceType, 0);
         EXPECT_EQ(d.m_bDirectConnection, 1);
     }},
    {"pump maker 9 reads seven hoses and becomes None",
     [](std::vector<std::string>& l) { l[ConsoleLine(l, 2)] = "9"; },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_config.pumpMaker, 0);
         // Hose H's header is taken as the Tokheim pump type, then the pump record has too many values.
         EXPECT_EQ(d.m_config.pumpSetup[0].hoses[6].product, 6);
         // The file holds eight hoses for each pump but only seven are read, so hose H stays empty
         // and pump 1 is not reached.
         EXPECT_EQ(d.m_config.pumpSetup[0].hoses[7].product, 0);
         EXPECT_EQ(d.m_config.pumpSetup[0].tokheimPumpType, 0);
         EXPECT_EQ(d.m_config.pumpSetup[1].selectType, 0);
     }},
    {"empty file", [](std::vector<std::string>& l) { l.clear(); },
     [](const COrvoConfigureDoc& d) {
         EXPECT_EQ(d.m_strSystemName, "");
         ExpectItemsAtReset(d.m_config, true);
     }},
};

// The one test of "is a system file" the send, the retrieve and the campaigns share.
TEST(SystemFile, OnlyTextThatBeginsWithTheFirstSectionHeaderIsASystemFile)
{
    // The first line must be exactly the header and must have a line end, CR LF or LF. A blank or
    // byte order mark before it, text after it or small letters make it something else.
    const std::vector<std::pair<std::string, bool>> cases = {
        {WriteSystemFile(MakeFullSystem(4)), true},
        {"[GENERAL]\r\n", true},
        {"[GENERAL]\nName\n", true},
        {"", false},
        {"just some text\n", false},
        {"[GENERAL]", false},
        {"[GENERAL] notes\r\n", false},
        {" [GENERAL]\r\n", false},
        {"\xEF\xBB\xBF[GENERAL]\r\n", false},
        {"[general]\r\n", false},
        {std::string("SQLite format 3\0", 16), false},
    };
    for (const auto& [bytes, system] : cases) {
        // Only the first 20 characters go into the trace, since the first case is a whole system
        // file.
        SCOPED_TRACE(bytes.substr(0, 20));
        EXPECT_EQ(IsSystemFileText(bytes), system);
    }
}

TEST(SystemFile, DamagedFilesReadWhatTheyCanAndResetTheRest)
{
    // Maker 4 has eight hoses, which the header counts in the damage table depend on.
    const std::vector<std::string> good = Lines(WriteSystemFile(MakeFullSystem(4)));
    for (const DamageCase& row : kDamageCases) {
        SCOPED_TRACE(row.what);
        // Every row works on its own copy, so the damage of one row does not reach the next.
        std::vector<std::string> lines = good;
        row.damage(lines);
        const COrvoConfigureDoc doc = Read(Join(lines));
        row.check(doc);
        // Whatever was read, it writes and reads back to itself.
        const std::string again = WriteSystemFile(doc);
        // The text written from a damaged file need not equal that file, but reading and writing
        // it once more must give the same bytes.
        EXPECT_EQ(WriteSystemFile(Read(again)), again);
    }
}

}  // namespace
}  // namespace orvo
