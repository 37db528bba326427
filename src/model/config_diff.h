#pragma once
// The one comparison of two systems, field by field, in the order and with the paths of the
// dump schema of orvoconf (0-based indexes). Used by diff, compare, verify and history.

#include "model/record_fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

class ConsoleConfig;
class COrvoConfigureDoc;

struct FieldDifference {
    std::string path;   // "prices[2].self"
    std::string item;   // "Prices, product 3"
    std::string field;  // "Self"
    std::string left;   // value as text (texts as UTF-8, at their stored width)
    std::string right;
};

// Identity fields (name, location, telephone, connection, keypad, last sync, needs sync)
// followed by the whole configuration.
std::vector<FieldDifference> DiffSystems(const COrvoConfigureDoc& a, const COrvoConfigureDoc& b);

// The configuration items exchanged with the console and kept in the system file (console
// setup, pumps and hoses, receipt header, products, tanks, prices, key codes, blend ratios).
// Passwords, date, time and identification are not compared.
std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b);

// The item a configuration path belongs to; 0 for identity paths.
ConfigItems ItemOfPath(std::string_view path);
// DiffConfigs narrowed to the fields of the given items.
std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b, ConfigItems items);

// "path: left -> right"
std::string FormatDifference(const FieldDifference& difference);

// A value of the difference as the dialogs show it: prices and tank volumes in units with
// three decimals ("1.999"), domain values by name, product and tank references 0 as
// "Unassigned"; anything else as it stands.
std::string DisplayValue(const FieldDifference& difference, const std::string& value);
// "Prices, product 3, Self: console 1.999, file 2.049" with leftName "console" and rightName
// "file".
std::string FormatComparison(const FieldDifference& difference, std::string_view leftName,
                             std::string_view rightName);

}  // namespace orvo
