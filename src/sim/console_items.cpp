#include "sim/console_items.h"

#include "model/record_fields.h"
#include "protocol/frame.h"
#include "protocol/wire_constants.h"

#include <algorithm>

namespace orvo::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using std::size_t;

std::uint8_t Low(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t Flag(bool value) { return value ? 1 : 0; }
std::uint8_t Flag(std::uint8_t value) { return Flag(value != 0); }

void PutText(Bytes& out, const char* text, size_t width)
{
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint32_t Get32(std::span<const std::uint8_t> data, size_t at)
{
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

std::uint16_t Get16(std::span<const std::uint8_t> data, size_t at)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

template <size_t N>
void TakeText(std::array<char, N>& field, std::span<const std::uint8_t> data, size_t at)
{
    for (size_t i = 0; i + 1 < N; ++i) field[i] = static_cast<char>(data[at + i]);
    field[N - 1] = '\0';
}

// The pump a per-pump frame names in its first data byte: index 0..15.
std::optional<size_t> PumpIndex(std::span<const std::uint8_t> data)
{
    if (data.empty() || data[0] < 1 || data[0] > kPumpCount) return std::nullopt;
    return static_cast<size_t>(data[0] - 1);
}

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

// The console setup fields in the order of their frame.
std::vector<const RecordField*> SetupInWireOrder()
{
    std::vector<const RecordField*> out;
    for (const RecordField& field : ConsoleSetupGroup().fields) out.push_back(&field);
    std::sort(out.begin(), out.end(),
              [](const RecordField* a, const RecordField* b) { return a->wireRank < b->wireRank; });
    return out;
}

// The four-byte field is the maximum preset, carried in hundredths.
Bytes EncodeConsoleSetup(const ConsoleConfig& c)
{
    Bytes out;
    for (const RecordField* field : SetupInWireOrder()) {
        const long long value = field->get(c, 0);
        if (field->width == 4) {
            Put32(out, static_cast<std::uint32_t>(value) * 100u);
        } else {
            out.push_back(field->show == FieldShow::kFlag ? Flag(value != 0)
                                                          : Low(static_cast<std::int32_t>(value)));
        }
    }
    return out;
}

// Stored as it arrives: the console keeps a maximum preset of 0 too.
void ApplyConsoleSetup(ConsoleConfig& c, std::span<const std::uint8_t> data)
{
    size_t at = 0;
    for (const RecordField* field : SetupInWireOrder()) {
        if (field->width == 4) {
            c.maxPreset = static_cast<std::int32_t>(Get32(data, at) / 100u);
        } else {
            field->set(c, 0, field->show == FieldShow::kFlag ? Flag(data[at]) : data[at]);
        }
        at += static_cast<size_t>(field->width);
    }
}

// The pump field an item of one byte per pump carries; nullptr for other items.
const RecordField* PerPumpField(std::uint8_t code)
{
    ConfigItems item = 0;
    switch (code) {
    case item_code::kServiceTypes: item = kItemServiceTypes; break;
    case item_code::kSelectTypes: item = kItemSelectTypes; break;
    case item_code::kTokheimPumpTypes: item = kItemTokheimPumpTypes; break;
    case item_code::kCardReaderFlags: item = kItemCardReaders; break;
    default: return nullptr;
    }
    for (const RecordField& field : PumpGroup().fields) {
        if (field.item == item) return &field;
    }
    return nullptr;
}

std::uint8_t PerPumpByte(const RecordField& field, long long value)
{
    return field.show == FieldShow::kFlag ? Flag(value != 0) : static_cast<std::uint8_t>(value);
}

}  // namespace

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

std::optional<std::vector<std::uint8_t>> EncodeItem(const ConsoleConfig& c, std::uint8_t code,
                                                    std::span<const std::uint8_t> requestData)
{
    Bytes out;
    switch (code) {
    case item_code::kTankAssignment:
        for (const auto& tank : c.tankAssignment) {
            out.push_back(tank.product);
            Put32(out, tank.volume);
        }
        return out;
    case item_code::kProductList:
        for (size_t p = 0; p < kProductCount; ++p) {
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
        return EncodeHoses(c.pumpSetup[*pump], requestData[0], code == item_code::kTokheimHoseSetup);
    }
    case item_code::kReceiptHeader:
        for (const auto& line : c.receiptLine) PutText(out, line.data(), kReceiptLineWidth);
        return out;
    case item_code::kServiceTypes:
    case item_code::kSelectTypes:
    case item_code::kTokheimPumpTypes:
    case item_code::kCardReaderFlags: {
        const RecordField& field = *PerPumpField(code);
        for (size_t p = 0; p < kPumpCount; ++p) out.push_back(PerPumpByte(field, field.get(c, p)));
        return out;
    }
    case item_code::kConsoleSetup: return EncodeConsoleSetup(c);
    case item_code::kKeypadSetup: out.assign(c.keyCodes.begin(), c.keyCodes.end()); return out;
    case item_code::kBlendRatios: out.assign(c.blendRatio.begin(), c.blendRatio.end()); return out;
    case item_code::kDate:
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
    if (length == 0 || data.size() != length) return false;
    switch (code) {
    case item_code::kTankAssignment:
        for (size_t t = 0; t < kTankCount; ++t) {
            c.tankAssignment[t].product = data[t * 5];
            c.tankAssignment[t].volume = Get32(data, t * 5 + 1);
        }
        return true;
    case item_code::kProductList:
        // Each record names its product; a record naming none is skipped.
        for (size_t r = 0; r < kProductCount; ++r) {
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
        if (!pump) return false;
        ApplyHoses(c.pumpSetup[*pump], data, code == item_code::kTokheimHoseSetup);
        return true;
    }
    case item_code::kReceiptHeader:
        for (size_t line = 0; line < kReceiptLineCount; ++line) {
            TakeText(c.receiptLine[line], data, line * kReceiptLineWidth);
        }
        return true;
    case item_code::kServiceTypes:
    case item_code::kSelectTypes:
    case item_code::kTokheimPumpTypes:
    case item_code::kCardReaderFlags: {
        const RecordField& field = *PerPumpField(code);
        for (size_t p = 0; p < kPumpCount; ++p) field.set(c, p, PerPumpByte(field, data[p]));
        return true;
    }
    case item_code::kConsoleSetup: ApplyConsoleSetup(c, data); return true;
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
        c.pm = c.twelveHour != 0 ? Flag(data[4]) : 0;
        return true;
    default: return false;
    }
}

std::optional<std::string> DecodePassword(std::span<const std::uint8_t> data)
{
    if (data.size() != item_length::kPassword) return std::nullopt;
    std::string digits;
    for (int position = 0; position < kPasswordWidth; ++position) {
        const std::uint8_t value = data[static_cast<size_t>(1 + 2 * position)];
        if (value > 9) return std::nullopt;
        digits.push_back(DecodePasswordDigit(value, position));
    }
    return digits;
}

}  // namespace orvo::sim
