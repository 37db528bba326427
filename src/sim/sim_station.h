#pragma once
// The consoles of a simulated fleet behind one modem: each telephone number answers with a
// console of its own, started from a system file, with the firmware version and serial number
// given beside it or derived from the number. `--station NUMBER=FILE.ocf[,firmware=TEXT][,serial=TEXT]`.

#include <optional>
#include <string>
#include <string_view>

namespace orvo::sim {

struct SimStationOption {
    std::string number;  // as given ("555-0101")
    std::string file;    // the system file the console starts from
    std::optional<std::string> firmwareVersion;
    std::optional<std::string> serialNumber;
};

// Parses one --station value; nothing with the reason in error when it is malformed.
std::optional<SimStationOption> ParseStationOption(std::string_view text, std::string& error);

// What a number is matched by: its digits, '*' and '#', the rest (blanks, dashes, brackets,
// the dial prefix letters the modem strips) left out, so "555-0101" and ATDT5550101 meet.
std::string DialKey(std::string_view number);

// "SIM-" and the last digits of the number, up to the 15 characters a serial number holds.
std::string DerivedSerialNumber(std::string_view number);

}  // namespace orvo::sim
