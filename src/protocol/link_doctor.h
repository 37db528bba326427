#pragma once
// Finds out why a console does not answer: the checks of the link from the device up to the
// console, in order, each ok / problem (with its remedy) / skipped. Shared by `orvoconf doctor`
// and the desktop's Test Connection dialog.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvo {

enum class CheckStatus { kOk, kProblem, kSkipped };

struct CheckResult {
    std::string name;  // "device", "permission", "holders", "line", "modem", "console", ...
    CheckStatus status = CheckStatus::kSkipped;
    std::string detail;  // what was found
    std::string remedy;  // for a problem: what to do about it
};

struct DoctorTimings {
    std::chrono::milliseconds listen{1000};       // line-error watch
    std::chrono::milliseconds modemAnswer{2000};  // per AT command
    std::chrono::milliseconds linkTimeout{5000};  // console frames, as the program uses
    std::chrono::milliseconds connect{5000};      // TCP connect of a network port
};

struct DoctorRequest {
    std::string port;  // as the user named it (COM name, path, tcp://, rfc2217://)
    std::string path;  // what it resolves to; empty when a COM name is bound to nothing
    bool modem = false;
    std::string initString;  // the modem's, commands separated by '|'
    // Serial devices the caller knows of beyond those found in /dev ("COM1 (/dev/ttyS0)"): the
    // bound ports of the port map, which include ports /dev does not name by pattern.
    std::vector<std::string> knownDevices;
    DoctorTimings timings;
};

struct DoctorReport {
    std::vector<CheckResult> checks;
    bool consoleAnswered = false;
    bool problem = false;
};

// Runs the checks, handing each to onCheck as it completes. `cancel` (may be null) is looked at
// between checks and during waits.
DoctorReport RunLinkDoctor(const DoctorRequest& request, const std::function<void(const CheckResult&)>& onCheck,
                           const std::atomic<bool>* cancel = nullptr);

// "ok       ...", "problem  ..." with the remedy on the next line, "skipped  ...".
std::string FormatCheck(const CheckResult& check);

// Processes that hold `path` open (pid and program name), found through /proc/*/fd; our own
// process is left out.
struct DeviceHolder {
    int pid = 0;
    std::string program;
};
std::vector<DeviceHolder> FindDeviceHolders(const std::string& path);
// What to do about them: the usual ones (ModemManager, brltty, another of our programs) by name.
std::string HolderRemedy(const std::vector<DeviceHolder>& holders);

// The serial devices that exist: /dev/ttyS*, ttyUSB*, ttyACM* and the /dev/serial/by-id names.
std::vector<std::string> ExistingSerialDevices();

// The single commands of an init string: "ATZ|ATE0V1X4&C1" -> "ATZ", "ATE0", "ATV1", "ATX4", "AT&C1".
std::vector<std::string> SplitModemCommands(const std::string& initString);

}  // namespace orvo
