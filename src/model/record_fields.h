#pragma once
// The configuration record's fields described once: path key, labels, width, accepted values
// and how each is read and stored. The differ, the JSON dump and apply, the report and the
// simulated console iterate these tables; the system file keeps its own line layout.

#include "model/console_config.h"
#include "model/value_domains.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvo {

class COrvoConfigureDoc;

// The configuration items as the console exchanges them, to narrow a comparison to the items
// one exchange carried.
enum ConfigItem : unsigned {
    kItemConsoleSetup = 1u << 0,
    kItemProductList = 1u << 1,
    kItemTankAssignment = 1u << 2,
    kItemHoseSetup = 1u << 3,
    kItemReceiptHeader = 1u << 4,
    kItemServiceTypes = 1u << 5,
    kItemSelectTypes = 1u << 6,
    kItemCardReaders = 1u << 7,
    kItemPriceAssignment = 1u << 8,
    kItemKeypadSetup = 1u << 9,
    kItemBlendRatios = 1u << 10,
    kItemTokheimPumpTypes = 1u << 11,
};
using ConfigItems = unsigned;
inline constexpr ConfigItems kAllConfigItems = (1u << 12) - 1;

// How a value reads to a person.
enum class FieldShow {
    kPlain,        // the number
    kFlag,         // 0 or 1
    kDomain,       // by the name of its domain entry
    kThousandths,  // "1.999"
    kReference,    // a product or tank number, 0 "Unassigned"
    kText,
};

// How the report shows a value where its FieldShow alone does not say.
enum class ReportShow {
    kAsShown,
    kTextOrNone,            // a blank text as "None"
    kPercent,               // "37%"; beyond 100 "Not Used"
    kGradeOfProduct,        // a product by its grade label, 0 "Unassigned"
    kProductNumberAndName,  // "3 - Super", 0 "Unassigned"
    kTankNumberAndGrade,    // "3 - " and the grade of the product in tank 3, 0 "Unassigned"
};

struct RecordField {
    const char* name;         // the member of the record
    const char* key;          // in JSON and in paths; "" for the entries of a plain list
    const char* label;        // in comparisons ("Pump manufacturer"); "" when named by position
    const char* reportLabel;  // in the report ("Pump Manufacturer"); "" when it has no line of its own
    int width;                // bytes of a number on the wire, characters of a text
    FieldShow show;
    std::span<const DomainEntry> (*domain)();  // the named values, or nullptr
    long long low;                             // accepted: low..high (and in the domain, if any),
    long long high;
    long long also;       // or this one value; -1 for none
    const char* refusal;  // what a refused value "is not"; nullptr for "within LOW..HIGH"
    ConfigItems item;
    int reportRank;  // position of its report line among its group's
    ReportShow reportShow;
    int reportWidth;  // characters of its report value, zero-padded (thousandths); 0 as it comes
    int wireRank;     // position in its item's frame, for items carried field by field
    int wireScale;    // the frame carries the value times this (the maximum preset in hundredths)
    // Entry index: the pump, tank, product or list position; for hoses pump * kHoseCount + hose.
    long long (*get)(const ConsoleConfig&, std::size_t index);
    int (*set)(ConsoleConfig&, std::size_t index, long long value);  // 0 stored
    std::string_view (*getText)(const ConsoleConfig&, std::size_t index);
    void (*setText)(ConsoleConfig&, std::size_t index, const std::string& text);
    // As a console keeps what it is sent, unchecked: a number cut to its member's type, a text's
    // characters at its full width, NULs included.
    void (*store)(ConsoleConfig&, std::size_t index, long long value);
    std::span<const char> (*chars)(const ConsoleConfig&, std::size_t index);
    void (*storeChars)(ConsoleConfig&, std::size_t index, std::span<const char> chars);

    bool IsText() const { return show == FieldShow::kText; }
    bool Accepts(long long value) const;
    // "9 is not within 0..5"
    std::string Refusal(long long value) const;
};

struct RecordGroup {
    const char* key;  // "pumps"
    int count;        // entries; 0 for a single object (console setup)
    std::span<const RecordField> fields;
    const RecordGroup* nested;  // hoses within pumps, or nullptr
    // The comparison's item of an entry ("Pump 3"; nested: "Pump 3, hose A").
    std::string (*item)(std::size_t index);
    // The comparison's label of a plain list's entry ("Line 1"); nullptr when fields have one.
    std::string (*label)(std::size_t index);

    bool IsList() const { return fields.size() == 1 && *fields[0].key == '\0'; }
};

// In the order of the dump schema: consoleSetup, pumps (with hoses), receiptHeader, products,
// tanks, prices, keyCodes, blendRatios.
std::span<const RecordGroup> RecordGroups();
const RecordGroup& ConsoleSetupGroup();
const RecordGroup& PumpGroup();
const RecordGroup& HoseGroup();
const RecordGroup& ReceiptGroup();
const RecordGroup& ProductGroup();
const RecordGroup& TankGroup();
const RecordGroup& PriceGroup();
const RecordGroup& KeyCodeGroup();
const RecordGroup& BlendRatioGroup();

// The system's identity, in the order of the dump schema: texts (as stored, Windows-1252) or
// numbers.
struct IdentityField {
    const char* key;    // "systemName"
    const char* label;  // "System name"
    std::string COrvoConfigureDoc::*text;
    int COrvoConfigureDoc::*number;
};
std::span<const IdentityField> IdentityFields();

// The field a configuration path names ("pumps[3].hoses[1].percent"); nullptr for identity
// paths and paths of no field.
const RecordField* FieldOfPath(std::string_view path);

}  // namespace orvo
