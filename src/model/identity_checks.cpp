/*
 * Tests a system's name, location and telephone for refused characters, and separately measures
 * their lines against a length limit. The name's message is chosen from its numeric code, so the
 * two answers cannot disagree. Long lines only add warnings to a list and have no effect on the
 * other checks.
 */
#include "model/identity_checks.h"

namespace orvo {

namespace {

constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|^";

}  // namespace

int SystemNameCheckCode(std::string_view name)
{
    if (name.empty()) {
        return 1;
    }
    if (name.find_first_of(kForbiddenNameCharacters) != std::string_view::npos) {
        return 2;
    }
    return 0;
}

std::string SystemNameProblem(std::string_view name)
{
    switch (SystemNameCheckCode(name)) {
    case 1: return kEnterSystemNameMessage;
    case 2: return kBadSystemNameMessage;
    default: return {};
    }
}

std::string LocationProblem(std::string_view location)
{
    return location.find('^') != std::string_view::npos ? kBadLocationMessage : "";
}

std::string TelephoneProblem(std::string_view telephone)
{
    return telephone.find('^') != std::string_view::npos ? kBadTelephoneMessage : "";
}

std::string_view TrimLeadingWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::vector<std::string> LongIdentityLineWarnings(std::string_view name, std::string_view location,
                                                  std::string_view telephone)
{
    std::vector<std::string> warnings;
    const auto check = [&warnings](std::string_view line, const std::string& what) {
        // A line of exactly 99 passes; 100 is the first length that warns.
        if (line.size() > kWindowsLineLimit) {
            warnings.push_back(what + " is longer than 99 characters (" + std::to_string(line.size()) +
                               "); Orvo Configure for Windows reads such a line wrongly, as two lines.");
        }
    };
    check(name, "the system name");
    std::size_t number = 1;
    // The start may equal the size, so an empty location or one ending in a line break still has a
    // last, empty line, which is too short to warn.
    for (std::size_t start = 0; start <= location.size(); ++number) {
        std::size_t end = location.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = location.size();
        check(location.substr(start, end - start), "line " + std::to_string(number) + " of the location");
        if (end == location.size()) break;
        start = end + (location.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    check(telephone, "the telephone number");
    return warnings;
}

}  // namespace orvo
