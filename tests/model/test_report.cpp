/*
 * Checks the text that ReportText makes of a document, from an untouched configuration to one with
 * names, tanks, prices and flags filled in. One test compares a whole report with an expected text
 * built in pieces; the others change a few fields and look for fragments or count how often a
 * label occurs. Expected text for the full comparison is written with plain LF and converted at
 * the end, while the fragments carry CR LF themselves. The last test checks the line ends on their
 * own, including those that come from user text.
 */
#include "model/orvo_configure_doc.h"
#include "model/report.h"

#include "model_fixtures.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

// Puts a CR before each LF. The input must hold LF only, since an existing CR LF would come out as
// CR CR LF.
std::string Crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". The labels counted here cannot overlap themselves.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Builds the block of unassigned hoses for one pump, A to G or, with withH, A to H.
std::string DefaultHoses(bool withH)
{
    std::string out;
    for (char letter = 'A'; letter <= (withH ? 'H' : 'G'); ++letter) {
        out += std::string("\t\tHose ") + letter +
               ":\n\t\t\tProduct Number/Name: Unassigned\n"
               "\t\t\tFirst Tank: Unassigned\n\t\t\tSecond Tank: Unassigned\n";
    }
    return out;
}

const char* const kDefaultConsoleSetup =
    "Console Setup:\n\n\tConsole Type: 8\n\n\tPump Manufacturer: None\n\n\tMaximum Preset: 500\n\n"
    "\tAudio Collect: Off\n\n\tAudio Call: Off\n\n\tCard Reader Baud Rate: 9600\n\n\tAuto Print: Disabled\n\n"
    "\tPrepay Only: Disabled\n\n\tForce Payment Selection: Disabled\n\n\tDebit Sales: Disabled\n\n"
    "\tStacked Sales: Disabled\n\n\tDiscount: Disabled\n\n\tAuto Authorize: Disabled\n\n"
    "\tUse Kestrel Printer: Disabled\n\n\n";

TEST(Report, DefaultsWithMakerNoneInFull)
{
    COrvoConfigureDoc doc;
    doc.m_strSystemName = "Main";
    // The location holds CR LF while the expected text has LF there. After Crlf both have one CR
    // LF, so a doubled CR in the report would fail the comparison.
    doc.m_strLocation = "12 Main Street\r\nSpringfield";
    doc.m_strTelephone = "555";
    doc.m_bDirectConnection = 1;

    std::string expected =
        "System Name: Main\n\nLocation:\n12 Main Street\nSpringfield\n\nTelephone Number: 555\n\n"
        "Direct Connection: True\n\nKeypad Setup: Disabled\n\nTank Assignment:\n\n";
    for (int t = 1; t <= 8; ++t) {
        expected += "\tTank " + std::to_string(t) + ":\n\t\tGrade: Unassigned\n\t\tVolume: 000000.000\n\n";
    }
    expected += "Product Names:\n\n";
    for (int p = 1; p <= 8; ++p) {
        // Names are padded to 16 characters. "Fuel Product 01" has 15, hence the single blank
        // before the line end.
        expected += "\tProduct " + std::to_string(p) + ": Fuel Product 0" + std::to_string(p) +
                    " \n\t\tBlend Ratio: Not Used\n\n";
    }
    expected += "Price Assignment:\n\n";
    for (int p = 1; p <= 8; ++p) {
        expected += "\t" + std::to_string(p) + ": Fuel Product 0" + std::to_string(p) +
                    " \n\t\tSelf: 0.000   Mini: 0.000   Full: 0.000\n\n";
    }
    expected += "Pump Setup:\n\n";
    // With pump maker None the pumps show the Tokheim line and hose H, as they do for maker 4 in
    // the next test.
    for (int p = 1; p <= 16; ++p) {
        expected += "\tPump " + std::to_string(p) +
                    ":\n\t\tService Type: Self\n\t\tSelect Type: None\n\t\tHas credit card reader: No\n"
                    "\t\tTokheim Pump Type: 0: 262A, TCS, TCSA, PREMIER\n" +
                    DefaultHoses(true) + "\n";
    }
    expected += "Receipt Header:\n\n";
    for (int l = 1; l <= 4; ++l) {
        expected += "\tLine " + std::to_string(l) + ": " + std::string(20, ' ') + "\n";
    }
    expected += "\n";
    expected += kDefaultConsoleSetup;
    EXPECT_EQ(ReportText(doc), Crlf(expected));
}

TEST(Report, PumpMakerDecidesTokheimLinesHoseHAndBlendRatios)
{
    struct Row {
        int maker;
        bool tokheimAndH;
        bool blend;
    };
    // Each pump has one line of every counted kind, so 16 pumps give 16; the blend ratio goes by
    // product, so 8. Maker 2 shows that blend ratios can appear without the Tokheim lines and hose
    // H.
    for (const Row& row : {Row{5, false, false}, Row{2, false, true}, Row{4, true, true}, Row{1, false, false}}) {
        SCOPED_TRACE(row.maker);
        COrvoConfigureDoc doc;
        doc.m_config.pumpMaker = row.maker;
        const std::string text = ReportText(doc);
        EXPECT_EQ(Count(text, "Tokheim Pump Type:"), row.tokheimAndH ? 16u : 0u);
        EXPECT_EQ(Count(text, "\t\tHose H:"), row.tokheimAndH ? 16u : 0u);
        EXPECT_EQ(Count(text, "\t\tHose G:"), 16u);
        EXPECT_EQ(Count(text, "Blend Ratio:"), row.blend ? 8u : 0u);
    }
}

TEST(Report, NamesTanksPricesAndFlags)
{
    COrvoConfigureDoc doc;
    ConsoleConfig& c = doc.m_config;
    c.pumpMaker = 2;
    // A blank name is printed as None in the product and price lists, but a hose that uses the
    // product shows its number and the 16 blanks of the name.
    c.SetProduct(0, "P001", "");  // blank name
    c.SetProduct(1, "P002", "Diesel");
    c.SetBlendRatio(1, 50);
    // Tanks are indexed from 0 but products are numbered from 1, with 0 for unassigned. The grade
    // line says Grade 02, not Diesel: it is made from the product number, not from its name.
    c.SetTank(0, 2, 98765);
    c.SetTank(2, 0, 5);  // tank 3 unassigned
    // Prices are whole thousandths: 23456 prints as 23.456 and 5 as 0.005.
    c.SetPrices(1, 23456, 5, 1999);
    // After pump and hose index come product 1, first tank 3 and second tank 1. The report follows
    // the tank number to that tank's grade, giving "3 - Unassigned" and "1 - Grade 02".
    c.SetHose(0, 0, 1, 3, 1, 0);  // product with a blank name, unassigned tank 3
    c.SetHose(0, 1, 2, 0, 0, 0);
    c.SetServiceType(0, 2);
    c.SetSelectType(0, 1);
    c.SetCardReader(0, 1);
    c.SetReceiptLine(1, "Welcome");
    c.audioCollect = 0;
    c.audioCall = 1;
    c.cardReaderBaud = 2;
    c.debitSales = 1;
    c.useKestrelPrinter = 1;
    doc.m_bKeypadSetup = 1;
    const std::string text = ReportText(doc);

    for (const char* part : {
             "Keypad Setup: Enabled\r\n",
             "\tTank 1:\r\n\t\tGrade: Grade 02        \r\n\t\tVolume: 000098.765\r\n\r\n",
             "\tTank 3:\r\n\t\tGrade: Unassigned\r\n\t\tVolume: 000000.005\r\n\r\n",
             "\tProduct 1: None\r\n\t\tBlend Ratio: Not Used\r\n\r\n",
             "\tProduct 2: Diesel          \r\n\t\tBlend Ratio: 50%\r\n\r\n",
             "\t1: None\r\n\t\tSelf: 0.000",
             "\t2: Diesel          \r\n\t\tSelf: 23.456   Mini: 0.005   Full: 1.999\r\n\r\n",
             "\tPump 1:\r\n\t\tService Type: Mini\r\n\t\tSelect Type: Grade\r\n\t\tHas credit card reader: Yes\r\n"
             "\t\tHose A:\r\n\t\t\tProduct Number/Name: 1 -                 \r\n"
             "\t\t\tFirst Tank: 3 - Unassigned\r\n\t\t\tSecond Tank: 1 - Grade 02        \r\n"
             "\t\tHose B:\r\n\t\t\tProduct Number/Name: 2 - Diesel          \r\n",
             "\tLine 2: Welcome             \r\n",
             "\tPump Manufacturer: Bennett\r\n",
             "\tAudio Collect: Repeat beep\r\n\r\n\tAudio Call: Single beep\r\n\r\n\tCard Reader Baud Rate: "
             "2400\r\n",
             "\tDebit Sales: Enabled\r\n",
             "\tUse Kestrel Printer: Enabled\r\n\r\n\r\n",
         }) {
        // Fragments are searched one by one, so a failure names the part that is missing; their
        // order in the report is not checked here.
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(text.substr(text.size() - 6), "\r\n\r\n\r\n");
}

TEST(Report, EveryLineEndsWithCrLfEvenInsideTheLocation)
{
    COrvoConfigureDoc doc = test::MakeFullSystem(0);
    // The location mixes CR LF and a bare LF. Both have to come out as one CR LF, so neither a
    // doubled CR nor a bare LF may remain.
    doc.m_strLocation = "a\r\nb\nc";
    const std::string text = ReportText(doc);
    EXPECT_NE(text.find("Location:\r\na\r\nb\r\nc\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // Stops the test before text[i - 1] would reach in front of the string.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(text[i - 1], '\r') << "bare LF at " << i;
        }
    }
}

}  // namespace
}  // namespace orvo
