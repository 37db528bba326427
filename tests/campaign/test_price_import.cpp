// Reading the planned prices: prices in thousandths, and the CSV file refusing malformed rows
// with their line numbers.
#include "campaign/price_csv.h"

#include <gtest/gtest.h>

#include <clocale>

namespace orvo::campaign {
namespace {

TEST(Prices, ParseAndFormatInThousandthsWhateverTheLocale)
{
    // A locale with a decimal comma must not change how prices are read or written.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // A price has to fit 16 bits in thousandths: 65.535 is the last that does, and 65.536 is
    // refused. A fourth decimal is refused and not rounded. "1,999" fails even under the German
    // locale.
    struct Case {
        const char* text;
        std::optional<std::uint16_t> value;
    } cases[] = {
        {"1.999", 1999},         {"2", 2000},          {" 2.5 ", 2500},          {"0.001", 1},
        {"65.535", 65535},       {".5", 500},          {"65.536", std::nullopt}, {"1.9999", std::nullopt},
        {"1,999", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},       {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePrice(c.text), c.value) << c.text;
    EXPECT_EQ(FormatPrice(1999), "1.999");
    // The three decimals are padded with zeros: 5 thousandths read 0.005, not 0.5.
    EXPECT_EQ(FormatPrice(5), "0.005");
    EXPECT_EQ(FormatPrice(65535), "65.535");
    // A null result means the locale is not installed and nothing was changed. Otherwise the
    // setting holds for the whole process and has to be put back for the tests that follow.
    if (previous != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(PriceCsv, ReadsRowsPerProductAndPerStation)
{
    const PriceImport import = ParsePriceCsv(
        "# spring prices\r\n"
        "Product,Self,Mini,Full\r\n"
        "1,2.049,2.149,2.249\r\n"
        "\r\n"
        "\"Diesel\",1.899,,\r\n");
    ASSERT_TRUE(import.Ok()) << import.errors.front();
    ASSERT_EQ(import.rows.size(), 2u);
    EXPECT_EQ(import.rows[0].line, 3);
    EXPECT_EQ(import.rows[0].productNumber, 1);
    EXPECT_EQ(import.rows[0].prices[2], 2249);
    EXPECT_EQ(import.rows[1].line, 5);
    EXPECT_EQ(import.rows[1].productName, "Diesel");
    EXPECT_EQ(import.rows[1].prices[0], 1899);
    // A blank cell is "not given" and not zero, because 0.000 is a price in its own right.
    EXPECT_FALSE(import.rows[1].prices[1].has_value());

    // The header decides which columns exist and in what order, so Self and Mini may be absent.
    // Inside quotes the comma belongs to the name.
    const PriceImport perStation = ParsePriceCsv("station,product,full\nNorth,\"Premium, 98\",2.5\n");
    ASSERT_TRUE(perStation.Ok());
    EXPECT_EQ(perStation.rows[0].station, "North");
    EXPECT_EQ(perStation.rows[0].productName, "Premium, 98");
}

TEST(PriceCsv, RefusesMalformedRowsWithTheirLineNumbers)
{
    const PriceImport import = ParsePriceCsv(
        "product,self,mini,full\n"
        "1,2.049,2.149,2.249\n"
        "2,2,049,2.149,2.249\n"  // a decimal comma splits the row
        "9,1.000,1.000,1.000\n"  // no product 9
        "3,1.99x,,\n"            // not a price
        "4,,,\n"                 // nothing to change
        ",1.000,,\n"             // no product
        "\"Diesel,1.000,,\n"     // quote left open
        "5,70.000,,\n");         // above what the console holds
    ASSERT_FALSE(import.Ok());
    const std::vector<std::string> expected = {
        "line 3: expected 4 fields, found 5",
        "line 4: product number 9 is not 1..8",
        "line 5: the Self price \"1.99x\" is not a price (0.000 to 65.535)",
        "line 6: no price given",
        "line 7: the product is empty",
        "line 8: a quoted field is not closed",
        "line 9: the Self price \"70.000\" is not a price (0.000 to 65.535)",
    };
    EXPECT_EQ(import.errors, expected);
}

TEST(PriceCsv, RefusesAHeaderItCannotUse)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: no header row"},
        {"\n# only a comment\n", "line 1: no header row"},
        {"self,mini\n1,2\n", "line 1: the header names no \"product\" column"},
        {"product,price\n", "line 1: unknown column \"price\""},
        {"product\n1\n", "line 1: the header names no price column (self, mini, full)"},
        {"product,self,Self\n", "line 1: the column \"Self\" appears twice"},
    };
    for (const Case& c : cases) {
        const PriceImport import = ParsePriceCsv(c.text);
        ASSERT_FALSE(import.errors.empty()) << c.text;
        EXPECT_EQ(import.errors.front(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace orvo::campaign

namespace orvo::campaign {
namespace {

// The rows of a CSV that must be read: line, product number or name, Self, Mini, Full.
struct ExpectedRow {
    int line;
    // 0 when the row names its product by text; only then is `name` compared.
    int product;
    const char* name;
    // Cells left out of an initializer become empty optionals, so {2049} expects Self alone.
    std::array<std::optional<std::uint16_t>, kPriceKinds> prices;
};

TEST(PriceCsv, ReadsWhatSpreadsheetsWrite)
{
    const struct Case {
        const char* what;
        std::string text;
        std::vector<ExpectedRow> rows;
    } cases[] = {
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBFproduct,self,mini,full\r\n1,2.049,,\r\n",
         {{2, 1, "1", {2049, std::nullopt, std::nullopt}}}},
        {"CR alone", "product,self\r1,2.049\r2,2.149\r", {{2, 1, "1", {2049}}, {3, 2, "2", {2149}}}},
        {"semicolons and decimal commas",
         "\xEF\xBB\xBFStation;Product;Self;Mini;Full\r\n;Diesel;1,859;;2\r\nNorth;1;2,5;0,005;\r\n",
         {{2, 0, "Diesel", {1859, std::nullopt, 2000}}, {3, 1, "1", {2500, 5, std::nullopt}}}},
        {"rows of empty fields", "product,self,mini\n,,\n1,2.000,\n , ,\n,\n", {{3, 1, "1", {2000}}}},
        {"empty rows of a semicolon file", "product;self\n;\n1;2\n", {{3, 1, "1", {2000}}}},
        // A UTF-8 file names a product as the system file holds it, in Windows-1252.
        {"UTF-8", "product,self\nSüper 95,2.000\n", {{2, 0, "S\xFCper 95", {2000}}}},
        {"Windows-1252", "product,self\nS\xFCper 95,2.000\n", {{2, 0, "S\xFCper 95", {2000}}}},
        {"a note after the header", "product,self\n# from head office\n1,2.000\n", {{3, 1, "1", {2000}}}},
    };
    for (const Case& c : cases) {
        const PriceImport import = ParsePriceCsv(c.text);
        ASSERT_TRUE(import.Ok()) << c.what << ": " << import.errors.front();
        ASSERT_EQ(import.rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const PriceRow& row = import.rows[i];
            EXPECT_EQ(row.line, c.rows[i].line) << c.what;
            EXPECT_EQ(row.productNumber, c.rows[i].product) << c.what;
            if (c.rows[i].product == 0) {
                EXPECT_EQ(row.productName, c.rows[i].name) << c.what;
            }
            for (std::size_t kind = 0; kind < kPriceKinds; ++kind) {
                EXPECT_EQ(row.prices[kind], c.rows[i].prices[kind]) << c.what << " " << kPriceKindNames[kind];
            }
        }
    }
    EXPECT_EQ(ParsePriceCsv("station;product;self\nNorth;1;2\n").rows.at(0).station, "North");
}

TEST(PriceCsv, RefusesWhatASpreadsheetMightHaveMeantOtherwise)
{
    const struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> errors;
    } cases[] = {
        // A station named "#12 Downtown" is no note: its row must not fall away silently.
        {"a station beginning with #",
         "station,product,self,mini,full\n,3,1.859,,\n#12 Downtown,3,1.799,,\n",
         {"line 3: begins with \"#\" but reads as a row; put a station name that begins with \"#\" in double "
          "quotes, or remove the line"}},
        {"one cell twice",
         "station,product,self,mini\n,1,2.000,\nNorth,1,2.100,\n,1,,2.200\n, 1 ,2.050,\nnorth,1,2.150,\n",
         {"lines 2 and 5 both set the Self price of product 1 for every station",
          "lines 3 and 6 both set the Self price of product 1 of north"}},
        {"one named cell twice",
         "product,full\nDiesel,2.000\ndiesel,2.100\n",
         {"lines 2 and 3 both set the Full price of product \"diesel\" for every station"}},
        {"a point in a semicolon file",
         "product;self\n1;2.049\n",
         {"line 2: the Self price \"2.049\" is not a price (0,000 to 65,535)"}},
        {"a character no system file holds",
         "product,self\nDiesel \xE2\x82\xAC\xE2\x9C\x93,2.000\n",
         {"line 2: a character that a system file cannot hold (Windows-1252)"}},
    };
    // The whole list is compared, so an extra error fails the case as well as a missing one.
    for (const Case& c : cases) {
        EXPECT_EQ(ParsePriceCsv(c.text).errors, c.errors) << c.what;
    }
    // Quoted, the station is a station.
    const PriceImport quoted = ParsePriceCsv("station,product,self\n\"#12 Downtown\",3,1.799\n");
    ASSERT_TRUE(quoted.Ok());
    EXPECT_EQ(quoted.rows.at(0).station, "#12 Downtown");
}

TEST(PriceCsv, KeepsItsErrorsShort)
{
    std::string text = "product,self\n";
    const std::string longName(300, 'x');
    text += "1," + longName + "\n";
    for (int i = 0; i < 30; ++i) text += "9,1.000\n";
    const PriceImport import = ParsePriceCsv(text);
    // There are 31 bad lines, the long price and thirty times product 9. The first 20 are kept and
    // one closing line gives the total, which makes 21.
    ASSERT_EQ(import.errors.size(), 21u);
    // The quoted value is held to 40 characters: 37 of its own and three points.
    EXPECT_EQ(import.errors.front(),
              "line 2: the Self price \"" + std::string(37, 'x') + "...\" is not a price (0.000 to 65.535)");
    EXPECT_EQ(import.errors[20], "31 bad lines in all; the first 20 are shown");
    // A multi-byte character is never cut in half.
    const PriceImport accented = ParsePriceCsv("product,self\n1," + std::string(36, 'e') + "ééééé\n");
    // The cut counts characters, not bytes: 36 times "e" and one "é" are 37 characters but 38
    // bytes. Cutting at 37 bytes would leave half of the "é".
    ASSERT_FALSE(accented.Ok());
    EXPECT_NE(accented.errors.front().find(std::string(36, 'e') + "é...\""), std::string::npos)
        << accented.errors.front();

    // Each row is valid, so size is the only ground for refusal. The loop stops just past the
    // limit of 1 MiB.
    std::string huge = "product,self\n";
    while (huge.size() <= 1024 * 1024) huge += "1,2.000\n";
    // The size is the only error, without a line number.
    EXPECT_EQ(ParsePriceCsv(huge).errors,
              std::vector<std::string>{"the file is larger than 1 MiB; it is not a price list"});
}

}  // namespace
}  // namespace orvo::campaign
