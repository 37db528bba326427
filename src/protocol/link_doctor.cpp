/*
 * Diagnoses the link to a console step by step and words each finding with a remedy. RunLinkDoctor
 * builds a Doctor, whose Run takes the network or the local device path, then the modem or the
 * console itself. The check methods return whether later steps are worth trying, and their
 * findings go through Add into one report and to the caller's callback as they arise. Each stage
 * opens the port for itself and closes it before the next, so the order matters: permission and
 * other holders are settled before line settings are touched. The free functions below find
 * holders, devices and modem commands for these checks.
 */
#include "protocol/link_doctor.h"

#include "link/connection.h"
#include "link/modem_answer_loop.h"
#include "link/network_device.h"
#include "link/port_access.h"
#include "link/serial_device.h"
#include "link/uucp_lock.h"
#include "model/console_config.h"
#include "model/value_domains.h"
#include "protocol/console_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <netdb.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace orvo {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A null flag means the caller offers no way to cancel.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

// The field has a fixed width and may fill it without a terminating zero, so strnlen bounds the
// read; padding blanks are then dropped from the end.
std::string Trimmed(const char* text, std::size_t width)
{
    std::string s(text, strnlen(text, width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Uses the effective user, since that is the identity open() is judged by. Without a password
// entry the literal text $USER goes into the message.
std::string UserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return "$USER";
}

// Reads the short command name the kernel keeps for a process, which ends in a newline. A process
// that has exited meanwhile, or a file that cannot be read, yields "?".
std::string Program(int pid)
{
    std::string name;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, f) != nullptr) name = buffer;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name.empty() ? "?" : name;
}

}  // namespace

// Names are compared in lower case, so "ModemManager" matches "modemmanager". The specific
// programs come first because a general "close it" does not help with a service that the system
// starts again; the last branch covers everything else by name and pid.
std::string HolderRemedy(const std::vector<DeviceHolder>& holders)
{
    std::string remedy;
    for (const auto& h : holders) {
        std::string lower = h.program;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string line;
        if (lower.find("modemmanager") != std::string::npos) {
            line =
                "ModemManager probes serial ports: tell it to leave this one alone with a udev rule, e.g. "
                "/etc/udev/rules.d/99-orvo.rules with ATTRS{idVendor}==\"VVVV\", ATTRS{idProduct}==\"PPPP\", "
                "ENV{ID_MM_DEVICE_IGNORE}=\"1\", then sudo udevadm control --reload and replug the adapter";
        } else if (lower.find("brltty") != std::string::npos) {
            line =
                "brltty (the Braille display service) claims USB serial adapters: if no Braille display is "
                "used, sudo systemctl disable --now brltty (or remove the brltty package)";
        } else if (lower.find("orvo") != std::string::npos) {
            line = "another Orvo Configure program is using the port: finish or close it first";
        } else {
            line = "close " + h.program + " (pid " + std::to_string(h.pid) + ") or have it let go of the port";
        }
        // Skips advice that is already in the text: two holders with "orvo" in their names give
        // one sentence, while two unknown programs give two, since their pids differ.
        if (remedy.find(line) == std::string::npos) remedy += (remedy.empty() ? "" : "; ") + line;
    }
    return remedy;
}

namespace {

// The outcome of one command. answered without ok means the modem refused or never finished its
// answer; neither set means silence. info collects the lines that came before the final result
// code, without the echo.
struct ModemLines {
    bool answered = false;
    bool ok = false;
    bool numeric = false;
    std::vector<std::string> info;
};

// One AT command: lines until OK/ERROR (verbal or numeric) or the time-out.
ModemLines AtCommand(SerialDevice& device, const std::string& command, std::chrono::milliseconds wait,
                     const std::atomic<bool>* cancel)
{
    ModemLines result;
    // Drops what is left of an earlier answer, so that a late OK is not taken as the reply to this
    // command.
    device.Purge(kPurgeRxAbort | kPurgeRxClear);
    const std::string line = command + "\r";
    if (device.Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 1000).status !=
        IoStatus::kOk)
        return result;
    // One deadline covers the whole answer; a modem that keeps sending lines does not extend it.
    const auto end = Clock::now() + wait;
    std::string current;
    while (!Cancelled(cancel)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        std::uint8_t byte = 0;
        // Waits at most 100 ms per read, so a cancel is noticed soon even when the modem is
        // silent. With 40 ms left before the deadline, the read waits only 40 ms.
        IoResult r = device.Read(&byte, 1, {static_cast<int>(std::min<long long>(left, 100)), -1, true});
        if (r.status == IoStatus::kTimedOut) continue;
        if (r.status != IoStatus::kOk) break;
        if (byte != '\r' && byte != '\n') {
            // The cap keeps noise without line ends from growing the string; characters past 200
            // are dropped, and the line still ends at the next CR or LF.
            if (current.size() < 200) current += static_cast<char>(byte);
            continue;
        }
        // Modems end lines with CR LF, so the second of the two characters finds an empty line
        // here.
        if (current.empty()) continue;
        const std::string text = current;
        current.clear();
        if (text == command) continue;  // the modem's echo
        result.answered = true;
        if (text == "OK" || text == "0") {
            result.ok = true;
            result.numeric = text == "0";
            return result;
        }
        if (text == "ERROR" || text == "4") {
            result.numeric = text == "4";
            return result;
        }
        result.info.push_back(text);
    }
    // Reached on time-out, cancel or a read error. ok stays false, while answered and info keep
    // what had arrived by then.
    return result;
}

CheckResult Check(const char* name, CheckStatus status, std::string detail, std::string remedy = {})
{
    return {name, status, std::move(detail), std::move(remedy)};
}

// One object serves one run, since the report and the first failure accumulate in it. The request,
// the callback and the cancel flag are held by reference or pointer and must outlive the run.
class Doctor {
public:
    Doctor(const DoctorRequest& request, const std::function<void(const CheckResult&)>& onCheck,
           const std::atomic<bool>* cancel)
        : m_request(request), m_onCheck(onCheck), m_cancel(cancel)
    {
    }

    // The console gets an entry whichever way the run goes. Behind a modem it is skipped, because
    // reaching it takes a dialled call; otherwise it is tried only when the earlier stage returned
    // true.
    DoctorReport Run()
    {
        const bool network = IsNetworkPortName(m_request.path);
        bool go = network ? NetworkChecks() : DeviceChecks();
        if (go && m_request.modem) go = ModemChecks();
        if (m_request.modem) {
            Add(Check(
                "console", CheckStatus::kSkipped,
                "the console behind a modem is reached by dialling: orvoconf identify with the modem options"));
        } else if (go) {
            ConsoleCheck();
        } else {
            Add(Check("console", CheckStatus::kSkipped, "not tried: the " + m_failed + " check found a problem"));
        }
        return m_report;
    }

private:
    // Records a finding and reports it at once, so a caller can show progress during slow checks.
    // Only the first problem's name is kept, because that is the one that explains why the console
    // was not tried.
    void Add(CheckResult check)
    {
        if (check.status == CheckStatus::kProblem) {
            m_report.problem = true;
            if (m_failed.empty()) m_failed = check.name;
        }
        m_report.checks.push_back(check);
        if (m_onCheck) m_onCheck(m_report.checks.back());
    }

    // Called between steps. Callers pass the stop on by returning false, which ends the remaining
    // stages, so the cancelled entry is added once.
    bool Stop()
    {
        if (!Cancelled(m_cancel)) return false;
        Add(Check("cancelled", CheckStatus::kSkipped, "the remaining checks were cancelled"));
        return true;
    }

    // Goes from the plainest cause to the most specific: no device bound, no such device, no
    // permission, another program holding it, then the line itself. Each failure returns at once,
    // because the later checks would only report its consequences.
    bool DeviceChecks()
    {
        const std::string& path = m_request.path;
        if (path.empty()) {
            Add(Check("device", CheckStatus::kProblem, m_request.port + " is bound to no device",
                      "bind it in Program Settings or with orvoconf ports; serial devices here: " + DeviceList()));
            return false;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            Add(Check("device", CheckStatus::kProblem, path + " does not exist",
                      "plug the adapter in or choose another port; serial devices here: " + DeviceList()));
            return false;
        }
        Add(Check("device", CheckStatus::kOk, path + " exists"));
        if (Stop()) return false;

        // This open only tests permission. O_NONBLOCK keeps it from waiting for a carrier signal,
        // and O_NOCTTY keeps the port from becoming the controlling terminal of this process.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            AccessAdvice advice = DeniedAccessAdvice(path);
            Add(Check("permission", CheckStatus::kProblem, std::move(advice.detail), std::move(advice.remedy)));
            return false;
        }
        // Other errors get the system's own text, for example EBUSY when another program has put
        // the port in exclusive mode.
        if (fd < 0) {
            Add(Check("permission", CheckStatus::kProblem, path + " cannot be opened: " + std::strerror(errno)));
            return false;
        }
        Add(Check("permission", CheckStatus::kOk, UserName() + " may open " + path));
        // Tries the lock without waiting and gives it back at once. The result is only remembered
        // here, because the holder search that follows can name the program, which makes a better
        // message than the bare fact of a lock.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!locked) ::flock(fd, LOCK_UN);
        ::close(fd);
        if (Stop()) return false;

        const std::vector<DeviceHolder> holders = FindDeviceHolders(path);
        if (!holders.empty()) {
            std::string who;
            for (const auto& h : holders)
                who += (who.empty() ? "" : ", ") + h.program + " (pid " + std::to_string(h.pid) + ")";
            Add(Check("holders", CheckStatus::kProblem, path + " is held by " + who, HolderRemedy(holders)));
            return false;
        }
        // The lock was taken, yet no holder turned up. That happens when the holder belongs to
        // another user, whose open files /proc does not show to this one; hence the advice to use
        // sudo.
        if (locked) {
            Add(Check("holders", CheckStatus::kProblem, path + " is locked by a program this user cannot see",
                      "close the other program; sudo fuser -v " + path + " names it"));
            return false;
        }
        // Some serial programs announce themselves by a lock file instead of a lock on the device,
        // so this looks for a file that neither earlier test would notice.
        const UucpLockHolder lockFile = FindUucpLock(path);
        if (lockFile.live) {
            Add(Check("holders", CheckStatus::kProblem,
                      path + " is locked by " + lockFile.program + " (pid " + std::to_string(lockFile.pid) +
                          "): " + lockFile.file,
                      HolderRemedy({{lockFile.pid, lockFile.program}})));
            return false;
        }
        // A pid in a lock file that is not live means the file was left behind. That does not
        // block the port, but it is mentioned; running tells a process that still exists from one
        // that has ended.
        if (lockFile.pid != 0) {
            Add(Check("holders", CheckStatus::kOk,
                      "nobody else holds " + path + " (the lock file " + lockFile.file + " is stale: pid " +
                          std::to_string(lockFile.pid) +
                          (lockFile.running ? " has let the port go)" : " is gone)")));
        } else {
            Add(Check("holders", CheckStatus::kOk, "nobody else holds " + path));
        }
        if (Stop()) return false;
        return LineCheck();
    }

    // Opens the port with the console's settings and listens for a while without sending. Only a
    // port that cannot be opened or set returns false; line errors are reported as a problem but
    // still let the console check run.
    bool LineCheck()
    {
        auto device = MakePortDevice();
        int error = device->Open(m_request.path);
        // Settings are applied only after a successful open, so error holds the first failure for
        // the message.
        if (error == 0) error = device->ApplySettings({9600, 0, 8, 0});
        if (error != 0) {
            Add(Check("line", CheckStatus::kProblem,
                      m_request.path + " does not take 9600 8N1: " + std::strerror(error),
                      "is it a serial port? pick the adapter's device"));
            return false;
        }
        // Drivers count errors cumulatively, so old ones would show up in a single reading.
        // Comparing two readings around the listening time leaves only what happened meanwhile.
        LineCounters before;
        const int counted = device->ReadLineCounters(before);
        std::this_thread::sleep_for(m_request.timings.listen);
        device->Purge(kPurgeRxAbort | kPurgeRxClear);
        LineCounters after;
        // When the first reading failed, the second is not attempted. A driver without counters is
        // no fault of the line, so the check still passes and says that nothing was counted.
        if (counted != 0 || device->ReadLineCounters(after) != 0) {
            Add(Check("line", CheckStatus::kOk,
                      "opens at 9600 8N1, no flow control (the driver counts no line errors)"));
        } else if (after == before) {
            Add(Check("line", CheckStatus::kOk,
                      "opens at 9600 8N1, no flow control; no line errors while listening"));
        } else {
            // Unsigned subtraction stays right when a 32-bit counter wraps: from 12 to 15 gives 3,
            // and from 4294967295 to 1 gives 2.
            const auto d = [](std::uint32_t a, std::uint32_t b) { return std::to_string(b - a); };
            Add(Check("line", CheckStatus::kProblem,
                      "line errors while listening: framing " + d(before.frame, after.frame) + ", parity " +
                          d(before.parity, after.parity) + ", overrun " + d(before.overrun, after.overrun) +
                          ", break " + d(before.brk, after.brk),
                      "check the cable and its length, and that the other end runs at 9600 8N1"));
            device->Close();
            return true;  // the console may still answer
        }
        device->Close();
        return true;
    }

    // Looks the name up before connecting, so that a mistyped host is told apart from a server
    // that is off or unreachable. A problem with the port settings does not stop the run.
    bool NetworkChecks()
    {
        NetworkPort port;
        std::string error;
        if (!ParseNetworkPort(m_request.path, port, error)) {
            Add(Check("address", CheckStatus::kProblem, error,
                      "write it as tcp://HOST:PORT or rfc2217://HOST:PORT"));
            return false;
        }
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // getaddrinfo returns its own error codes, which need gai_strerror rather than strerror.
        // Only the success of the lookup matters here, so the list is freed unused.
        if (int rc = ::getaddrinfo(port.host.c_str(), port.service.c_str(), &hints, &found); rc != 0) {
            Add(Check("address", CheckStatus::kProblem,
                      "the name " + port.host + " was not found: " + ::gai_strerror(rc),
                      "check the device server's name, or give its IP address"));
            return false;
        }
        ::freeaddrinfo(found);
        Add(Check("address", CheckStatus::kOk, port.host + " resolves"));
        if (Stop()) return false;
        NetworkTimings timings;
        timings.connectMs = static_cast<int>(m_request.timings.connect.count());
        auto device = MakeNetworkDevice(timings);
        if (device->Open(m_request.path) != 0) {
            Add(Check("connect", CheckStatus::kProblem, device->OpenDetail(),
                      "is the device server on and reachable, and is the port number its serial port's?"));
            return false;
        }
        Add(Check("connect", CheckStatus::kOk, "connected to " + port.host + ":" + port.service));
        device->ApplySettings({9600, 0, 8, 0});
        // Only a Telnet port can report back which settings the server took; over raw TCP there is
        // nothing to compare, so the check is skipped with a hint.
        if (port.telnet) {
            const ComPortAnswers a = device->Answers();
            if (a.answered == 0) {
                Add(Check("port settings", CheckStatus::kProblem, "the server did not answer the line settings",
                          "is it really a Telnet COM-port (RFC 2217) server? for a raw TCP port write tcp://"));
            } else if (a.baudRate != 9600 || a.dataSize != 8 || a.parity != 1 || a.stopSize != 1) {
                // RFC 2217 numbers parity and stop bits from 1: parity 1 is none and stop size 1
                // is one stop bit. That is why the test compares with 1 while the settings passed
                // to ApplySettings hold 0.
                Add(Check("port settings", CheckStatus::kProblem,
                          "the server set " + std::to_string(a.baudRate) + " baud, " + std::to_string(a.dataSize) +
                              " data bits",
                          "set the server's port to 9600 8N1 without flow control"));
            } else {
                Add(Check("port settings", CheckStatus::kOk, "the server set 9600 8N1, no flow control"));
            }
        } else {
            Add(Check("port settings", CheckStatus::kSkipped,
                      "a raw TCP port carries no line settings: set 9600 8N1 on the server"));
        }
        device->Close();
        // True even when the settings looked wrong: the exchange with the console gives the final
        // answer.
        return true;
    }

    // Needs the port to itself, and talks to the modem without dialling. It first makes sure that
    // plain AT works, since a refusal of a later command means something only then.
    bool ModemChecks()
    {
        auto device = MakePortDevice();
        if (device->Open(m_request.path) != 0 || device->ApplySettings({9600, 0, 8, 0}) != 0) {
            Add(Check("modem", CheckStatus::kProblem, "the modem's port cannot be opened"));
            return false;
        }
        const auto wait = m_request.timings.modemAnswer;
        ModemLines at = AtCommand(*device, "AT", wait, m_cancel);
        if (!at.ok) {
            Add(Check("modem", CheckStatus::kProblem, at.answered ? "the modem refused AT" : "no answer to AT",
                      "is the modem on, connected to this port and set to 9600 baud or auto-baud?"));
            return false;
        }
        Add(Check("modem", CheckStatus::kOk,
                  std::string("answers AT (") + (at.numeric ? "numeric" : "verbal") + " result codes)"));
        std::string identity;
        // Takes the first information line of each command, so answers "56000" and "Model X"
        // become "56000; Model X". A modem that refuses both is not at fault, and the entry is
        // then skipped rather than a problem.
        for (const char* command : {"ATI", "ATI3"}) {
            ModemLines id = AtCommand(*device, command, wait, m_cancel);
            if (id.ok && !id.info.empty()) identity += (identity.empty() ? "" : "; ") + id.info.front();
        }
        Add(Check("identity", identity.empty() ? CheckStatus::kSkipped : CheckStatus::kOk,
                  identity.empty() ? "the modem does not say who it is" : identity));
        if (Stop()) return false;
        // Sent one at a time because a modem answers a whole command line with a single result
        // code, which would not tell which command it refused.
        for (const std::string& command : SplitModemCommands(m_request.initString)) {
            ModemLines r = AtCommand(*device, command, wait, m_cancel);
            if (!r.ok) {
                // The prefix is cut off for the remedy, since the init string may hold the command
                // in the middle of a line: "AT&K3" is shown as "&K3".
                Add(Check("init", CheckStatus::kProblem,
                          "the modem " + std::string(r.answered ? "refused " : "did not answer ") + command,
                          "take " + command.substr(2) +
                              " out of the modem's init string (Program Settings / "
                              "the Modems settings) or use the command the modem's manual gives"));
                // ATZ resets the modem, so the commands accepted before the refusal do not stay in
                // force. Its answer does not change the result.
                AtCommand(*device, "ATZ", wait, m_cancel);
                return false;
            }
        }
        Add(Check("init", CheckStatus::kOk, "the init string is accepted command by command"));
        AtCommand(*device, "ATZ", wait, m_cancel);
        return true;
    }

    // Makes a real connection and reads three items. Silence on the first read points to cable,
    // power or mode; a failure after one good answer points to an unreliable line, so the two get
    // different remedies.
    void ConsoleCheck()
    {
        ConnectionError result = ConnectionError::kNoError;
        DirectConnection connection(m_request.path.c_str(), &result);
        const auto timeout = static_cast<std::uint32_t>(m_request.timings.linkTimeout.count());
        // Each step runs only while result is still free of errors, so the text below describes
        // the first step that failed.
        if (result == ConnectionError::kNoError) result = ApplyConsoleLinkSettings(connection, timeout);
        if (result == ConnectionError::kNoError) result = connection.Open();
        if (result != ConnectionError::kNoError) {
            const char* text = ConnectionErrorText(result);
            Add(Check("console", CheckStatus::kProblem, text != nullptr ? text : "Unable to open connection.",
                      connection.OpenFailureText()));
            return;
        }
        ConsoleConfig config;
        ConsoleCommands commands(config);
        // Times the firmware read alone, so the figure reported is for one exchange and not for
        // the session.
        const auto start = Clock::now();
        CommandResult answer = commands.ReadFirmwareVersion(connection);
        const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (!answer.Ok()) {
            Add(Check("console", CheckStatus::kProblem, "the console does not answer",
                      "check the cable (a null-modem cable where the console needs one), that the console is "
                      "powered and in remote mode, and that it runs at 9600 baud"));
            connection.Close();
            return;
        }
        answer = commands.ReadSerialNumber(connection);
        // The setup is read only if the serial number arrived. Either way the session is ended and
        // the connection closed before the result is judged, so a failure does not leave the
        // session open.
        if (answer.Ok()) answer = commands.ReadConsoleSetup(connection);
        (void)commands.EndSession(connection);
        connection.Close();
        if (!answer.Ok()) {
            Add(Check("console", CheckStatus::kProblem, "the console answered once, then stopped",
                      "line noise or a loose cable: try a shorter cable or another adapter"));
            return;
        }
        // A pump maker value without an entry in the table gives null, which is shown as "?".
        const char* maker = DomainText(PumpMakerTable(), config.pumpMaker);
        Add(Check("console", CheckStatus::kOk,
                  "firmware " + Trimmed(config.firmwareVersion.data(), config.firmwareVersion.size()) +
                      ", serial number " + Trimmed(config.serialNumber.data(), config.serialNumber.size()) +
                      ", pump maker " + (maker != nullptr ? maker : "?") + "; one exchange took " +
                      std::to_string(roundTrip.count()) + " ms"));
        // Set only after all three reads succeeded; a console that answered once and then stopped
        // does not count.
        m_report.consoleAnswered = true;
    }

    // Joins the caller's devices with those found on this machine, for use in remedies.
    std::string DeviceList() const
    {
        std::vector<std::string> devices = m_request.knownDevices;
        for (const std::string& found : ExistingSerialDevices()) {
            // A known entry may be the bare path or a label such as "COM3 (/dev/ttyUSB1)".
            // Searching with both parentheses keeps /dev/ttyUSB1 from matching an entry for
            // /dev/ttyUSB10.
            const bool known = std::any_of(devices.begin(), devices.end(), [&found](const std::string& d) {
                return d == found || d.find("(" + found + ")") != std::string::npos;
            });
            if (!known) devices.push_back(found);
        }
        if (devices.empty()) return "none";
        std::string list;
        for (const auto& d : devices) list += (list.empty() ? "" : ", ") + d;
        return list;
    }

    const DoctorRequest& m_request;
    const std::function<void(const CheckResult&)>& m_onCheck;
    const std::atomic<bool>* m_cancel;
    DoctorReport m_report;
    std::string m_failed;  // the name of the first check that found a problem
};

}  // namespace

// Runs on the calling thread and returns when the checks are done; onCheck is called on that same
// thread and may be empty.
DoctorReport RunLinkDoctor(const DoctorRequest& request, const std::function<void(const CheckResult&)>& onCheck,
                           const std::atomic<bool>* cancel)
{
    return Doctor(request, onCheck, cancel).Run();
}

// The status word is padded to eight characters and followed by a blank, so names line up and the
// remedy, indented by nine, starts below the name. The remedy is printed for problems only.
std::string FormatCheck(const CheckResult& c)
{
    const char* word = c.status == CheckStatus::kOk        ? "ok      "
                       : c.status == CheckStatus::kProblem ? "problem "
                                                           : "skipped ";
    std::string line = std::string(word) + " " + c.name + ": " + c.detail;
    if (c.status == CheckStatus::kProblem && !c.remedy.empty()) line += "\n         remedy: " + c.remedy;
    return line;
}

// Searches the open files of each process that this user may inspect. An empty result therefore
// means that no holder was seen, and it is also what a missing path or an unreadable /proc gives.
std::vector<DeviceHolder> FindDeviceHolders(const std::string& path)
{
    std::vector<DeviceHolder> holders;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return holders;
    // A character device is compared by device number, so a holder that opened it through another
    // name, such as a by-id link, is still found. Other files are compared by file system and
    // inode.
    const bool device = S_ISCHR(target.st_mode);
    const unsigned major = device ? ::major(target.st_rdev) : 0;
    // Linux gives the slave ends of pseudo-terminals the major numbers 136 to 143.
    const bool pty = major >= 136 && major <= 143;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return holders;
    const int self = static_cast<int>(::getpid());
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Keeps only names that are numbers throughout: "1234" passes, "self" and "12ab" do not.
        // This process is left out as well.
        if (end == entry->d_name || *end != '\0' || pid == self) continue;
        const std::string fdDir = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) continue;  // another user's process: not ours to see
        bool holds = false;
        bool farEnd = false;
        while (dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            if (pty) {
                char link[64] = {};
                const ssize_t n = ::readlink((fdDir + "/" + fd->d_name).c_str(), link, sizeof link - 1);
                if (n > 0 && (std::strcmp(link, "/dev/ptmx") == 0 || std::strcmp(link, "/dev/pts/ptmx") == 0))
                    farEnd = true;
            }
            struct stat st {};
            // stat follows the link to the opened file itself. A descriptor closed since the
            // directory was read fails here and is passed over.
            if (::stat((fdDir + "/" + fd->d_name).c_str(), &st) != 0) continue;
            if (device ? (S_ISCHR(st.st_mode) && st.st_rdev == target.st_rdev)
                       : (st.st_dev == target.st_dev && st.st_ino == target.st_ino)) {
                holds = true;
            }
        }
        ::closedir(fds);
        // Whoever holds a pseudo-terminal's master is the line's other end, not a competitor.
        if (holds && !farEnd) holders.push_back({static_cast<int>(pid), Program(static_cast<int>(pid))});
    }
    ::closedir(proc);
    // The directory order of /proc is not guaranteed; sorting by pid keeps the messages stable
    // between runs.
    std::sort(holders.begin(), holders.end(),
              [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    return holders;
}

// Lists USB serial adapters by kernel name, then by their by-id names, each group sorted. An
// adapter can therefore appear under both. The error code overload turns a missing directory into
// an empty loop; /dev/serial/by-id is normally absent while no adapter is plugged in.
std::vector<std::string> ExistingSerialDevices()
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> byId;
    for (const auto& entry : fs::directory_iterator("/dev/serial/by-id", ec))
        byId.push_back(entry.path().string());
    std::sort(byId.begin(), byId.end());
    found.insert(found.end(), byId.begin(), byId.end());
    return found;
}

// Splits an init string, whose lines are separated by bars, into single commands: "AT&F|ATE0V1"
// gives AT&F, ATE0 and ATV1. Lines that do not start with AT or at are left out, and each result
// gets an upper-case AT.
std::vector<std::string> SplitModemCommands(const std::string& initString)
{
    std::vector<std::string> commands;
    std::size_t start = 0;
    // start may equal the size, as after a trailing bar; substr then gives an empty line, which is
    // skipped. One past the size marks the end.
    while (start <= initString.size()) {
        const std::size_t bar = initString.find('|', start);
        std::string line = initString.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar == std::string::npos ? initString.size() + 1 : bar + 1;
        if (line.size() < 2 || (line.compare(0, 2, "AT") != 0 && line.compare(0, 2, "at") != 0)) continue;
        const std::string body = line.substr(2);
        if (body.empty()) {
            commands.push_back("AT");
            continue;
        }
        // One command: an optional & or \, a letter, then its digits (S registers: Sn=v or Sn?).
        std::size_t i = 0;
        // Each pass consumes at least one character, so the loop ends whatever the text holds.
        while (i < body.size()) {
            const std::size_t begin = i;
            if (body[i] == '&' || body[i] == '\\' || body[i] == '%') ++i;
            if (i < body.size()) ++i;
            // For an S register, = and ? belong to the command, so "S0=0S7=45" splits into ATS0=0
            // and ATS7=45. The test looks at the first character, so "&S1" does not count as a
            // register.
            const bool sRegister = (body[begin] == 'S' || body[begin] == 's');
            while (i < body.size() && (std::isdigit(static_cast<unsigned char>(body[i])) ||
                                       (sRegister && (body[i] == '=' || body[i] == '?')))) {
                ++i;
            }
            commands.push_back("AT" + body.substr(begin, i - begin));
        }
    }
    return commands;
}

}  // namespace orvo
