// The comparison's wording: values as the dialogs show them, and narrowing to items.
#include "model/config_diff.h"
#include "model/console_config.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(ComparisonWording, ValuesReadAsTheDialogsShowThem)
{
    struct Case {
        std::string path, value, shown;
    };
    // Prices and volumes are held in thousandths and shown with three decimals, so 5 becomes
    // 0.005. The volume 4000000000 is beyond a signed 32-bit integer. Zero reads as Unassigned for
    // a product or a tank but stays 0 for a percentage.
    const std::vector<Case> cases = {
        {"prices[2].self", "1999", "1.999"},
        {"prices[0].full", "65535", "65.535"},
        {"prices[0].mini", "5", "0.005"},
        {"tanks[1].volume", "4000000000", "4000000.000"},
        {"tanks[1].product", "0", "Unassigned"},
        {"tanks[1].product", "3", "3"},
        {"pumps[0].hoses[1].secondTank", "0", "Unassigned"},
        {"pumps[0].hoses[1].percent", "0", "0"},
        {"consoleSetup.pumpMaker", "4", "Tokheim"},
        {"consoleSetup.pumpMaker", "9", "9"},  // no name: the number
        {"consoleSetup.maxPreset", "750", "750"},
        {"receiptHeader[0]", "\"Corner\"", "\"Corner\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.value);
        EXPECT_EQ(DisplayValue(FieldDifference{c.path, "", "", "", ""}, c.value), c.shown);
    }
}

TEST(ComparisonWording, TwoEditedPricesReadAsConsoleAgainstFile)
{
    ConsoleConfig console;
    ConsoleConfig file;
    console.SetPrices(2, 1999, 2000, 2001);
    file.SetPrices(2, 2049, 2000, 2001);
    file.SetReceiptLine(1, "New line");
    const auto differences = DiffConfigs(console, file);
    ASSERT_EQ(differences.size(), 2u);
    // The receipt line comes first although it was edited last, so the order is not that of the
    // edits. The index 2 is shown as product 3.
    EXPECT_EQ(FormatComparison(differences[1], "console", "file"),
              "Prices, product 3, Self: console 1.999, file 2.049");

    // Narrowed to the prices, the receipt header drops out.
    const auto prices = DiffConfigs(console, file, kItemPriceAssignment);
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].path, "prices[2].self");
    // With the two changed items masked out, the remaining ones must show no difference.
    EXPECT_TRUE(
        DiffConfigs(console, file, kAllConfigItems & ~(kItemPriceAssignment | kItemReceiptHeader)).empty());
}

TEST(ComparisonWording, EveryConfigurationPathBelongsToOneItem)
{
    ConsoleConfig a;
    ConsoleConfig b;
    // From here on, each item gets at least one value that differs from its default. An item added
    // to kAllConfigItems needs a change here too, or the final comparison of the collected bits
    // fails.
    b.consoleType = 16;
    b.SetProduct(0, "X", "Y");
    b.SetTank(0, 1, 5);
    b.SetPrices(0, 1, 2, 3);
    b.SetReceiptLine(0, "Z");
    b.SetServiceType(0, 1);
    b.SetSelectType(0, 1);
    b.SetTokheimPumpType(0, 1);
    b.SetCardReader(0, 1);
    b.SetHose(0, 0, 1, 1, 1, 1);
    b.SetKeyCode(0, 1);
    b.SetBlendRatio(0, 1);
    ConfigItems seen = 0;
    for (const FieldDifference& d : DiffConfigs(a, b)) {
        const ConfigItems item = ItemOfPath(d.path);
        EXPECT_NE(item, 0u) << d.path;
        seen |= item;
    }
    EXPECT_EQ(seen, kAllConfigItems);
    // The system name lies outside the console configuration, so its path belongs to no item.
    EXPECT_EQ(ItemOfPath("systemName"), 0u);
}

}  // namespace
}  // namespace orvo
