/*
 * Constant tables tie each configuration member to its path key, labels, limits, ranks and a set
 * of small functions that read and store it. Macros write those functions, so the checked store
 * and the unchecked one name the same place. Callers reach the tables through the group accessors
 * or by path through FieldOfPath, which walks the groups and hands back one row. Setting does not
 * check the range for every field: a caller asks Accepts first, shows Refusal when it says no, and
 * only then calls set.
 */
#include "model/record_fields.h"

#include "model/orvo_configure_doc.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace orvo {

namespace {

using std::size_t;

// Accepts compares a row's extra value with this marker first, so -1 itself can never be the extra
// value a field accepts.
constexpr long long kNone = -1;

// A member added to an entry needs its row below, or no dump, comparison or report has it.
static_assert(sizeof(HoseSetup) == 4, "a hose field without its row in kHoseFields");
// Six bytes are the three 16-bit prices, the type that ORVO_PRICE casts to.
static_assert(sizeof(PriceAssignment) == 6, "a price field without its row in kPriceFields");
// Growing an entry past its asserted size stops the build here, before a table can silently lack
// the new member.
static_assert(sizeof(TankAssignment) == 8, "a tank field without its row in kTankFields");
// Four bytes belong to the pump itself, one for each row of kPumpFields; the rest are its hoses,
// which have their own table.
static_assert(sizeof(PumpSetup) == 4 + sizeof(HoseSetup) * kHoseCount,
              "a pump field without its row in kPumpFields");

std::string Numbered(const char* head, size_t index) { return head + std::to_string(index + 1); }

// The setters take 16-bit positions, so the wider index is narrowed here.
std::uint16_t At(size_t index) { return static_cast<std::uint16_t>(index); }
// Only the low eight bits survive: 256 becomes 0 and 300 becomes 44. A value therefore has to pass
// Accepts before it gets here, or a different number is stored without complaint.
std::uint8_t Byte(long long value) { return static_cast<std::uint8_t>(value); }

// Being a template lets one expression serve both directions: a const configuration yields a const
// reference for reading, a mutable one a place to store into.
template <typename Config>
auto& Pump(Config& c, size_t pump)
{
    return c.pumpSetup[pump];
}
// The index runs through the hoses of all pumps in turn. With eight hoses to a pump, index 19 is
// pump 2, hose 3, both counted from 0.
template <typename Config>
auto& Hose(Config& c, size_t index)
{
    return c.pumpSetup[index / kHoseCount].hoses[index % kHoseCount];
}
// A hose with one value changed, stored through the validating setter.
int StoreHose(ConsoleConfig& c, size_t index, HoseSetup hose)
{
    // SetHose takes all four values together, so the callers copy the hose, change one value and
    // send the other three back as they were. Its result is passed on unchanged and becomes the
    // result of the field's set.
    return c.SetHose(At(index / kHoseCount), At(index % kHoseCount), hose.product, hose.firstTank, hose.secondTank,
                     hose.percent);
}

// Characters as they come, NULs included, cut to the field's width.
template <size_t N>
void StoreChars(std::array<char, N>& field, std::span<const char> chars)
{
    // Clearing first removes the tail of a longer old text. At most N - 1 characters are copied,
    // so the last place stays NUL: a field of 5 given 6 characters keeps the first 4.
    field.fill('\0');
    std::copy_n(chars.begin(), std::min(chars.size(), N - 1), field.begin());
}

// clang-format off
// get_ names the member itself, so the unchecked store writes the same place.
#define ORVO_NUMBER(get_, set_) \
    [](const ConsoleConfig& c, size_t i) -> long long { (void)i; return get_; }, \
    [](ConsoleConfig& c, size_t i, long long v) -> int { (void)i; set_; }, nullptr, nullptr, \
    [](ConsoleConfig& c, size_t i, long long v) { \
        (void)i; get_ = static_cast<std::remove_cvref_t<decltype(get_)>>(v); }, nullptr, nullptr
// Fills the last seven members of a row in their declared order: get, set, getText, setText,
// store, chars, storeChars. The number functions are null here, as the text ones are in
// ORVO_NUMBER, so a caller must ask IsText before choosing which to call. The span from chars
// points into the configuration itself and leaves out the final place.
#define ORVO_TEXT(place_, set_) \
    nullptr, nullptr, \
    [](const ConsoleConfig& c, size_t i) -> std::string_view { return FieldText(place_); }, \
    [](ConsoleConfig& c, size_t i, const std::string& v) { set_; }, nullptr, \
    [](const ConsoleConfig& c, size_t i) { return std::span<const char>(place_.data(), place_.size() - 1); }, \
    [](ConsoleConfig& c, size_t i, std::span<const char> v) { StoreChars(place_, v); }

// A flag of the console setup, stored as it is.
#define ORVO_FLAG(member, label, reportLabel, reportRank, wireRank) \
    {#member, #member, label, reportLabel, 1, FieldShow::kFlag, nullptr, 0, 1, kNone, nullptr, \
     kItemConsoleSetup, reportRank, ReportShow::kAsShown, 0, wireRank, 1, ORVO_NUMBER(c.member, c.member = Byte(v); return 0)}
// A console setting named by its domain 0..high.
#define ORVO_SETTING(member, label, reportLabel, table, high, reportRank, wireRank) \
    {#member, #member, label, reportLabel, 1, FieldShow::kDomain, &table, 0, high, kNone, nullptr, \
     kItemConsoleSetup, reportRank, ReportShow::kAsShown, 0, wireRank, 1, \
     ORVO_NUMBER(c.member, c.member = static_cast<std::int32_t>(v); return 0)}

// Table order, report order and wire order are three separate things: autoAuthorize follows
// forcePaymentSelection here, goes before it on the wire (8 against 9) and comes after it in the
// report (12 against 8). Each set of ranks runs 0 to 13 without a repeat, which a new row must
// keep. The maximum preset needs its four bytes because of its scale: 65535 travels as 6553500.
// Rows without a setter of their own assign directly and return 0, so nothing but Accepts guards
// their range.
const RecordField kConsoleSetup[] = {
    {"consoleType", "consoleType", "Console type", "Console Type", 1, FieldShow::kPlain, &ConsoleTypeTable,
     8, 16, kNone, "8 or 16", kItemConsoleSetup, 0, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(c.consoleType, c.consoleType = static_cast<std::int32_t>(v); return 0)},
    ORVO_SETTING(pumpMaker, "Pump manufacturer", "Pump Manufacturer", PumpMakerTable, 5, 1, 1),
    ORVO_SETTING(audioCollect, "Audio collect", "Audio Collect", AudioModeTable, 2, 3, 2),
    ORVO_SETTING(audioCall, "Audio call", "Audio Call", AudioModeTable, 2, 4, 3),
    ORVO_FLAG(autoPrint, "Auto print", "Auto Print", 6, 4),
    ORVO_FLAG(prepayOnly, "Prepay only", "Prepay Only", 7, 5),
    ORVO_FLAG(stackedSales, "Stacked sales", "Stacked Sales", 10, 6),
    ORVO_FLAG(discount, "Discount", "Discount", 11, 7),
    {"forcePaymentSelection", "forcePaymentSelection", "Force payment selection", "Force Payment Selection", 1,
     FieldShow::kFlag, nullptr, 0, 1, kNone, nullptr, kItemConsoleSetup, 8, ReportShow::kAsShown, 0, 9, 1,
     ORVO_NUMBER(c.forcePaymentSelection, return c.SetForcePaymentSelection(Byte(v)))},
    {"autoAuthorize", "autoAuthorize", "Auto authorize", "Auto Authorize", 1, FieldShow::kFlag, nullptr,
     0, 1, kNone, nullptr, kItemConsoleSetup, 12, ReportShow::kAsShown, 0, 8, 1,
     ORVO_NUMBER(c.autoAuthorize, return c.SetAutoAuthorize(Byte(v)))},
    ORVO_FLAG(debitSales, "Debit sales", "Debit Sales", 9, 10),
    ORVO_FLAG(useKestrelPrinter, "Use Kestrel printer", "Use Kestrel Printer", 13, 11),
    {"maxPreset", "maxPreset", "Maximum preset", "Maximum Preset", 4, FieldShow::kPlain, nullptr,
     1, 65535, kNone, nullptr, kItemConsoleSetup, 2, ReportShow::kAsShown, 0, 12, 100,
     ORVO_NUMBER(c.maxPreset, return c.SetMaxPreset(v))},
    ORVO_SETTING(cardReaderBaud, "Card reader baud rate", "Card Reader Baud Rate", CardReaderBaudTable, 3, 5, 13),
};

// Each of these fields is a configuration item by itself, hence wire rank 0 in all four rows. The
// report ranks put the card reader before the pump type that precedes it here.
const RecordField kPumpFields[] = {
    {"serviceType", "serviceType", "Service type", "Service Type", 1, FieldShow::kDomain, &ServiceTypeTable,
     0, 2, kNone, nullptr, kItemServiceTypes, 0, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(Pump(c, i).serviceType, return c.SetServiceType(At(i), Byte(v)))},
    {"selectType", "selectType", "Select type", "Select Type", 1, FieldShow::kDomain, &SelectTypeTable,
     0, 2, kNone, nullptr, kItemSelectTypes, 1, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(Pump(c, i).selectType, return c.SetSelectType(At(i), Byte(v)))},
    {"tokheimPumpType", "tokheimPumpType", "Tokheim pump type", "Tokheim Pump Type", 1, FieldShow::kDomain,
     &TokheimPumpTypeTable, 0, 2, kNone, nullptr, kItemTokheimPumpTypes, 3, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(Pump(c, i).tokheimPumpType, return c.SetTokheimPumpType(At(i), Byte(v)))},
    {"hasCardReader", "hasCardReader", "Card reader", "Has credit card reader", 1, FieldShow::kFlag, nullptr,
     0, 1, kNone, nullptr, kItemCardReaders, 2, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(Pump(c, i).hasCardReader, return c.SetCardReader(At(i), Byte(v)))},
};

// The index is the flat one that Hose takes apart. Each set works on a copy of the hose, so the
// stored entry changes only through SetHose. Percent has an empty report label and therefore gets
// no report line, though paths still reach it.
const RecordField kHoseFields[] = {
    {"product", "product", "Product", "Product Number/Name", 1, FieldShow::kReference, nullptr,
     0, kProductCount, kNone, nullptr, kItemHoseSetup, 0, ReportShow::kProductNumberAndName, 0, 0, 1,
     ORVO_NUMBER(Hose(c, i).product, HoseSetup h = Hose(c, i); h.product = Byte(v); return StoreHose(c, i, h))},
    {"firstTank", "firstTank", "First tank", "First Tank", 1, FieldShow::kReference, nullptr,
     0, kTankCount, kNone, nullptr, kItemHoseSetup, 1, ReportShow::kTankNumberAndGrade, 0, 1, 1,
     ORVO_NUMBER(Hose(c, i).firstTank, HoseSetup h = Hose(c, i); h.firstTank = Byte(v); return StoreHose(c, i, h))},
    {"secondTank", "secondTank", "Second tank", "Second Tank", 1, FieldShow::kReference, nullptr,
     0, kTankCount, kNone, nullptr, kItemHoseSetup, 2, ReportShow::kTankNumberAndGrade, 0, 2, 1,
     ORVO_NUMBER(Hose(c, i).secondTank, HoseSetup h = Hose(c, i); h.secondTank = Byte(v); return StoreHose(c, i, h))},
    {"percent", "percent", "Percent", "", 1, FieldShow::kPlain, nullptr,
     0, 100, kNone, nullptr, kItemHoseSetup, 3, ReportShow::kAsShown, 0, 3, 1,
     ORVO_NUMBER(Hose(c, i).percent, HoseSetup h = Hose(c, i); h.percent = Byte(v); return StoreHose(c, i, h))},
};

// The empty key makes the group a plain list: its path ends right after the index, as in
// "receiptHeader[0]".
const RecordField kReceiptFields[] = {
    {"receiptLine", "", "", "Line", kReceiptLineWidth, FieldShow::kText, nullptr,
     0, 0, kNone, nullptr, kItemReceiptHeader, 0, ReportShow::kAsShown, 0, 0, 1,
     ORVO_TEXT(c.receiptLine[i], c.SetReceiptLine(At(i), v.c_str()))},
};

// SetProduct stores code and name together, so setting one hands the other back as it stands. That
// other text goes through a std::string, which gives the setter a terminated copy apart from the
// field it may be writing.
const RecordField kProductFields[] = {
    {"productCode", "code", "Code", "", kProductCodeWidth, FieldShow::kText, nullptr,
     0, 0, kNone, nullptr, kItemProductList, 0, ReportShow::kAsShown, 0, 0, 1,
     ORVO_TEXT(c.productCode[i],
               c.SetProduct(At(i), v.c_str(), std::string(FieldText(c.productName[i])).c_str()))},
    {"productName", "name", "Name", "Product", kProductNameWidth, FieldShow::kText, nullptr,
     0, 0, kNone, nullptr, kItemProductList, 1, ReportShow::kTextOrNone, 0, 1, 1,
     ORVO_TEXT(c.productName[i],
               c.SetProduct(At(i), std::string(FieldText(c.productCode[i])).c_str(), v.c_str()))},
};

// Volume may use the full 32 bits. Its report width of 10 counts the point and decimals, so 98765
// reads "000098.765"; the largest value, 4294967.295, takes 11 characters and is still printed
// whole, as the width is only a minimum.
const RecordField kTankFields[] = {
    {"tankProduct", "product", "Product", "Grade", 1, FieldShow::kReference, nullptr,
     0, kProductCount, kNone, nullptr, kItemTankAssignment, 0, ReportShow::kGradeOfProduct, 0, 0, 1,
     ORVO_NUMBER(c.tankAssignment[i].product, return c.SetTank(At(i), Byte(v), c.tankAssignment[i].volume))},
    {"tankVolume", "volume", "Volume", "Volume", 4, FieldShow::kThousandths, nullptr,
     0, 4294967295LL, kNone, nullptr, kItemTankAssignment, 1, ReportShow::kAsShown, 10, 1, 1,
     ORVO_NUMBER(c.tankAssignment[i].volume,
                 return c.SetTank(At(i), c.tankAssignment[i].product, static_cast<std::uint32_t>(v)))},
};

// One rank serves both the report and the wire, so the two orders cannot drift apart for prices.
// SetPrices wants all three values, so a copy of the entry is changed in the one named member and
// passed back whole.
#define ORVO_PRICE(member, key, label, rank)                                                                \
    {#member, key, label, label, 2, FieldShow::kThousandths, nullptr, 0, 65535, kNone, nullptr,        \
     kItemPriceAssignment, rank, ReportShow::kAsShown, 5, rank, 1,                                                                     \
     ORVO_NUMBER(c.priceAssignment[i].member, PriceAssignment p = c.priceAssignment[i];                \
                 p.member = static_cast<std::uint16_t>(v);                                             \
                 return c.SetPrices(At(i), p.selfPrice, p.miniPrice, p.fullPrice))}

const RecordField kPriceFields[] = {
    ORVO_PRICE(selfPrice, "self", "Self", 0),
    ORVO_PRICE(miniPrice, "mini", "Mini", 1),
    ORVO_PRICE(fullPrice, "full", "Full", 2),
};

// Any byte is accepted, so Byte loses nothing once Accepts has passed. Both labels are empty:
// comparisons take the key's name from the group's label function, and the report has no line for
// it.
const RecordField kKeyCodeFields[] = {
    {"keyCodes", "", "", "", 1, FieldShow::kPlain, nullptr, 0, 255, kNone, nullptr, kItemKeypadSetup, 0, ReportShow::kAsShown, 0, 0, 1,
     ORVO_NUMBER(c.keyCodes[i], return c.SetKeyCode(At(i), Byte(v)))},
};

// The extra value lies outside 0..100, so the row carries its own refusal text; the default
// wording would name only the range. 101 is turned down, 100 is taken.
const RecordField kBlendRatioFields[] = {
    {"blendRatio", "", "", "Blend Ratio", 1, FieldShow::kPlain, nullptr, 0, 100, kBlendRatioNotUsed,
     "within 0..100 or 255 (not used)", kItemBlendRatios, 0, ReportShow::kPercent, 0, 0, 1,
     ORVO_NUMBER(c.blendRatio[i], return c.SetBlendRatio(At(i), Byte(v)))},
};
// clang-format on
#undef ORVO_PRICE
#undef ORVO_SETTING
#undef ORVO_FLAG
#undef ORVO_TEXT
#undef ORVO_NUMBER

// The count is hoses per pump, while the functions take an index across all pumps. This group is
// not an entry of kGroups; it is reached as the nested group of the pumps or through HoseGroup,
// and it must be defined before the table that points to it.
const RecordGroup kHoses{"hoses",
                         kHoseCount,
                         kHoseFields,
                         nullptr,
                         [](size_t i) {
                             // With eight hoses to a pump, index 19 gives "Pump 3, hose D". The
                             // cast is needed because 'A' plus a size_t is an integer, which
                             // cannot be joined to a string.
                             return Numbered("Pump ", i / kHoseCount) + ", hose " +
                                    static_cast<char>('A' + i % kHoseCount);
                         },
                         nullptr};

// The accessors below pick groups by position, so moving or inserting a row means changing their
// numbers too. A count of 0 marks the single object whose path carries no index. Prices and blend
// ratios are counted by product.
const std::array<RecordGroup, 8> kGroups{{
    {"consoleSetup", 0, kConsoleSetup, nullptr, [](size_t) { return std::string("Console setup"); }, nullptr},
    {"pumps", kPumpCount, kPumpFields, &kHoses, [](size_t i) { return Numbered("Pump ", i); }, nullptr},
    {"receiptHeader", kReceiptLineCount, kReceiptFields, nullptr,
     [](size_t) { return std::string("Receipt header"); }, [](size_t i) { return Numbered("Line ", i); }},
    {"products", kProductCount, kProductFields, nullptr,
     [](size_t i) { return Numbered("Products, product ", i); }, nullptr},
    {"tanks", kTankCount, kTankFields, nullptr, [](size_t i) { return Numbered("Tanks, tank ", i); }, nullptr},
    {"prices", kProductCount, kPriceFields, nullptr, [](size_t i) { return Numbered("Prices, product ", i); },
     nullptr},
    {"keyCodes", kKeyCodeCount, kKeyCodeFields, nullptr, [](size_t) { return std::string("Keypad setup"); },
     [](size_t i) { return std::string(KeypadKeyLabel(static_cast<int>(i))); }},
    {"blendRatios", kProductCount, kBlendRatioFields, nullptr, [](size_t) { return std::string("Blend ratios"); },
     [](size_t i) { return Numbered("Product ", i); }},
}};

// Exactly one of the two member pointers is set in each row, and a reader must test which before
// applying it to a document.
const IdentityField kIdentity[] = {
    {"systemName", "System name", &COrvoConfigureDoc::m_strSystemName, nullptr},
    {"location", "Location", &COrvoConfigureDoc::m_strLocation, nullptr},
    {"telephone", "Telephone number", &COrvoConfigureDoc::m_strTelephone, nullptr},
    {"directConnection", "Direct connection", nullptr, &COrvoConfigureDoc::m_bDirectConnection},
    {"keypadSetup", "Keypad setup", nullptr, &COrvoConfigureDoc::m_bKeypadSetup},
    {"lastSync", "Last date of synchronization", &COrvoConfigureDoc::m_strLastSync, nullptr},
    {"needsSync", "Needs synchronizing", nullptr, &COrvoConfigureDoc::m_bNeedsSync},
};

// substr stops at the end of the text, so a text shorter than the head compares unequal and
// nothing is read past its end.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The field of `fields` named by the rest of a path after an entry: "" for a list, ".key".
const RecordField* FieldNamed(std::span<const RecordField> fields, std::string_view rest)
{
    for (const RecordField& field : fields) {
        // An empty key matches only when nothing is left of the path. Any other key must match the
        // whole rest after the dot, so ".percentage" does not find "percent".
        if (*field.key == '\0' ? rest.empty() : rest.size() > 1 && rest[0] == '.' && rest.substr(1) == field.key) {
            return &field;
        }
    }
    return nullptr;
}

// Skips "[digits]" at the start of rest; false when it is not there.
bool SkipIndex(std::string_view& rest)
{
    // On every failing return rest is left as it was, so the caller may go on with it.
    if (rest.empty() || rest[0] != '[') return false;
    const size_t close = rest.find(']');
    // A closing bracket at position 1 means "[]", which holds no digits.
    if (close == std::string_view::npos || close == 1) return false;
    // Only the form is checked. The number is neither converted nor compared with the group's
    // count, because the path is used to find a field, not an entry.
    for (size_t i = 1; i < close; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
    }
    rest.remove_prefix(close + 1);
    return true;
}

}  // namespace

bool RecordField::Accepts(long long value) const
{
    // Tested before the range, since the extra value may lie outside it, as the 255 of the blend
    // ratios does.
    if (also != kNone && value == also) return true;
    if (value < low || value > high) return false;
    // A domain can narrow the range further: 12 lies within 8..16 for the console type, and its
    // table then decides. The rows that have a domain also have small bounds, so the cast to int
    // loses nothing after the range test.
    return domain == nullptr || InDomain(domain(), static_cast<int>(value));
}

std::string RecordField::Refusal(long long value) const
{
    // With the row's own text, 12 as console type gives "12 is not 8 or 16".
    const std::string what = refusal != nullptr ? std::string(refusal)
                                                : "within " + std::to_string(low) + ".." + std::to_string(high);
    return std::to_string(value) + " is not " + what;
}

// The span refers to a constant table that lasts for the whole run, so pointers to its groups and
// fields may be kept.
std::span<const RecordGroup> RecordGroups() { return kGroups; }
std::span<const IdentityField> IdentityFields() { return kIdentity; }
// From here on the numbers are positions in kGroups and must follow its order.
const RecordGroup& ConsoleSetupGroup() { return kGroups[0]; }
const RecordGroup& PumpGroup() { return kGroups[1]; }
const RecordGroup& HoseGroup() { return kHoses; }
const RecordGroup& ReceiptGroup() { return kGroups[2]; }
const RecordGroup& ProductGroup() { return kGroups[3]; }
const RecordGroup& TankGroup() { return kGroups[4]; }
const RecordGroup& PriceGroup() { return kGroups[5]; }
const RecordGroup& KeyCodeGroup() { return kGroups[6]; }
const RecordGroup& BlendRatioGroup() { return kGroups[7]; }

const RecordField* FieldOfPath(std::string_view path)
{
    // For "pumps[3].hoses[1].percent" the pumps group matches, "[3]" is skipped, ".hoses" leads to
    // the nested group, "[1]" is skipped and ".percent" names the field.
    for (const RecordGroup& group : kGroups) {
        // This is only a prefix test; a longer word such as "pumpsX" passes it and then fails at
        // the index.
        if (!StartsWith(path, group.key)) continue;
        std::string_view rest = path.substr(std::string_view(group.key).size());
        if (group.count != 0 && !SkipIndex(rest)) continue;
        if (group.nested != nullptr) {
            const std::string head = std::string(".") + group.nested->key;
            if (StartsWith(rest, head)) {
                rest.remove_prefix(head.size());
                // Once the nested key has matched, the answer is final: a bad index or an unknown
                // hose field gives nullptr without trying the pump's own fields.
                return SkipIndex(rest) ? FieldNamed(group.nested->fields, rest) : nullptr;
            }
        }
        // An entry alone, such as "pumps[3]", finds nothing here, because only a plain list has a
        // field with an empty key.
        if (const RecordField* field = FieldNamed(group.fields, rest)) return field;
    }
    return nullptr;
}

}  // namespace orvo
