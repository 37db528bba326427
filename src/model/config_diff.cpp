/*
 * Compares two configurations value by value, records each difference with path, item, field and
 * the two values, and renders such records as lines of text. A Differ collects the records while
 * the Diff helpers walk both sides in a fixed order, and that walk alone decides the order of the
 * result. Afterwards the path is the key: ItemOfPath and DisplayValue recognise a field by how its
 * path begins or ends. A field added or renamed in a helper therefore has to be followed up in
 * both.
 */
#include "model/config_diff.h"

#include "model/console_config.h"
#include "model/cp1252.h"
#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"

#include <charconv>
#include <cstdio>

namespace orvo {

namespace {

// A text value, quoted so that padding blanks and line breaks stay visible, and with every
// character that prints like another or like nothing (controls, the no-break space, the soft
// hyphen, the unassigned bytes) as an escape, so two values that differ never look alike.
std::string Quoted(std::string_view bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        // The quote and the backslash are escaped as well; otherwise a stored backslash followed
        // by n would print the same as a line break.
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: {
            // Converted byte by byte, so that utf8 holds one character and its bytes can be tested
            // below.
            const std::string utf8 = Cp1252ToUtf8(std::string_view(&c, 1));
            // U+0080..U+00A0 and U+00AD are C2 80..C2 A0 and C2 AD in UTF-8.
            const bool invisible = utf8.size() == 2 && static_cast<unsigned char>(utf8[0]) == 0xC2 &&
                                   (static_cast<unsigned char>(utf8[1]) <= 0xA0 ||
                                    static_cast<unsigned char>(utf8[1]) == 0xAD);
            if (u < 0x20 || u == 0x7F || invisible) {
                const unsigned code = utf8.size() == 2 ? static_cast<unsigned char>(utf8[1]) : u;
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(kHex[code >> 4]);
                out.push_back(kHex[code & 0xF]);
            } else {
                out += utf8;
            }
        }
        }
    }
    out += "\"";
    return out;
}

// Collects the differences of one comparison in the order of the calls. Equal values leave no
// record, so the helpers pass their fields without testing them first. The first value becomes
// left, the second right.
class Differ {
public:
    // long long takes flags, bytes and wider numbers alike, and to_string then prints a byte as a
    // number, not as a character: 65 stays 65 and does not become A.
    void Number(const std::string& path, const std::string& item, const char* field, long long a, long long b)
    {
        if (a != b) {
            m_out.push_back({path, item, field, std::to_string(a), std::to_string(b)});
        }
    }
    // Compares the raw bytes and quotes them only for the record, so a difference of one trailing
    // blank is found and can be seen.
    void Text(const std::string& path, const std::string& item, const char* field, std::string_view a,
              std::string_view b)
    {
        if (a != b) {
            m_out.push_back({path, item, field, Quoted(a), Quoted(b)});
        }
    }
    // Moves the list out instead of copying it, so it has to be the last call on a Differ.
    std::vector<FieldDifference> Take() { return std::move(m_out); }

private:
    std::vector<FieldDifference> m_out;
};

// The index stays 0-based: prices and 2 give prices[2]. The item texts for people add 1 on their
// own.
std::string Indexed(const char* name, std::size_t index)
{
    return std::string(name) + "[" + std::to_string(index) + "]";
}

// Runs through a table of path key, label and getter, so a further number needs just one more row.
// The order of the rows is the order of the records.
void DiffConsole(Differ& d, const ConsoleConfig& a, const ConsoleConfig& b)
{
    const std::string item = "Console setup";
    struct Field {
        const char* key;
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing; each widens its
        // member to long long.
        long long (*get)(const ConsoleConfig&);
    };
    static const Field kFields[] = {
        {"consoleType", "Console type", [](const ConsoleConfig& c) -> long long { return c.consoleType; }},
        {"pumpMaker", "Pump manufacturer", [](const ConsoleConfig& c) -> long long { return c.pumpMaker; }},
        {"audioCollect", "Audio collect", [](const ConsoleConfig& c) -> long long { return c.audioCollect; }},
        {"audioCall", "Audio call", [](const ConsoleConfig& c) -> long long { return c.audioCall; }},
        {"autoPrint", "Auto print", [](const ConsoleConfig& c) -> long long { return c.autoPrint; }},
        {"prepayOnly", "Prepay only", [](const ConsoleConfig& c) -> long long { return c.prepayOnly; }},
        {"stackedSales", "Stacked sales", [](const ConsoleConfig& c) -> long long { return c.stackedSales; }},
        {"discount", "Discount", [](const ConsoleConfig& c) -> long long { return c.discount; }},
        {"forcePaymentSelection", "Force payment selection",
         [](const ConsoleConfig& c) -> long long { return c.forcePaymentSelection; }},
        {"autoAuthorize", "Auto authorize", [](const ConsoleConfig& c) -> long long { return c.autoAuthorize; }},
        {"debitSales", "Debit sales", [](const ConsoleConfig& c) -> long long { return c.debitSales; }},
        {"useKestrelPrinter", "Use Kestrel printer",
         [](const ConsoleConfig& c) -> long long { return c.useKestrelPrinter; }},
        {"maxPreset", "Maximum preset", [](const ConsoleConfig& c) -> long long { return c.maxPreset; }},
        {"cardReaderBaud", "Card reader baud rate",
         [](const ConsoleConfig& c) -> long long { return c.cardReaderBaud; }},
    };
    for (const Field& field : kFields) {
        d.Number(std::string("consoleSetup.") + field.key, item, field.label, field.get(a), field.get(b));
    }
}

// Path and item text count differently: p = 2 and h = 1 give the path pumps[2].hoses[1] and the
// item Pump 3, hose B.
void DiffPumps(Differ& d, const ConsoleConfig& a, const ConsoleConfig& b)
{
    for (std::size_t p = 0; p < static_cast<std::size_t>(kPumpCount); ++p) {
        const PumpSetup& x = a.pumpSetup[p];
        const PumpSetup& y = b.pumpSetup[p];
        // Saves building the path texts for equal pumps. This relies on the comparison of
        // PumpSetup covering every field listed below; a field it left out would go unreported
        // when nothing else in the pump differs.
        if (x == y) {
            continue;
        }
        const std::string path = Indexed("pumps", p);
        const std::string item = "Pump " + std::to_string(p + 1);
        d.Number(path + ".serviceType", item, "Service type", x.serviceType, y.serviceType);
        d.Number(path + ".selectType", item, "Select type", x.selectType, y.selectType);
        d.Number(path + ".tokheimPumpType", item, "Tokheim pump type", x.tokheimPumpType, y.tokheimPumpType);
        d.Number(path + ".hasCardReader", item, "Card reader", x.hasCardReader, y.hasCardReader);
        for (std::size_t h = 0; h < static_cast<std::size_t>(kHoseCount); ++h) {
            const HoseSetup& u = x.hoses[h];
            const HoseSetup& v = y.hoses[h];
            if (u == v) {
                continue;
            }
            const std::string hosePath = path + "." + Indexed("hoses", h);
            // 'A' + h is a size_t; the cast makes it a single letter again, A for 0 and B for 1.
            const std::string hoseItem = item + ", hose " + static_cast<char>('A' + h);
            d.Number(hosePath + ".product", hoseItem, "Product", u.product, v.product);
            d.Number(hosePath + ".firstTank", hoseItem, "First tank", u.firstTank, v.firstTank);
            d.Number(hosePath + ".secondTank", hoseItem, "Second tank", u.secondTank, v.secondTank);
            d.Number(hosePath + ".percent", hoseItem, "Percent", u.percent, v.percent);
        }
    }
}

// Walks the lists outside the pumps, each under a path prefix that ItemOfPath knows. Entries are
// compared by position, so two products that changed places show up as differences at both
// indexes.
void DiffItems(Differ& d, const ConsoleConfig& a, const ConsoleConfig& b)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(kReceiptLineCount); ++i) {
        // The label is a temporary string. It lives until the call returns, and Text has copied it
        // into the record by then.
        d.Text(Indexed("receiptHeader", i), "Receipt header", ("Line " + std::to_string(i + 1)).c_str(),
               FieldText(a.receiptLine[i]), FieldText(b.receiptLine[i]));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kProductCount); ++i) {
        const std::string item = "Products, product " + std::to_string(i + 1);
        d.Text(Indexed("products", i) + ".code", item, "Code", FieldText(a.productCode[i]),
               FieldText(b.productCode[i]));
        d.Text(Indexed("products", i) + ".name", item, "Name", FieldText(a.productName[i]),
               FieldText(b.productName[i]));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kTankCount); ++i) {
        const std::string item = "Tanks, tank " + std::to_string(i + 1);
        d.Number(Indexed("tanks", i) + ".product", item, "Product", a.tankAssignment[i].product,
                 b.tankAssignment[i].product);
        d.Number(Indexed("tanks", i) + ".volume", item, "Volume", a.tankAssignment[i].volume,
                 b.tankAssignment[i].volume);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kProductCount); ++i) {
        const std::string item = "Prices, product " + std::to_string(i + 1);
        const PriceAssignment& x = a.priceAssignment[i];
        const PriceAssignment& y = b.priceAssignment[i];
        // The three prices are separate records, so a change to one of them names just that one.
        d.Number(Indexed("prices", i) + ".self", item, "Self", x.selfPrice, y.selfPrice);
        d.Number(Indexed("prices", i) + ".mini", item, "Mini", x.miniPrice, y.miniPrice);
        d.Number(Indexed("prices", i) + ".full", item, "Full", x.fullPrice, y.fullPrice);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kKeyCodeCount); ++i) {
        // Key codes and blend ratios are single numbers per index, so the path ends with the
        // bracket and the label of the entry takes the place of the field name.
        d.Number(Indexed("keyCodes", i), "Keypad setup", KeypadKeyLabel(static_cast<int>(i)), a.keyCodes[i],
                 b.keyCodes[i]);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(kProductCount); ++i) {
        d.Number(Indexed("blendRatios", i), "Blend ratios", ("Product " + std::to_string(i + 1)).c_str(),
                 a.blendRatio[i], b.blendRatio[i]);
    }
}

}  // namespace

// The order of the three calls is the order of the records: console setup, pumps with their hoses,
// then the lists. An empty result means that no compared field differs.
std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b)
{
    Differ d;
    DiffConsole(d, a, b);
    DiffPumps(d, a, b);
    DiffItems(d, a, b);
    return d.Take();
}

// Collects the identity fields in a Differ of its own and appends the result of DiffConfigs. The
// identity paths have no prefix, and ItemOfPath gives 0 for them.
std::vector<FieldDifference> DiffSystems(const COrvoConfigureDoc& a, const COrvoConfigureDoc& b)
{
    Differ d;
    const std::string item = "System";
    d.Text("systemName", item, "System name", a.m_strSystemName, b.m_strSystemName);
    d.Text("location", item, "Location", a.m_strLocation, b.m_strLocation);
    d.Text("telephone", item, "Telephone number", a.m_strTelephone, b.m_strTelephone);
    d.Number("directConnection", item, "Direct connection", a.m_bDirectConnection, b.m_bDirectConnection);
    d.Number("keypadSetup", item, "Keypad setup", a.m_bKeypadSetup, b.m_bKeypadSetup);
    d.Text("lastSync", item, "Last date of synchronization", a.m_strLastSync, b.m_strLastSync);
    d.Number("needsSync", item, "Needs synchronizing", a.m_bNeedsSync, b.m_bNeedsSync);
    std::vector<FieldDifference> out = d.Take();
    std::vector<FieldDifference> config = DiffConfigs(a.m_config, b.m_config);
    // Moves the strings of each record over instead of copying them; config is not used
    // afterwards.
    out.insert(out.end(), std::make_move_iterator(config.begin()), std::make_move_iterator(config.end()));
    return out;
}

// Prints the values as recorded, numbers unscaled and without names; FormatComparison is the one
// that goes through DisplayValue.
std::string FormatDifference(const FieldDifference& difference)
{
    return difference.path + ": " + difference.left + " -> " + difference.right;
}

namespace {

// The size test has to come first: with a text shorter than tail the subtraction would wrap round
// and substr would throw.
bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// substr cuts the count down to what is there, so a text shorter than head simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Splits the number into whole units and a remainder of three digits, leading zeros included: 2049
// gives 2 and 049, so 2.049. The sign is put in front by hand because a whole part of 0 has none:
// -5 gives -0.005.
std::string Thousandths(long long value)
{
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart and negating
    // it as signed would overflow.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03llu", magnitude % 1000);
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

}  // namespace

// A path that matches nothing gives 0, and the narrowed DiffConfigs then drops it whatever items
// are asked for. A new configuration field therefore needs a match here.
ConfigItems ItemOfPath(std::string_view path)
{
    if (StartsWith(path, "consoleSetup.")) return kItemConsoleSetup;
    if (StartsWith(path, "products[")) return kItemProductList;
    if (StartsWith(path, "tanks[")) return kItemTankAssignment;
    if (StartsWith(path, "prices[")) return kItemPriceAssignment;
    if (StartsWith(path, "receiptHeader[")) return kItemReceiptHeader;
    if (StartsWith(path, "keyCodes[")) return kItemKeypadSetup;
    if (StartsWith(path, "blendRatios[")) return kItemBlendRatios;
    if (StartsWith(path, "pumps[")) {
        // Hose fields are recognised by the middle of the path: pumps[2].hoses[1].percent belongs
        // to the hose setup. What is left are fields of the pump itself, each an item of its own.
        if (path.find(".hoses[") != std::string_view::npos) return kItemHoseSetup;
        if (EndsWith(path, ".serviceType")) return kItemServiceTypes;
        if (EndsWith(path, ".selectType")) return kItemSelectTypes;
        if (EndsWith(path, ".hasCardReader")) return kItemCardReaders;
        if (EndsWith(path, ".tokheimPumpType")) return kItemTokheimPumpTypes;
    }
    return 0;
}

// Makes the whole comparison and then filters it by path, so order and texts are those of the full
// one. With items 0 the result is empty.
std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b, ConfigItems items)
{
    std::vector<FieldDifference> all = DiffConfigs(a, b);
    std::vector<FieldDifference> kept;
    for (FieldDifference& difference : all) {
        if ((ItemOfPath(difference.path) & items) != 0) {
            // The record can be moved from because its path has already been read and all is
            // dropped afterwards.
            kept.push_back(std::move(difference));
        }
    }
    return kept;
}

// Of the difference only the path is used, to tell what kind of number it is; value may be either
// side.
std::string DisplayValue(const FieldDifference& difference, const std::string& value)
{
    long long number = 0;
    // A number has to use up the whole text. A recorded text starts with a quote, so even "123"
    // does not parse and comes back with its quotes.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size()) {
        return value;  // a quoted text
    }
    const std::string_view path = difference.path;
    // The range test keeps the cast to int from cutting a huge number down to one that has a name;
    // numbers beyond the range are looked up as -1.
    const int small = number >= -100000 && number <= 100000 ? static_cast<int>(number) : -1;
    // A number without a name in the table falls back to its digits, so an unknown value is still
    // shown.
    const auto named = [&](std::span<const DomainEntry> table) {
        const char* text = DomainText(table, small);
        return *text != '\0' ? std::string(text) : value;
    };
    if (StartsWith(path, "prices[") || EndsWith(path, ".volume")) return Thousandths(number);
    if (path == "consoleSetup.pumpMaker") return named(PumpMakerTable());
    if (path == "consoleSetup.audioCollect" || path == "consoleSetup.audioCall") return named(AudioModeTable());
    if (path == "consoleSetup.cardReaderBaud") return named(CardReaderBaudTable());
    if (EndsWith(path, ".serviceType")) return named(ServiceTypeTable());
    if (EndsWith(path, ".selectType")) return named(SelectTypeTable());
    if (EndsWith(path, ".tokheimPumpType")) return named(TokheimPumpTypeTable());
    // The ending Tank covers both firstTank and secondTank. Only a reference of 0 is replaced; a
    // tank number 3 is shown as 3.
    const bool reference = (StartsWith(path, "pumps[") &&
                            (EndsWith(path, ".product") || EndsWith(path, "Tank"))) ||
                           (StartsWith(path, "tanks[") && EndsWith(path, ".product"));
    if (reference && number == 0) return "Unassigned";
    return value;
}

// Both sides go through DisplayValue with the same path, so they are treated as the same kind of
// value. The two names are put in as given.
std::string FormatComparison(const FieldDifference& difference, std::string_view leftName,
                             std::string_view rightName)
{
    std::string line = difference.item + ", " + difference.field + ": ";
    line.append(leftName).append(" ").append(DisplayValue(difference, difference.left));
    line.append(", ").append(rightName).append(" ").append(DisplayValue(difference, difference.right));
    return line;
}

}  // namespace orvo
