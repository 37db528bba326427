// orvoconf doctor: why the console does not answer, one check per line with its remedy.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "link/modem_list.h"
#include "link/network_device.h"
#include "link/port_map.h"
#include "protocol/link_doctor.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"

#include <charconv>
#include <ostream>

namespace orvo::cli {
namespace {

// Takes a whole number from 0 to 600000, which is ten minutes. "500ms" is refused because
// characters are left over. On failure value keeps what it had, so the default set in the request
// survives.
bool TakeMs(const std::string& text, std::chrono::milliseconds& value)
{
    int ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (ec != std::errc() || end != text.data() + text.size() || ms < 0 || ms > 600000) return false;
    value = std::chrono::milliseconds(ms);
    return true;
}

const OptionTable& DoctorOptions()
{
    static const OptionTable table = {
        {"--port", "NAME", "the port to check, as PORT"},
        {"--modem", "", "the port has a Hayes modem on it: check the modem, not the console"},
        {"--init", "STRING",
         "the modem's init string, commands separated by | (default " + std::string(kDefaultModemInit) + ")"},
        {"--listen-ms", "N", "how long to watch the line for errors (default 1000)"},
        {"--timeout-ms", "N", "how long to wait for each answer (default 5000)"},
    };
    return table;
}

class DoctorCommand : public Command {
public:
    std::string Name() const override { return "doctor"; }
    std::string Summary() const override { return "find out why the console does not answer"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf doctor [PORT | --port NAME] [--modem] [--init STRING] [--listen-ms N] "
               "[--timeout-ms N]\n"
               "Checks the link in order and prints one line per check (ok, problem with its remedy,\n"
               "skipped): the device exists, this user may open it, nobody else holds it, it opens at\n"
               "9600 8N1 without line errors, for --modem the modem's answers and its init string, and\n"
               "the console's identification. PORT is a COM name, a device path, tcp://HOST:PORT or\n"
               "rfc2217://HOST:PORT; without it the configured serial port.\n\n" +
               OptionsHelp(DoctorOptions());
    }
    const ExitTable& ExitStatuses() const override
    {
        static const ExitTable table = {
            {kExitOk, "the console answered (with --modem: no problem found)"},
            {kExitFailure, "a problem was found"},
            {kExitUsage, "usage error"},
        };
        return table;
    }

    OptionTable Options() const override { return DoctorOptions(); }
    std::string FileKinds() const override { return ""; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, DoctorOptions(), parsed); usage != 0) return usage;
        DoctorRequest request;
        request.initString = parsed.Value("--init").value_or(kDefaultModemInit);
        request.modem = parsed.Has("--modem");
        if (const auto listen = parsed.Value("--listen-ms"); listen && !TakeMs(*listen, request.timings.listen)) {
            return UsageError(io, Name(), "--listen-ms needs a number of milliseconds");
        }
        if (const auto timeout = parsed.Value("--timeout-ms")) {
            if (!TakeMs(*timeout, request.timings.linkTimeout)) {
                return UsageError(io, Name(), "--timeout-ms needs a number of milliseconds");
            }
            request.timings.modemAnswer = request.timings.linkTimeout;
            request.timings.connect = request.timings.linkTimeout;
        }
        std::vector<std::string> ports = parsed.positional;
        if (const auto port = parsed.Value("--port")) {
            if (port->empty()) return UsageError(io, Name(), "--port needs a value");
            ports.push_back(*port);
        }
        if (ports.size() > 1) return UsageError(io, Name(), "give one port");
        if (ports.empty()) {
            auto settings = SettingsScope().Open();
            request.port = LoadProgramSettings(*settings).serialPort;
        } else {
            request.port = ports[0];
        }
        if (IsNetworkPortName(request.port)) {
            NetworkPort network;
            std::string error;
            if (!ParseNetworkPort(request.port, network, error)) return UsageError(io, Name(), error);
        }
        request.path = request.port;
        if (!request.port.empty() && request.port[0] != '/' && !IsNetworkPortName(request.port)) {
            if (!CurrentPortMapStore()) InstallPortMap(DiscoverSerialDevices());
            request.path = ResolvePortName(request.port, CurrentPortMapStore().get());
        }
        io.out << "Checking " << request.port;
        if (request.path != request.port && !request.path.empty()) io.out << " (" << request.path << ")";
        io.out << '\n';
        const DoctorReport report = RunLinkDoctor(
            request, [&io](const CheckResult& check) { io.out << FormatCheck(check) << std::endl; });
        if (report.problem) return kExitFailure;
        return report.consoleAnswered || request.modem ? kExitOk : kExitFailure;
    }
};

ORVO_REGISTER_COMMAND(DoctorCommand);

}  // namespace
}  // namespace orvo::cli
