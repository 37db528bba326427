#pragma once
// Which console a station is: the identification (serial number, firmware version) of the
// console its exchanges were made with, kept beside the station's history folder in
// "NAME.ocf.console" (also when no history is kept: it is no copy of the system). A send first asks whether the
// console that answered is that one: the serial number decides (a firmware upgrade keeps the console what it is).
// A station with none recorded takes the first console it meets; another console is refused unless the user
// accepts it, and is then recorded as the station's.

#include "model/console_config.h"

#include <optional>
#include <string>

namespace orvo {

struct ConsoleIdentity {
    std::string serialNumber;
    std::string firmwareVersion;
    bool operator==(const ConsoleIdentity&) const = default;
};

// The identification the log-in read into config (each text up to its first zero byte).
ConsoleIdentity IdentityOf(const ConsoleConfig& config);

// The station a file belongs to: a history entry "NAME.ocf.history/ENTRY.ocf" belongs to
// NAME.ocf; any other path to itself.
std::string StationOfPath(const std::string& path);
// "NAME.ocf.console" for the station NAME.ocf.
std::string ConsoleIdentityPath(const std::string& stationPath);

// The recorded console of the station; none when nothing (or nothing readable) is recorded.
std::optional<ConsoleIdentity> RecordedConsole(const std::string& stationPath);
// Records the console; empty, or why it could not be written.
std::string RecordConsole(const std::string& stationPath, const ConsoleIdentity& console);

enum class ConsoleMatch { kNoneRecorded, kSame, kOther };

struct ConsoleCheck {
    ConsoleMatch match = ConsoleMatch::kNoneRecorded;
    ConsoleIdentity recorded;
    ConsoleIdentity answered;
    // "another console answered (serial NUMBER, this station's console is NUMBER)"
    std::string Refusal() const;
};

// The console that answered (its identification in config) against the one recorded for the
// station of path. A system without a file has nothing recorded.
ConsoleCheck CheckConsole(const std::string& path, const ConsoleConfig& answered);

struct ConsoleAdmission {
    bool admitted = true;
    std::string refusal;  // when not admitted: Refusal()
    std::string warning;  // admitted, but the identification could not be recorded
};

// The check and its consequence: the same console, a station with none recorded, or another
// console that the user accepted is admitted and recorded as the station's (the firmware
// version as last seen); another console not accepted is refused and nothing is recorded.
ConsoleAdmission AdmitConsole(const std::string& path, const ConsoleConfig& answered, bool acceptOther);

}  // namespace orvo
