// orvoconf ports: the COM names of the port map and the devices behind them.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "link/network_device.h"
#include "link/port_map.h"
#include "settings/port_map_store.h"
#include "settings/serial_port_discovery.h"

#include <algorithm>
#include <ostream>

namespace orvo::cli {

namespace {

// A device path as the user may bind it: absolute, and one line of printable text.
bool UsableDevicePath(const std::string& path)
{
    NetworkPort network;
    std::string ignored;
    // A network name is judged by its parser alone. The parsed port and the reason for a refusal
    // are dropped, since the caller needs only yes or no and prints a message of its own.
    if (IsNetworkPortName(path)) return ParseNetworkPort(path, network, ignored);
    // The length test rules out a lone "/" and also keeps front() from being called on an empty
    // string.
    if (path.size() < 2 || path.front() != '/') return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, fall
    // below 0x20 and make every path with UTF-8 letters unusable. Tabs and line breaks are refused
    // because the listing separates its fields and entries with them.
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

const OptionTable& PortsOptions()
{
    static const OptionTable table = {
        {"--names", "", "print only the COM names, one per line (for shell completion)"},
        {"--add", "DEVICE",
         "bind the next free COM name to DEVICE, an absolute device path (for\n"
         "example a pseudo-terminal, which is never found by itself) or a serial\n"
         "device server's port, tcp://HOST:PORT or rfc2217://HOST:PORT, and print it"},
    };
    return table;
}

// Listing and adding take different ways. A listing first runs the discovery and installs the port
// map, so devices found now are included; --add opens the settings store directly and searches for
// nothing.
class PortsCommand : public Command {
public:
    std::string Name() const override { return "ports"; }
    std::string Summary() const override { return "list the serial ports (COM names) and their devices"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf ports\n"
               "       orvoconf ports --names\n"
               "       orvoconf ports --add DEVICE\n"
               "Lists the COM names of the port map, one \"COMn<TAB>device<TAB>details\" per line;\n"
               "the details tell adapters apart: description (VID:PID, serial number) and the\n"
               "device it is now, \"absent\" for a bound device that is not there. Serial\n"
               "devices found on this machine get the lowest free COM number once and keep it.\n\n" +
               OptionsHelp(PortsOptions());
    }

    OptionTable Options() const override { return PortsOptions(); }
    std::string FileKinds() const override { return ""; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, PortsOptions(), parsed); usage != 0) return usage;
        if (!parsed.positional.empty())
            return UsageError(io, Name(), "unexpected argument '" + parsed.positional[0] + "'");
        const bool namesOnly = parsed.Has("--names");
        // Handled before the discovery, so a refused combination or a bad DEVICE ends without a
        // search for devices.
        if (const auto device = parsed.Value("--add")) {
            if (namesOnly) return UsageError(io, Name(), "give --names or --add, not both");
            return Add(*device, io);
        }
        auto store = InstallPortMap(DiscoverSerialDevices());
        std::vector<PortBinding> bindings;
        // Loaded to tell an unreadable map from an empty one; the names printed below come from
        // the enumeration, not from these bindings.
        if (!store->Load(bindings)) {
            io.err << "orvoconf ports: the port map cannot be read\n";
            return kExitFailure;
        }
        // The names alone need no details, so the devices are not described for --names, which
        // shell completion calls.
        const std::vector<SerialPortDetails> found = namesOnly ? std::vector<SerialPortDetails>{}
                                                               : DescribeSerialDevices();
        // The callback returns the state of the output stream, so a failed write reaches the
        // enumeration as false. A nonzero result is then reported as a list that could not be
        // written.
        int result = EnumerateSerialPorts(*store, [&](const std::string& name) {
            if (namesOnly) {
                io.out << name << '\n';
            } else {
                // Resolved through the same store that is being enumerated, so name and device
                // come from one map.
                const std::string device = ResolvePortName(name, store.get());
                io.out << name << '\t' << device << '\t' << PortDetailsText(device, found) << '\n';
            }
            return static_cast<bool>(io.out);
        });
        if (result != 0) {
            io.err << "orvoconf ports: the port list cannot be written\n";
            return kExitFailure;
        }
        return kExitOk;
    }

private:
    // Being static, this has no object to ask for Name(), hence the command's name written out in
    // its messages.
    static int Add(const std::string& device, CliIo& io)
    {
        if (!UsableDevicePath(device)) {
            return UsageError(io, "ports",
                              "DEVICE must be an absolute device path, tcp://HOST:PORT or rfc2217://HOST:PORT");
        }
        PortMapSettingsStore store;
        // AddPort answers with the COM name now bound to the device, and an empty name means
        // failure. Success prints one line such as "COM5", a tab and "/dev/pts/3", without the
        // details column of the listing.
        const std::string name = AddPort(store, device);
        if (name.empty()) {
            io.err << "orvoconf ports: the port map cannot be written\n";
            return kExitFailure;
        }
        io.out << name << '\t' << device << '\n';
        return kExitOk;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(PortsCommand);

}  // namespace orvo::cli
