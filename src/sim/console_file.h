#pragma once
// The simulated console's configuration kept in a system file (.ocf), so a demo can start
// from a station's file and keep what the program sent it.

#include "model/console_config.h"

#include <string>

namespace orvo::sim {

// Reads the configuration of the system file at path. False, config untouched and error set
// (message and system reason) when the file cannot be read.
bool LoadConsoleFile(const std::string& path, ConsoleConfig& config, std::string* error);

// Writes config into the system file at path. An existing file keeps its station identity;
// a new one is named "Simulated console" with a direct connection.
bool SaveConsoleFile(const std::string& path, const ConsoleConfig& config, std::string* error);

// Writes config into a new system file at path (replacing what is there) with the station
// identity of the system file at identityFrom, so the two can be compared field by field.
bool SaveStationConsoleFile(const std::string& path, const std::string& identityFrom, const ConsoleConfig& config,
                            std::string* error);

}  // namespace orvo::sim
