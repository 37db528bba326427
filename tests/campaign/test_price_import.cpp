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
    // Prices fit an unsigned 16-bit count of thousandths, so 65.535 becomes 65535, the highest
    // that fits, and 65.536 would need 65536 and is refused. A fourth decimal is refused, not
    // rounded, while outer spaces and a missing leading digit are accepted.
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
    EXPECT_EQ(FormatPrice(5), "0.005");
    EXPECT_EQ(FormatPrice(65535), "65.535");
    // The pointer is null when the de_DE locale is not installed. Nothing was changed then, so
    // there is nothing to put back, and the cases ran in the locale already set.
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
    // The streamed text is evaluated only when the assertion fails, so front() is not reached on
    // an empty error list.
    ASSERT_TRUE(import.Ok()) << import.errors.front();
    ASSERT_EQ(import.rows.size(), 2u);
    EXPECT_EQ(import.rows[0].line, 3);
    EXPECT_EQ(import.rows[0].productNumber, 1);
    EXPECT_EQ(import.rows[0].prices[2], 2249);
    EXPECT_EQ(import.rows[1].line, 5);
    EXPECT_EQ(import.rows[1].productName, "Diesel");
    EXPECT_EQ(import.rows[1].prices[0], 1899);
    // An empty cell leaves the price without a value, which differs from a price of 0.000.
    EXPECT_FALSE(import.rows[1].prices[1].has_value());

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
    // Column names match whatever their case, so "Self" repeats "self", and the message quotes the
    // second spelling. An unknown column is reported ahead of a missing price column, as
    // "product,price" shows.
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
