// The console setup frame as the simulated console lays it out: each field alone at its place,
// so two fields swapped on the wire show even where the read back would hide it.
#include "protocol/frame.h"
#include "sim/console_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvo::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One field changed from the defaults, the offset `at` where it belongs in the data, and the bytes
// expected there.
struct SetupCase {
    const char* name;
    std::function<void(ConsoleConfig&)> change;
    std::size_t at;
    Bytes bytes;
};

TEST(ConsoleItems, EachConsoleSetupFieldHasItsPlaceInTheFrame)
{
    // Offsets 0 to 11 take one byte each, the maximum preset the four from 12 to 15, and the card
    // reader baud comes at 16. A preset of 1234 is sent as 123400, which is 0001E208 hex, high
    // byte first.
    const SetupCase cases[] = {
        {"consoleType", [](ConsoleConfig& c) { c.consoleType = 16; }, 0, {16}},
        {"pumpMaker", [](ConsoleConfig& c) { c.pumpMaker = 3; }, 1, {3}},
        {"audioCollect", [](ConsoleConfig& c) { c.audioCollect = 0; }, 2, {0}},
        {"audioCall", [](ConsoleConfig& c) { c.audioCall = 1; }, 3, {1}},
        {"autoPrint", [](ConsoleConfig& c) { c.autoPrint = 1; }, 4, {1}},
        {"prepayOnly", [](ConsoleConfig& c) { c.prepayOnly = 1; }, 5, {1}},
        {"stackedSales", [](ConsoleConfig& c) { c.stackedSales = 1; }, 6, {1}},
        {"discount", [](ConsoleConfig& c) { c.discount = 1; }, 7, {1}},
        {"autoAuthorize", [](ConsoleConfig& c) { c.autoAuthorize = 1; }, 8, {1}},
        {"forcePaymentSelection", [](ConsoleConfig& c) { c.forcePaymentSelection = 1; }, 9, {1}},
        {"debitSales", [](ConsoleConfig& c) { c.debitSales = 1; }, 10, {1}},
        {"useKestrelPrinter", [](ConsoleConfig& c) { c.useKestrelPrinter = 1; }, 11, {1}},
        {"maxPreset in hundredths", [](ConsoleConfig& c) { c.maxPreset = 1234; }, 12, {0x00, 0x01, 0xE2, 0x08}},
        {"cardReaderBaud", [](ConsoleConfig& c) { c.cardReaderBaud = 3; }, 16, {3}},
    };
    const Bytes defaults = EncodeItem(ConsoleConfig{}, item_code::kConsoleSetup, {}).value();
    // Stops on a wrong length before the copies below write at offsets up to 16.
    ASSERT_EQ(defaults.size(), WriteLength(item_code::kConsoleSetup));
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleConfig config;
        c.change(config);
        // The expected frame differs from the defaults just at this field, so a value that lands
        // elsewhere, or disturbs a neighbour, fails the comparison.
        Bytes expected = defaults;
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(EncodeItem(config, item_code::kConsoleSetup, {}).value(), expected);

        // Storing is checked by sending the stored record again. On its own this would pass with
        // two fields swapped in both directions; the fixed offsets above rule that out.
        ConsoleConfig stored;
        ASSERT_TRUE(ApplyItem(stored, item_code::kConsoleSetup, expected));
        EXPECT_EQ(EncodeItem(stored, item_code::kConsoleSetup, {}).value(), expected);
    }
}

// The console keeps what arrives, a maximum preset of 0 and flags sent as 2 included.
TEST(ConsoleItems, ASetupFrameIsStoredAsItArrives)
{
    Bytes frame = EncodeItem(ConsoleConfig{}, item_code::kConsoleSetup, {}).value();
    // Offset 4 is the autoPrint flag, and 12 to 15 are the maximum preset.
    frame[4] = 2;
    std::fill(frame.begin() + 12, frame.begin() + 16, std::uint8_t{0});
    ConsoleConfig stored;
    ASSERT_TRUE(ApplyItem(stored, item_code::kConsoleSetup, frame));
    EXPECT_EQ(stored.maxPreset, 0);
    // The 2 is held as 1, whereas the preset of 0 stays as sent.
    EXPECT_EQ(stored.autoPrint, 1);
}

// The reply of every configuration item has the length the item's write must have.
TEST(ConsoleItems, EveryItemIsReadAtTheLengthOfItsWrite)
{
    const ConsoleConfig config;
    for (std::uint8_t code : {item_code::kTankAssignment, item_code::kProductList, item_code::kPriceAssignment,
                              item_code::kReceiptHeader, item_code::kServiceTypes, item_code::kSelectTypes,
                              item_code::kTokheimPumpTypes, item_code::kCardReaderFlags, item_code::kConsoleSetup,
                              item_code::kKeypadSetup, item_code::kBlendRatios, item_code::kDate, item_code::kTime,
                              item_code::kHoseSetup, item_code::kTokheimHoseSetup}) {
        SCOPED_TRACE(static_cast<int>(code));
        // Braces make this one byte of value 16, not sixteen zeros. It names the last pump for the
        // two hose items; the others get the same request.
        const std::optional<Bytes> data = EncodeItem(config, code, Bytes{16});
        ASSERT_TRUE(data.has_value());
        EXPECT_EQ(data->size(), WriteLength(code));
    }
}

}  // namespace
}  // namespace orvo::sim
