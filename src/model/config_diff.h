#pragma once
// The one comparison of two systems, field by field, in the order and with the paths of the
// dump schema of orvoconf (0-based indexes). Used by diff, compare, verify and history.

#include <string>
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

// "path: left -> right"
std::string FormatDifference(const FieldDifference& difference);

}  // namespace orvo
