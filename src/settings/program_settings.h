#pragma once
// The program's own three settings, kept outside any system file in group "Settings":
// the modem to dial and answer with, the serial port of direct connections and the folder
// where system files and the operation log live.

#include <QSettings>

#include <string>

namespace orvo {

struct ProgramSettings {
    int modemIndex = 0;                  // position in the modem list; -1: none chosen
    std::string serialPort = "COM1";     // a COM name of the port map (or a device path)
    std::string defaultDirectory;        // UTF-8 path
};

inline constexpr const char* kSettingsGroup = "Settings";
inline constexpr const char* kModemKey = "Modem";
inline constexpr const char* kSerialPortKey = "SerialPort";
inline constexpr const char* kDefaultDirectoryKey = "Default Directory";

// The user's documents folder: a program's own folder is not writable on Linux.
std::string DefaultDocumentsFolder();

// Each missing or unreadable value takes its default.
ProgramSettings LoadProgramSettings(QSettings& settings);
void SaveProgramSettings(QSettings& settings, const ProgramSettings& values);

}  // namespace orvo
