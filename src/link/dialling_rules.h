#pragma once
// Telephone numbers in the canonical form "+CC (AREA) NUMBER", as files written on other
// systems hold them, turned into what this modem dials from where it stands. A number in any
// other form is dialled as it stands.

#include <string>

namespace orvo {

// Where the modem is and how it reaches other areas and countries ("Settings" of the program).
struct DiallingRules {
    std::string countryCode;          // "1"
    std::string areaCode;             // "555"
    std::string longDistancePrefix;   // "1"
    std::string internationalPrefix;  // "011"
    bool operator==(const DiallingRules&) const = default;
};

// The number to dial: within the same area the local number, within the country the long
// distance prefix, area and number, otherwise the international prefix, country, area and
// number. Without a country code in the rules, and for a number not in the canonical form,
// the number itself.
std::string ApplyDiallingRules(const std::string& number, const DiallingRules& rules);

}  // namespace orvo
