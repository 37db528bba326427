/*
 * Translates between a ConsoleConfig and the data bytes of the simulated console's frames.
 * EncodeItem and ApplyItem are the two directions: both look the code up in kLayouts first and
 * treat hoses, date and time as cases of their own. Field order, width and scale come from the
 * model's record groups, so PutField and TakeField must stay mirror images of each other.
 * WriteLength is the gate for writes: ApplyItem checks the data against it before any field is
 * read. Nothing here keeps state between calls.
 */
#include "sim/console_items.h"

#include "model/record_fields.h"
#include "protocol/frame.h"
#include "protocol/wire_constants.h"

#include <algorithm>

namespace orvo::sim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using std::size_t;

std::uint8_t Flag(bool value) { return value ? 1 : 0; }
// The comparison yields a bool, so this calls the overload above and not itself.
std::uint8_t Flag(std::uint8_t value) { return Flag(value != 0); }

// The pump a per-pump frame names in its first data byte: index 0..15.
std::optional<size_t> PumpIndex(std::span<const std::uint8_t> data)
{
    if (data.empty() || data[0] < 1 || data[0] > kPumpCount) return std::nullopt;
    return static_cast<size_t>(data[0] - 1);
}

// The fields an item carries, in the order of its frame.
std::vector<const RecordField*> InWireOrder(const RecordGroup& group, ConfigItems item)
{
    std::vector<const RecordField*> out;
    for (const RecordField& field : group.fields) {
        if (field.item == item) out.push_back(&field);
    }
    // Stable, so fields of equal wireRank keep their order in the group; encoding and storing both
    // use this order and so agree.
    std::stable_sort(out.begin(), out.end(),
                     [](const RecordField* a, const RecordField* b) { return a->wireRank < b->wireRank; });
    return out;
}

// One value at its place: a number high byte first in its width (a flag as 0 or 1), a text's
// characters at its full width.
void PutField(Bytes& out, const RecordField& field, const ConsoleConfig& c, size_t index)
{
    if (field.IsText()) {
        for (char ch : field.chars(c, index)) out.push_back(static_cast<std::uint8_t>(ch));
        return;
    }
    const long long value = field.get(c, index);
    if (field.show == FieldShow::kFlag) {
        out.push_back(Flag(value != 0));
        return;
    }
    // The scale is applied before splitting: with a wireScale of 10, a value of 25 travels as 250,
    // and TakeField divides it back.
    const auto wire = static_cast<std::uint64_t>(value) * static_cast<std::uint64_t>(field.wireScale);
    // For a width of 2, 1234 (0x04D2) goes out as 04, then D2. Bits above the width are lost: 300
    // in one byte leaves as 2C.
    for (int shift = 8 * (field.width - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(wire >> shift));
    }
}

// Stores the value at data[at] as it arrives (a flag as 0 or 1); the place after it.
size_t TakeField(const RecordField& field, ConsoleConfig& c, size_t index, std::span<const std::uint8_t> data,
                 size_t at)
{
    // The reads below have no bounds check of their own. They rely on ApplyItem's length check, so
    // an item's length constant must cover the widths of all its fields.
    const auto width = static_cast<size_t>(field.width);
    if (field.IsText()) {
        field.storeChars(c, index, {reinterpret_cast<const char*>(data.data() + at), width});
        return at + width;
    }
    std::uint64_t wire = 0;
    for (size_t i = 0; i < width; ++i) wire = wire << 8 | data[at + i];
    // Integer division drops a remainder: 257 with a wireScale of 10 is stored as 25.
    const std::uint64_t value = wire / static_cast<std::uint64_t>(field.wireScale);
    field.store(c, index, field.show == FieldShow::kFlag ? Flag(value != 0) : static_cast<long long>(value));
    return at + width;
}

// An item carried entry by entry, each entry's fields in their frame order. A numbered item's
// entries each begin with their number 1..count; an entry naming none is skipped.
struct Layout {
    std::uint8_t code;
    const RecordGroup& (*group)();
    ConfigItems item;
    bool numbered;
};

// Codes must be unique, as the lookup takes the first match. The four PumpGroup rows share one
// group and differ in the item that selects their fields. A row added here also needs a length in
// WriteLength, or every write of it is refused.
constexpr Layout kLayouts[] = {
    {item_code::kTankAssignment, &TankGroup, kItemTankAssignment, false},
    {item_code::kProductList, &ProductGroup, kItemProductList, true},
    {item_code::kPriceAssignment, &PriceGroup, kItemPriceAssignment, true},
    {item_code::kReceiptHeader, &ReceiptGroup, kItemReceiptHeader, false},
    {item_code::kServiceTypes, &PumpGroup, kItemServiceTypes, false},
    {item_code::kSelectTypes, &PumpGroup, kItemSelectTypes, false},
    {item_code::kTokheimPumpTypes, &PumpGroup, kItemTokheimPumpTypes, false},
    {item_code::kCardReaderFlags, &PumpGroup, kItemCardReaders, false},
    {item_code::kConsoleSetup, &ConsoleSetupGroup, kItemConsoleSetup, false},
    {item_code::kKeypadSetup, &KeyCodeGroup, kItemKeypadSetup, false},
    {item_code::kBlendRatios, &BlendRatioGroup, kItemBlendRatios, false},
};

const Layout* LayoutOf(std::uint8_t code)
{
    for (const Layout& layout : kLayouts) {
        if (layout.code == code) return &layout;
    }
    return nullptr;
}

// A count of 0 marks a group that does not repeat; it is handled as a single entry at index 0.
size_t Entries(const RecordGroup& group) { return group.count == 0 ? 1 : static_cast<size_t>(group.count); }

Bytes EncodeEntries(const Layout& layout, const ConsoleConfig& c)
{
    const RecordGroup& group = layout.group();
    const std::vector<const RecordField*> fields = InWireOrder(group, layout.item);
    Bytes out;
    for (size_t i = 0; i < Entries(group); ++i) {
        if (layout.numbered) out.push_back(static_cast<std::uint8_t>(i + 1));
        for (const RecordField* field : fields) PutField(out, *field, c, i);
    }
    return out;
}

// Walks as many entries as the group holds. Numbered entries may come in any order, since the
// number picks the place; if a number appears twice, the later entry overwrites the earlier, and a
// place no entry names keeps its old value.
void ApplyEntries(const Layout& layout, ConsoleConfig& c, std::span<const std::uint8_t> data)
{
    const RecordGroup& group = layout.group();
    const std::vector<const RecordField*> fields = InWireOrder(group, layout.item);
    size_t at = 0;
    for (size_t r = 0; r < Entries(group); ++r) {
        size_t index = r;
        bool named = true;
        if (layout.numbered) {
            // The number byte is consumed even when it is out of range. Number 3 stores at index
            // 2; 0 names no entry.
            const size_t number = data[at++];
            named = number >= 1 && number <= Entries(group);
            if (named) index = number - 1;
        }
        for (const RecordField* field : fields) {
            if (named) {
                at = TakeField(*field, c, index, data, at);
            } else {
                // Steps over the skipped entry's fields so that the next entry is read from its
                // own first byte.
                at += static_cast<size_t>(field->width);
            }
        }
    }
}

// A pump's hoses field by field: every hose's product, then every first tank, and so on, as
// many fields as the item has room for (the eight-hose item carries no percent).
std::vector<const RecordField*> HoseFieldsOf(std::uint8_t code, size_t& hoses)
{
    hoses = code == item_code::kTokheimHoseSetup ? 8 : 7;
    std::vector<const RecordField*> fields = InWireOrder(HoseGroup(), kItemHoseSetup);
    // One byte of the item is the pump number, and the rest is shared out at one byte per hose and
    // field. With 7 hoses, a length of 29 would leave 28 / 7 = 4 fields; fields beyond that, last
    // in wire order, are dropped.
    fields.resize(std::min(fields.size(), (WriteLength(code) - 1) / hoses));
    return fields;
}

Bytes EncodeHoses(const ConsoleConfig& c, std::uint8_t code, size_t pump)
{
    size_t hoses = 0;
    Bytes out{static_cast<std::uint8_t>(pump + 1)};
    for (const RecordField* field : HoseFieldsOf(code, hoses)) {
        // Hoses of all pumps lie in one list with kHoseCount places per pump. That stride holds
        // for both items, whatever number of hoses the frame carries.
        for (size_t h = 0; h < hoses; ++h) PutField(out, *field, c, pump * kHoseCount + h);
    }
    return out;
}

void ApplyHoses(ConsoleConfig& c, std::uint8_t code, size_t pump, std::span<const std::uint8_t> data)
{
    size_t hoses = 0;
    // Starts past the pump number, which the caller has already decoded into pump.
    size_t at = 1;
    for (const RecordField* field : HoseFieldsOf(code, hoses)) {
        for (size_t h = 0; h < hoses; ++h) at = TakeField(*field, c, pump * kHoseCount + h, data, at);
    }
}

}  // namespace

// The 0 for unknown codes doubles as the refusal in ApplyItem. HoseFieldsOf subtracts 1 from the
// result, so both hose codes need a length above 0.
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
    // These items are sent whole, so requestData is ignored; only the hose items below look at it.
    if (const Layout* layout = LayoutOf(code)) return EncodeEntries(*layout, c);
    switch (code) {
    case item_code::kHoseSetup:
    case item_code::kTokheimHoseSetup: {
        auto pump = PumpIndex(requestData);
        if (!pump) return std::nullopt;
        return EncodeHoses(c, code, *pump);
    }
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
    // Checked before anything is stored, so a refused write leaves c unchanged. Passwords and the
    // configuration version have a length and pass this test, but end in the default case as
    // false.
    if (length == 0 || data.size() != length) return false;
    if (const Layout* layout = LayoutOf(code)) {
        ApplyEntries(*layout, c, data);
        return true;
    }
    switch (code) {
    case item_code::kHoseSetup:
    case item_code::kTokheimHoseSetup: {
        auto pump = PumpIndex(data);
        if (!pump) return false;
        ApplyHoses(c, code, *pump, data);
        return true;
    }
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
        // The pm mark counts only on a twelve-hour clock: 14, 30, 0, 0, 1 is stored with pm as 0.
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
        // Digits sit at the odd offsets, so position 2 reads data[5]. The bytes between them are
        // not checked.
        const std::uint8_t value = data[static_cast<size_t>(1 + 2 * position)];
        // One value above 9 rejects the whole password, so no partial digits are returned.
        if (value > 9) return std::nullopt;
        digits.push_back(DecodePasswordDigit(value, position));
    }
    return digits;
}

}  // namespace orvo::sim
