/*
 * Carries one console command from its arguments to a closed link. Options are parsed against a
 * process-wide registry that a modem front end may have extended; Connect then picks serial port
 * or modem, starts the trace and logs in. Commands run over the open connection with the session's
 * hooks and timings, and End signs off. Hooks must be fetched after Connect, because starting the
 * trace replaces them. Once a signal is noted, End finishes the process instead of returning.
 */
#include "cli/console_session.h"

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/terminal_progress.h"
#include "cli/trace_file.h"
#include "link/connection.h"
#include "link/modem_answer_loop.h"
#include "link/network_device.h"
#include "link/port_map.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/frame_trace.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <ostream>
#include <utility>

namespace orvo::cli {

namespace {

// Process-wide state shared by front ends that register and sessions that read. Each access takes
// the mutex and readers get copies, so no reference into it is used after the lock is gone.
struct Registry {
    std::mutex mutex;
    ModemConnector modem;
    OptionTable options;  // registered by the modem front end, in name order
    Timings timings;
};

Registry& Shared()
{
    // Built on first use, so a front end may register from a static initialiser whatever order the
    // source files are initialised in.
    static Registry registry;
    return registry;
}

// ParseConsoleArgs matches these two names literally. A name added here without a branch there
// would land in extra, which Connect reads as a request for the modem.
const OptionTable& LinkOptions()
{
    static const OptionTable table = {
        {"--port", "NAME",
         "the console's serial port: a COM name of the port map or a device\n"
         "path; without it, the system's own connection choice and the\n"
         "configured serial port (settings \"SerialPort\", default COM1)"},
        {"--trace", "FILE", "write every frame exchanged to FILE (password digits masked)"},
    };
    return table;
}

}  // namespace

OptionTable ConsoleOptionTable()
{
    std::lock_guard lock(Shared().mutex);
    return options::Joined({&LinkOptions(), &Shared().options});
}

std::string ConsoleOptionsUsage(const OptionTable& own)
{
    const OptionTable console = ConsoleOptionTable();
    return options::OptionsHelp(options::Joined({&console, &own}));
}

ModemConnector SetModemConnector(ModemConnector connector)
{
    std::lock_guard lock(Shared().mutex);
    return std::exchange(Shared().modem, std::move(connector));
}

// Keeps the table sorted by name and free of duplicates: with --a and --c present, --b goes in
// front of --c, and a second --b replaces the first.
void RegisterConsoleOption(const OptionSpec& entry)
{
    std::lock_guard lock(Shared().mutex);
    OptionTable& table = Shared().options;
    const auto same = std::find_if(table.begin(), table.end(),
                                   [&](const OptionSpec& s) { return s.name == entry.name; });
    if (same != table.end()) table.erase(same);
    // Searched only after the erase, which invalidates earlier iterators. With no greater name
    // this is end(), and the entry is appended.
    const auto after = std::find_if(table.begin(), table.end(),
                                    [&](const OptionSpec& s) { return s.name > entry.name; });
    table.insert(after, entry);
}

// The placeholder doubles as the kind of option: an empty one makes a plain flag, and
// ParseConsoleArgs demands a non-empty value for the others.
void RegisterConsoleOption(const std::string& name, bool takesValue, const std::string& help)
{
    RegisterConsoleOption(OptionSpec{name, takesValue ? "VALUE" : "", help});
}

void SetConsoleTimings(const Timings& timings)
{
    std::lock_guard lock(Shared().mutex);
    Shared().timings = timings;
}

Timings ConsoleTimings()
{
    std::lock_guard lock(Shared().mutex);
    return Shared().timings;
}

// Parses against the console's and the verb's options together, then picks out the console's share
// by walking only the console table. The verb's own options stay in parsed for RunWith.
int ParseConsoleArgs(CliIo& io, const std::string& command, const std::vector<std::string>& args,
                     ConsoleSessionOptions& options, ParsedArgs& parsed, const OptionTable& own)
{
    const OptionTable console = ConsoleOptionTable();
    options.command = command;
    if (int usage = ParseCommandLine(io, command, args, options::Joined({&console, &own}), parsed); usage != 0) {
        return usage;
    }
    for (const OptionSpec& entry : console) {
        const auto value = parsed.Value(entry.name);
        // Absent options are skipped first, so value is dereferenced below only for options that
        // were given.
        if (!parsed.Has(entry.name)) continue;
        // A console option with an empty value is as good as none.
        if (!entry.value.empty() && value->empty()) return UsageError(io, command, entry.name + " needs a value");
        if (entry.name == "--port") {
            options.port = value;
        } else if (entry.name == "--trace") {
            options.trace = value;
        } else {
            options.extra[entry.name] = *value;
        }
    }
    if (options.trace) {
        // Checked against the positional arguments before anything is opened, so a bad target is a
        // usage error and not a failure after connecting.
        if (const std::string problem = TraceTargetProblem(*options.trace, parsed.positional); !problem.empty()) {
            return UsageError(io, command, problem);
        }
    }
    return 0;
}

ConsoleSession::ConsoleSession(CliIo& io, ConsoleSessionOptions options)
    : m_io(io), m_options(std::move(options)), m_timings(ConsoleTimings())
{
}

// End may still send the sign-off and trace it, so the trace file is closed only afterwards. After
// a noted signal End does not return.
ConsoleSession::~ConsoleSession()
{
    m_progress.reset();
    End();
    if (m_traceFile != nullptr) {
        std::fclose(m_traceFile);
    }
}

void ConsoleSession::Trace(const std::string& line)
{
    if (m_traceFile == nullptr || m_traceFailed) return;
    // Cleared so that an error left by an earlier call is not reported; EIO stands in when the
    // failed write sets none.
    errno = 0;
    if (std::fputs(line.c_str(), m_traceFile) < 0 || std::fputc('\n', m_traceFile) == EOF ||
        std::fflush(m_traceFile) != 0) {
        // Said once; the work goes on without its trace.
        m_traceFailed = true;
        m_io.err << "orvoconf: cannot write the trace " << *m_options.trace << ": "
                 << std::strerror(errno != 0 ? errno : EIO) << '\n';
    }
}

int ConsoleSession::OpenTrace(const std::string& link)
{
    if (!m_options.trace || m_traceFile != nullptr) return 0;
    // Appended, never truncated, and only now that there is a link to trace.
    std::string problem;
    m_traceFile = OpenTraceFile(*m_options.trace, problem);
    if (m_traceFile == nullptr) {
        m_io.err << "orvoconf: cannot write the trace " << *m_options.trace << ": " << problem << '\n';
        return kExitFailure;
    }
    Trace(TraceHeaderLine(m_options.command.empty() ? "orvoconf" : "orvoconf " + m_options.command, link));
    m_tracer = std::make_unique<FrameTracer>([this](const TraceEvent& event) { Trace(FormatTraceLine(event)); });
    // The tracer's hooks replace the whole set, so the stop check that Connect installed is
    // carried over; otherwise a traced session would lose it.
    auto stopRequested = std::move(m_hooks.stopRequested);
    m_hooks = m_tracer->Hooks();
    m_hooks.stopRequested = std::move(stopRequested);
    return 0;
}

// Built afresh for log-in and for sign-off. The log callback holds a bare pointer to the tracer,
// so the options must not outlive the session.
SessionOptions ConsoleSession::sessionOptions() const
{
    SessionOptions options;
    options.timings = m_timings;
    options.hooks = m_hooks;
    options.cancel = &InterruptToken();
    if (m_tracer) {
        FrameTracer* tracer = m_tracer.get();
        options.log = [tracer](const std::string& line) { tracer->Note(line); };
    }
    return options;
}

// One progress object is made on first use and reused by later sequences. An empty function means
// that no progress is shown.
std::function<void(const SequenceProgress&)> ConsoleSession::progress()
{
    if (!m_io.errorTerminal || m_io.quiet) return {};
    if (!m_progress) m_progress = std::make_unique<TerminalProgress>(m_io.err, m_io.out);
    return m_progress->Callback();
}

SequenceOptions ConsoleSession::sequenceOptions()
{
    SequenceOptions options;
    options.timings = m_timings;
    options.hooks = m_hooks;
    options.progress = progress();
    return options;
}

// Sets m_connection only when every step has succeeded, so after a failure End finds nothing to
// sign off.
int ConsoleSession::OpenDirect(const std::string& port)
{
    m_linkName = port;
    // A COM name means the port map; a path stands for itself.
    if ((port.empty() || port[0] != '/') && !IsNetworkPortName(port)) {
        // A map already installed is kept; discovery runs only when there is none. COM3 is looked
        // up here and /dev/ttyS0 is not; an empty name also comes this way and is refused if it
        // resolves to nothing.
        if (!CurrentPortMapStore()) {
            InstallPortMap(DiscoverSerialDevices());
        }
        if (ResolvePortName(port, CurrentPortMapStore().get()).empty()) {
            m_io.err << "orvoconf: the port " << port
                     << " is not bound to a device; give a device path or bind it "
                        "(orvoconf ports)\n";
            return kExitFailure;
        }
    }
    constexpr ConnectionError kNoError = ConnectionError::kNoError;
    ConnectionError result = kNoError;
    auto connection = std::make_unique<DirectConnection>(port.c_str(), &result);
    const auto timeout = static_cast<std::uint32_t>(m_timings.linkTimeout.count());
    // The console link settings; the first refusal abandons the connection.
    if (result == kNoError) result = connection->SetBaudRate(9600);
    if (result == kNoError) result = ApplyConsoleLinkSettings(*connection, timeout);
    if (result == kNoError) result = connection->Open();
    if (result != kNoError) {
        const char* text = ConnectionErrorText(result);
        m_io.err << "orvoconf: " << port << ": " << (text != nullptr ? text : "Unable to open connection.")
                 << '\n';
        const std::string detail = connection->OpenFailureText();
        if (!detail.empty()) {
            m_io.err << "  " << detail << '\n';
        }
        return kExitFailure;
    }
    m_connection = std::move(connection);
    return 0;
}

// Keeps a pointer to doc, which must therefore outlive the session: End uses its record for the
// sign-off, even when called from the destructor.
int ConsoleSession::Connect(COrvoConfigureDoc& doc, bool systemFromFile)
{
    m_doc = &doc;
    // From here a Ctrl+C or SIGTERM stops the work between two exchanges; End() finishes it.
    InstallInterruptHandling();
    m_hooks.stopRequested = [] { return InterruptSignal() != 0; };

    int result = 0;
    if (m_options.port && !m_options.extra.empty()) {
        m_io.err << "orvoconf: give either --port or the modem options, not both\n";
        return kExitUsage;
    }
    if (m_options.port) {
        result = OpenDirect(*m_options.port);
    } else {
        // The modem front end's own options, or a system file that says "modem", mean the
        // modem; anything else the configured serial port.
        const bool modem = !m_options.extra.empty() || (systemFromFile && doc.m_bDirectConnection == 0);
        if (modem) {
            ModemConnector connector;
            {
                // Copied out so that the lock is not held while dialling. The mutex is not
                // recursive, so a connector that called ConsoleTimings under it would deadlock.
                std::lock_guard lock(Shared().mutex);
                connector = Shared().modem;
            }
            if (!connector) {
                m_io.err << "orvoconf: this system is reached over a modem, which this tool "
                            "cannot dial; give --port to use a serial port\n";
                return kExitFailure;
            }
            std::string error;
            m_connection = connector(ModemRequest{doc, m_options, m_io}, error);
            // A call broken off by a signal ends the process with the signal's status instead of
            // kExitFailure.
            if (!m_connection && InterruptSignal() != 0) {
                m_io.err << "orvoconf: " << error << '\n';
                ExitInterrupted(m_io.err);
            }
            if (!m_connection) {
                m_io.err << "orvoconf: " << (error.empty() ? "Unable to establish a connection." : error) << '\n';
                return kExitFailure;
            }
        } else {
            auto settings = SettingsScope().Open();
            result = OpenDirect(LoadProgramSettings(*settings).serialPort);
        }
    }
    if (result != 0) {
        if (InterruptSignal() != 0) ExitInterrupted(m_io.err);
        return result;
    }
    if (int failed = OpenTrace(m_linkName); failed != 0) {
        End();
        return failed;
    }
    if (LogIn(doc, *m_connection, sessionOptions()) != 0) {
        // After a signal this message is left out, because End then prints its own and ends the
        // process with the signal's code.
        if (InterruptSignal() == 0) m_io.err << "Unable to establish a connection.\n";
        End();
        return kExitFailure;
    }
    return 0;
}

ConnectionError ConsoleSession::End()
{
    // Reached on a second call or when no link was opened; a noted signal still ends the process
    // here.
    if (!m_connection) {
        if (InterruptSignal() != 0) ExitInterrupted(m_io.err);
        return ConnectionError::kNoError;
    }
    ConsoleConfig scratch;
    SessionOptions options = sessionOptions();
    // The sign-off goes out even after an interrupt: the console is left in order.
    options.hooks.stopRequested = nullptr;
    const ConnectionError result = EndConnection(m_doc != nullptr ? m_doc->m_config : scratch,
                                                 std::move(m_connection), options);
    // The port has its own settings back and a modem has hung up: nothing is saved now.
    if (InterruptSignal() != 0) ExitInterrupted(m_io.err);
    // What follows (saving the file) is quick and safe; a signal from now on acts as usual.
    RestoreDefaultInterrupts();
    return result;
}

OptionTable ConsoleCommand::Options() const
{
    const OptionTable console = ConsoleOptionTable();
    return options::Joined({&console, &OwnOptions()});
}

const OptionTable& ConsoleCommand::OwnOptions() const
{
    static const OptionTable none;
    return none;
}

// A usage error returns before RunWith, so no link is opened for a mistyped command line.
int ConsoleCommand::Run(const std::vector<std::string>& arguments, CliIo& io)
{
    ConsoleSessionOptions options;
    ParsedArgs parsed;
    if (int usage = ParseConsoleArgs(io, Name(), arguments, options, parsed, OwnOptions()); usage != 0) {
        return usage;
    }
    return RunWith(parsed, options, io);
}

TerminalMessages::TerminalMessages(CliIo& io, bool assumeYes)
    : ConsoleMessages(io.in, io.err, io.interactive, assumeYes)
{
    SetQuiet(io.quiet);
}

int RunConsoleCommand(CliIo& io, const ConsoleSessionOptions& options, COrvoConfigureDoc& doc,
                      CommandResult (ConsoleCommands::*command)(Connection&), const std::string& failure)
{
    ConsoleSession session(io, options);
    if (int failed = session.Connect(doc); failed != 0) return failed;
    ConsoleCommands commands(doc.m_config);
    // Taken after Connect, since opening the trace replaces the session's hooks; a copy taken
    // earlier would leave the command's frames out of the trace.
    commands.hooks() = session.Hooks();
    const CommandResult result = (commands.*command)(*session.connection());
    // Signed off before the result is reported. After a signal End does not return, so an
    // interrupted command does not also print its failure text.
    session.End();
    if (!result.Ok()) {
        io.err << failure << '\n';
        return kExitFailure;
    }
    return 0;
}

}  // namespace orvo::cli
