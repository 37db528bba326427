/*
 * Converts between a ConsoleConfig and the data bytes of the protocol's items. EncodeItem builds
 * the data for a read and ApplyItem stores the data of a write; both handle the same item codes
 * with the same layouts, so a layout changed in one has to be changed in the other. Numbers of two
 * or four bytes travel high byte first. The helpers that read at an offset do no bounds check of
 * their own: ApplyItem compares the size with WriteLength before it calls them. Nothing is kept
 * between calls; the caller owns the configuration.
 */
#include "sim/console_items.h"

#include "protocol/frame.h"
#include "protocol/wire_constants.h"

#include <algorithm>

namespace orvo::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using std::size_t;

// Keeps the low 8 bits, so a value has to lie in 0..255 to come back the same: 300 would go out as
// 44.
std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
// Reduces a nonzero value to 1, so a flag is 0 or 1 both on the wire and once stored.
std::uint8_t Flag(std::uint8_t value) { return value != 0 ? 1 : 0; }

// Copies width characters without stopping at a terminator, so the field keeps its fixed size on
// the wire and text must point to at least that many.
void PutText(Bytes& out, const char* text, size_t width)
{
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

void Put32(Bytes& out, std::uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 take the bytes from the top down: 0x00012345 goes out as 00 01 23
    // 45.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Reverses Put32; at + 3 must lie within data. The bytes are widened to unsigned before the shift
// because a byte of 0x80 or more, promoted to int, would run into the sign bit when shifted by 24.
std::uint32_t Get32(std::span<const std::uint8_t> data, size_t at)
{
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

// Reverses Put16: the bytes 01 2C give 300.
std::uint16_t Get16(std::span<const std::uint8_t> data, size_t at)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// Takes N - 1 bytes and keeps the last element for the terminator, so a wire field of some width
// needs an array one longer. The width comes from the array type, not from an argument.
template <size_t N>
void TakeText(std::array<char, N>& field, std::span<const std::uint8_t> data, size_t at)
{
    for (size_t i = 0; i + 1 < N; ++i) field[i] = static_cast<char>(data[at + i]);
    field[N - 1] = '\0';
}

// The pump a per-pump frame names in its first data byte: index 0..15.
std::optional<size_t> PumpIndex(std::span<const std::uint8_t> data)
{
    // The empty test comes first because data[0] is read next, and a read request may come without
    // data. Pump 16 gives index 15.
    if (data.empty() || data[0] < 1 || data[0] > kPumpCount) return std::nullopt;
    return static_cast<size_t>(data[0] - 1);
}

// Lays the hoses out by column, not by hose: the pump number, then the products, the first tanks
// and the second tanks. The seven-hose form adds the percents, giving 1 + 4 * 7 = 29 bytes; the
// eight-hose form has none and gives 1 + 3 * 8 = 25.
Bytes EncodeHoses(const PumpSetup& pump, std::uint8_t pumpNumber, bool eightHoses)
{
    const size_t hoses = eightHoses ? 8 : 7;
    Bytes out{pumpNumber};
    for (size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].product);
    for (size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].firstTank);
    for (size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].secondTank);
    if (!eightHoses) {
        for (size_t h = 0; h < hoses; ++h) out.push_back(pump.hoses[h].percent);
    }
    return out;
}

// Reads the columns EncodeHoses writes, past the pump number in data[0]. With seven hoses, index 2
// has its product at 3, first tank at 10, second tank at 17 and percent at 24. The eight-hose form
// leaves the stored percents alone, and the seven-hose form leaves hose index 7 alone.
void ApplyHoses(PumpSetup& pump, std::span<const std::uint8_t> data, bool eightHoses)
{
    const size_t hoses = eightHoses ? 8 : 7;
    for (size_t h = 0; h < hoses; ++h) {
        pump.hoses[h].product = data[1 + h];
        pump.hoses[h].firstTank = data[1 + hoses + h];
        pump.hoses[h].secondTank = data[1 + 2 * hoses + h];
        if (!eightHoses) pump.hoses[h].percent = data[1 + 3 * hoses + h];
    }
}

}  // namespace

// Zero doubles as the mark of a code that cannot be written. The passwords and the configuration
// version have a length here although ApplyItem has no case for them and returns false.
std::size_t WriteLength(std::uint8_t code)
{
    switch (code) {
    case item_code::kTankAssignment: return item_length::kTankAssignment;
    case item_code::kProductList: return item_length::kProductList;
    case item_code::kPriceAssignment: return item_length::kPriceAssignment;
    case item_code::kHoseSetup: return item_length::kHoseSetup;
    case item_code::kReceiptHeader: return item_length::kReceiptHeader;
    case item_code::kServiceTypes:
    case item_code::kCardReaderFlags:
    case item_code::kSelectTypes:
    case item_code::kTokheimPumpTypes: return item_length::kPerPumpBytes;
    case item_code::kConsoleSetup: return item_length::kConsoleSetup;
    case item_code::kDate: return item_length::kDate;
    case item_code::kManagerPassword:
    case item_code::kAttendantPassword: return item_length::kPassword;
    case item_code::kTime: return item_length::kTime;
    case item_code::kKeypadSetup: return item_length::kKeypadSetup;
    case item_code::kTokheimHoseSetup: return item_length::kTokheimHoseSetup;
    case item_code::kBlendRatios: return item_length::kBlendRatios;
    case item_code::kConfigVersion: return item_length::kConfigVersion;
    default: return 0;
    }
}

// Only the two hose items look at requestData; the others ignore it and encode the whole table. An
// unknown code, or a hose request without a valid pump, gives nullopt rather than empty data.
std::optional<std::vector<std::uint8_t>> EncodeItem(const ConsoleConfig& c, std::uint8_t code,
                                                    std::span<const std::uint8_t> requestData)
{
    Bytes out;
    switch (code) {
    case item_code::kTankAssignment:
        // Five bytes a tank, the product and a four-byte volume, which is the step ApplyItem uses
        // to find them again.
        for (const auto& tank : c.tankAssignment) {
            out.push_back(tank.product);
            Put32(out, tank.volume);
        }
        return out;
    case item_code::kProductList:
        for (size_t p = 0; p < kProductCount; ++p) {
            // Records carry the product number from 1, which is how ApplyItem finds the product,
            // whatever the order of the records.
            out.push_back(static_cast<std::uint8_t>(p + 1));
            PutText(out, c.productCode[p].data(), kProductCodeWidth);
            PutText(out, c.productName[p].data(), kProductNameWidth);
        }
        return out;
    case item_code::kPriceAssignment:
        for (size_t p = 0; p < kProductCount; ++p) {
            out.push_back(static_cast<std::uint8_t>(p + 1));
            Put16(out, c.priceAssignment[p].selfPrice);
            Put16(out, c.priceAssignment[p].miniPrice);
            Put16(out, c.priceAssignment[p].fullPrice);
        }
        return out;
    case item_code::kHoseSetup:
    case item_code::kTokheimHoseSetup: {
        auto pump = PumpIndex(requestData);
        if (!pump) return std::nullopt;
        // The pump number of the request is repeated as the first byte of the reply.
        return EncodeHoses(c.pumpSetup[*pump], requestData[0], code == item_code::kTokheimHoseSetup);
    }
    case item_code::kReceiptHeader:
        for (const auto& line : c.receiptLine) PutText(out, line.data(), kReceiptLineWidth);
        return out;
    case item_code::kServiceTypes:
        for (const auto& pump : c.pumpSetup) out.push_back(pump.serviceType);
        return out;
    case item_code::kSelectTypes:
        for (const auto& pump : c.pumpSetup) out.push_back(pump.selectType);
        return out;
    case item_code::kTokheimPumpTypes:
        for (const auto& pump : c.pumpSetup) out.push_back(pump.tokheimPumpType);
        return out;
    case item_code::kCardReaderFlags:
        for (const auto& pump : c.pumpSetup) out.push_back(Flag(pump.hasCardReader));
        return out;
    case item_code::kConsoleSetup:
        // Twelve single bytes at offsets 0 to 11, then the preset at 12 to 15 and the baud code at
        // 16. ApplyItem reads these by fixed offset, so their order matters.
        out = {Low(c.consoleType),    Low(c.pumpMaker),
               Low(c.audioCollect),   Low(c.audioCall),
               Flag(c.autoPrint),     Flag(c.prepayOnly),
               Flag(c.stackedSales),  Flag(c.discount),
               Flag(c.autoAuthorize), Flag(c.forcePaymentSelection),
               Flag(c.debitSales),    Flag(c.useKestrelPrinter)};
        // The preset travels in hundredths: 150 is sent as 15000, the bytes 00 00 3A 98.
        Put32(out, static_cast<std::uint32_t>(c.maxPreset) * 100u);
        out.push_back(Low(c.cardReaderBaud));
        return out;
    case item_code::kKeypadSetup: out.assign(c.keyCodes.begin(), c.keyCodes.end()); return out;
    case item_code::kBlendRatios: out.assign(c.blendRatio.begin(), c.blendRatio.end()); return out;
    case item_code::kDate:
        // One byte for each part, so the year must be held as a number up to 255 to come back the
        // same.
        return Bytes{static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day),
                     static_cast<std::uint8_t>(c.year)};
    case item_code::kTime:
        return Bytes{static_cast<std::uint8_t>(c.hour), static_cast<std::uint8_t>(c.minute),
                     static_cast<std::uint8_t>(c.second), Flag(c.twelveHour), Flag(c.pm)};
    default: return std::nullopt;
    }
}

bool ApplyItem(ConsoleConfig& c, std::uint8_t code, std::span<const std::uint8_t> data)
{
    const size_t length = WriteLength(code);
    // The zero test is needed besides the comparison: an unknown code with empty data would
    // otherwise match 0 == 0. Past this line the cases may index up to the item's length.
    if (length == 0 || data.size() != length) return false;
    switch (code) {
    case item_code::kTankAssignment:
        for (size_t t = 0; t < kTankCount; ++t) {
            // Tank index 2 has its product at 10 and its volume at 11 to 14.
            c.tankAssignment[t].product = data[t * 5];
            c.tankAssignment[t].volume = Get32(data, t * 5 + 1);
        }
        return true;
    case item_code::kProductList:
        // Each record names its product; a record naming none is skipped.
        for (size_t r = 0; r < kProductCount; ++r) {
            // The step of 21 must equal the number byte plus the code and name widths EncodeItem
            // writes.
            const size_t at = r * 21;
            const int number = data[at];
            if (number < 1 || number > kProductCount) continue;
            const auto p = static_cast<size_t>(number - 1);
            TakeText(c.productCode[p], data, at + 1);
            TakeText(c.productName[p], data, at + 1 + kProductCodeWidth);
        }
        return true;
    case item_code::kPriceAssignment:
        for (size_t r = 0; r < kProductCount; ++r) {
            const size_t at = r * 7;
            const int number = data[at];
            // A number outside the table is skipped and the write still succeeds. Products that no
            // record names keep their prices; if two records name the same product, the later one
            // stands.
            if (number < 1 || number > kProductCount) continue;
            auto& prices = c.priceAssignment[static_cast<size_t>(number - 1)];
            prices.selfPrice = Get16(data, at + 1);
            prices.miniPrice = Get16(data, at + 3);
            prices.fullPrice = Get16(data, at + 5);
        }
        return true;
    case item_code::kHoseSetup:
    case item_code::kTokheimHoseSetup: {
        auto pump = PumpIndex(data);
        // Refused before ApplyHoses runs, so a bad pump number changes nothing.
        if (!pump) return false;
        ApplyHoses(c.pumpSetup[*pump], data, code == item_code::kTokheimHoseSetup);
        return true;
    }
    case item_code::kReceiptHeader:
        for (size_t line = 0; line < kReceiptLineCount; ++line) {
            // The lines follow one another without terminators; TakeText adds one to each stored
            // line.
            TakeText(c.receiptLine[line], data, line * kReceiptLineWidth);
        }
        return true;
    case item_code::kServiceTypes:
        for (size_t p = 0; p < kPumpCount; ++p) c.pumpSetup[p].serviceType = data[p];
        return true;
    case item_code::kSelectTypes:
        for (size_t p = 0; p < kPumpCount; ++p) c.pumpSetup[p].selectType = data[p];
        return true;
    case item_code::kTokheimPumpTypes:
        for (size_t p = 0; p < kPumpCount; ++p) c.pumpSetup[p].tokheimPumpType = data[p];
        return true;
    case item_code::kCardReaderFlags:
        for (size_t p = 0; p < kPumpCount; ++p) c.pumpSetup[p].hasCardReader = Flag(data[p]);
        return true;
    case item_code::kConsoleSetup:
        c.consoleType = data[0];
        c.pumpMaker = data[1];
        c.audioCollect = data[2];
        c.audioCall = data[3];
        c.autoPrint = Flag(data[4]);
        c.prepayOnly = Flag(data[5]);
        c.stackedSales = Flag(data[6]);
        c.discount = Flag(data[7]);
        c.autoAuthorize = Flag(data[8]);
        c.forcePaymentSelection = Flag(data[9]);
        c.debitSales = Flag(data[10]);
        c.useKestrelPrinter = Flag(data[11]);
        // Undoes the factor of 100 and drops a remainder, so 15050 gives 150. Dividing while still
        // unsigned keeps the result within int32 for the largest input, 42949672.
        c.maxPreset = static_cast<std::int32_t>(Get32(data, 12) / 100u);
        c.cardReaderBaud = data[16];
        return true;
    // The length check bounds this copy, so the item length must not exceed the size of keyCodes;
    // the same holds for blendRatio below.
    case item_code::kKeypadSetup: std::copy(data.begin(), data.end(), c.keyCodes.begin()); return true;
    case item_code::kBlendRatios: std::copy(data.begin(), data.end(), c.blendRatio.begin()); return true;
    case item_code::kDate:
        c.month = data[0];
        c.day = data[1];
        c.year = data[2];
        return true;
    case item_code::kTime:
        c.hour = data[0];
        c.minute = data[1];
        c.second = data[2];
        c.twelveHour = Flag(data[3]);
        // In 24-hour mode pm has no meaning and is stored as 0, even if the frame sets it.
        c.pm = c.twelveHour != 0 ? Flag(data[4]) : 0;
        return true;
    default: return false;
    }
}

// Works on the data of a password frame of either code. A wrong length or a single bad digit
// refuses the whole password, so a partial one is not returned.
std::optional<std::string> DecodePassword(std::span<const std::uint8_t> data)
{
    if (data.size() != item_length::kPassword) return std::nullopt;
    std::string digits;
    for (int position = 0; position < kPasswordWidth; ++position) {
        // The digits sit at the odd offsets 1, 3, 5 and 7, between the fillers. The position goes
        // along to DecodePasswordDigit, which needs it besides the value.
        const std::uint8_t value = data[static_cast<size_t>(1 + 2 * position)];
        if (value > 9) return std::nullopt;
        digits.push_back(DecodePasswordDigit(value, position));
    }
    return digits;
}

}  // namespace orvo::sim
