#pragma once
// The program's own settings, kept outside any system file in group "Settings": the modem to
// dial and answer with, the serial port of direct connections, the folder where system files
// and the operation log live, whether sends are verified and a history is kept, and whether
// the Changes dialog sends only what changed.

#include "link/dialling_rules.h"

#include <QSettings>

#include <string>

namespace orvo {

struct ProgramSettings {
    int modemIndex = 0;               // position in the modem list; -1: none chosen
    std::string serialPort = "COM1";  // a COM name of the port map (or a device path)
    std::string defaultDirectory;     // UTF-8 path
    bool verifyAfterSend = false;     // read the console back after every send
    bool keepHistory = true;          // keep a copy of the system at each retrieve and send
    DiallingRules dialling{};         // for canonical telephone numbers ("+CC (AREA) NUMBER")
    bool sendChangesOnly = false;     // the Changes dialog's send reads first, sends what differs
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
inline constexpr const char* kSendChangesOnlyKey = "Send Changes Only";

// The user's documents folder: a program's own folder is not writable on Linux.
std::string DefaultDocumentsFolder();

// Creates `folder` when it is the standard documents folder and absent (a minimal install or a
// fresh chroot has none); any other folder is left as it is, since it may be a drive not yet
// mounted. True when `folder` is a folder afterwards.
bool EnsureStandardFolder(const std::string& folder);

// Each missing or unreadable value takes its default.
ProgramSettings LoadProgramSettings(QSettings& settings);
// Writes every value but sendChangesOnly, which the Changes dialog keeps with the one below,
// so a settings copy taken earlier never puts back an older choice.
void SaveProgramSettings(QSettings& settings, const ProgramSettings& values);
void SaveSendChangesOnly(QSettings& settings, bool sendChangesOnly);

}  // namespace orvo
