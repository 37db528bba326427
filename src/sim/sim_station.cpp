/*
 * Turns one --station value into a SimStationOption and derives a station's key and default serial
 * number from its telephone number. DialKey keeps only the characters that count in matching, and
 * the serial number is built on that key. Parsing stops at the first problem, with the reason in
 * error and no option returned.
 */
#include "sim/sim_station.h"

#include "protocol/frame.h"

namespace orvo::sim {

namespace {
constexpr std::string_view kSerialPrefix = "SIM-";

// A number may carry the digits, the two keypad symbols and the separators people write.
bool NumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '-' || c == ' ' || c == '(' || c == ')' ||
           c == '+' || c == '.';
}
}  // namespace

std::string DialKey(std::string_view number)
{
    std::string key;
    for (char c : number) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') key.push_back(c);
    }
    return key;
}

std::string DerivedSerialNumber(std::string_view number)
{
    std::string digits = DialKey(number);
    // The 15 characters less the prefix's 4 leave 11. A longer key loses its front: 0044555010123
    // has 13, drops 2 and gives SIM-44555010123.
    const std::size_t room = item_length::kSerialNumber - kSerialPrefix.size();
    if (digits.size() > room) digits.erase(0, digits.size() - room);
    return std::string(kSerialPrefix) + digits;
}

std::optional<SimStationOption> ParseStationOption(std::string_view text, std::string& error)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        error = "--station takes NUMBER=FILE.ocf[,firmware=TEXT][,serial=TEXT]";
        return std::nullopt;
    }
    SimStationOption given;
    given.number = std::string(text.substr(0, equals));
    // Without this check DialKey would silently drop letters, and 555-CALL would become the number
    // 555.
    for (char c : given.number) {
        if (!NumberCharacter(c)) {
            error = "--station: " + given.number + " is not a telephone number";
            return std::nullopt;
        }
    }
    // Separators alone, or nothing before the equals sign, pass the loop but leave no key to dial.
    if (DialKey(given.number).empty()) {
        error = "--station: " + given.number + " is not a telephone number";
        return std::nullopt;
    }
    std::string_view rest = text.substr(equals + 1);
    // The file runs to the first ",firmware=" or ",serial=", so a file name may hold commas.
    std::size_t cut = std::string_view::npos;
    for (std::string_view key : {",firmware=", ",serial="}) {
        const std::size_t at = rest.find(key);
        if (at != std::string_view::npos && (cut == std::string_view::npos || at < cut)) cut = at;
    }
    // For a,b.ocf,firmware=2.1,serial=X the cut is 7 and the file a,b.ocf; with no options cut is
    // npos and substr takes all of rest.
    given.file = std::string(rest.substr(0, cut));
    if (given.file.empty()) {
        error = "--station " + given.number + ": give the system file";
        return std::nullopt;
    }
    while (cut != std::string_view::npos) {
        // Skips the comma, so the search below finds only a later option and not this one again.
        rest = rest.substr(cut + 1);
        std::size_t next = std::string_view::npos;
        for (std::string_view key : {",firmware=", ",serial="}) {
            const std::size_t at = rest.find(key);
            if (at != std::string_view::npos && (next == std::string_view::npos || at < next)) next = at;
        }
        const std::string_view item = rest.substr(0, next);
        // cut was found at one of the two markers, so the sign is there and the key is firmware or
        // serial; the else branch needs no test. Splitting at the first sign lets the value hold
        // others.
        const std::size_t sign = item.find('=');
        const std::string_view key = item.substr(0, sign);
        const std::string value(item.substr(sign + 1));
        if (key == "firmware") {
            if (given.firmwareVersion) {
                error = "--station " + given.number + ": firmware is given twice";
                return std::nullopt;
            }
            if (value.size() > item_length::kFirmwareVersion) {
                error = "--station " + given.number + ": firmware takes up to 10 characters";
                return std::nullopt;
            }
            given.firmwareVersion = value;
        } else {
            if (given.serialNumber) {
                error = "--station " + given.number + ": serial is given twice";
                return std::nullopt;
            }
            if (value.size() > item_length::kSerialNumber) {
                error = "--station " + given.number + ": serial takes up to 15 characters";
                return std::nullopt;
            }
            given.serialNumber = value;
        }
        cut = next;
    }
    return given;
}

}  // namespace orvo::sim
