/*
 * Splits a number written "+CC (AREA) NUMBER" into its parts and rebuilds it with the prefixes the
 * rules call for. ParseCanonical is strict, and ApplyDiallingRules returns its input unchanged
 * whenever the parse is refused. Country and area are compared as bare digits, while the number
 * part keeps its formatting.
 */
#include "link/dialling_rules.h"

#include <optional>
#include <string_view>

namespace orvo {

namespace {

struct Canonical {
    std::string country;
    std::string area;    // may be empty: "+CC NUMBER"
    std::string number;  // as written, formatting and all
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string Digits(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (IsDigit(c)) digits.push_back(c);
    }
    return digits;
}

std::optional<Canonical> ParseCanonical(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.empty() || text.front() != '+') return std::nullopt;
    text.remove_prefix(1);
    Canonical c;
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) c.country.push_back(text[i++]);
    // Digits are taken greedily, so the country code needs a separator after it: "+15551234" gives
    // eight digits and is refused, while "+1 5551234" gives "1".
    if (c.country.empty() || c.country.size() > 3) return std::nullopt;
    text = TrimBlanks(text.substr(i));
    if (!text.empty() && text.front() == '(') {
        const std::size_t close = text.find(')');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view area = TrimBlanks(text.substr(1, close - 1));
        for (char ch : area) {
            if (!IsDigit(ch)) return std::nullopt;
        }
        c.area = std::string(area);
        text = TrimBlanks(text.substr(close + 1));
    }
    if (Digits(text).empty()) return std::nullopt;
    c.number = std::string(text);
    return c;
}

}  // namespace

std::string ApplyDiallingRules(const std::string& number, const DiallingRules& rules)
{
    const std::string country = Digits(rules.countryCode);
    if (country.empty()) return number;
    const std::optional<Canonical> c = ParseCanonical(number);
    if (!c) return number;
    // With country 1, area 555 and prefixes 1 and 011, "+44 (20) 7946" becomes "01144207946", "+1
    // (212) 7946" becomes "12127946" and "+1 (555) 7946" becomes "7946".
    if (c->country != country) return rules.internationalPrefix + c->country + c->area + c->number;
    if (c->area.empty() || c->area == Digits(rules.areaCode)) return c->number;
    return rules.longDistancePrefix + c->area + c->number;
}

}  // namespace orvo
