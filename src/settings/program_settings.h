#pragma once
// The program's own settings, kept outside any system file in group "Settings": the modem to
// dial and answer with, the serial port of direct connections, the folder where system files
// and the operation log live, and whether sends are verified and a history is kept.

#include "link/dialling_rules.h"

#include <QSettings>

#include <string>

namespace orvo {

struct ProgramSettings {
    int modemIndex = 0;                  // position in the modem list; -1: none chosen
    std::string serialPort = "COM1";     // a COM name of the port map (or a device path)
    std::string defaultDirectory;        // UTF-8 path
    bool verifyAfterSend = false;        // read the console back after every send
    bool keepHistory = true;             // keep a copy of the system at each retrieve and send
    DiallingRules dialling{};            // for canonical telephone numbers ("+CC (AREA) NUMBER")
};

inline constexpr const char* kSettingsGroup = "Settings";
inline constexpr const char* kModemKey = "Modem";
inline constexpr const char* kSerialPortKey = "SerialPort";
inline constexpr const char* kDefaultDirectoryKey = "Default Directory";
inline constexpr const char* kVerifyAfterSendKey = "Verify After Send";
inline constexpr const char* kKeepHistoryKey = "Keep History";
inline constexpr const char* kCountryCodeKey = "Country Code";
inline constexpr const char* kLongDistancePrefixKey = "Long Distance Prefix";
inline constexpr const char* kInternationalPrefixKey = "International Prefix";
inline constexpr const char* kAreaCodeKey = "Area Code";

// The user's documents folder: a program's own folder is not writable on Linux.
std::string DefaultDocumentsFolder();

// Each missing or unreadable value takes its default.
ProgramSettings LoadProgramSettings(QSettings& settings);
void SaveProgramSettings(QSettings& settings, const ProgramSettings& values);

}  // namespace orvo
