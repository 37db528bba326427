#pragma once
// What every console command of orvoconf shares: its options (--port, --trace and those a
// modem front end registers), opening the link, logging in and ending the connection.

#include "cli/command.h"
#include "messages/console_messages.h"
#include "protocol/message_transfer.h"
#include "protocol/sequences.h"
#include "protocol/session.h"
#include "protocol/timings.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvo {
class COrvoConfigureDoc;
class ConsoleCommands;
class FrameTracer;
class Connection;
struct SequenceProgress;
}  // namespace orvo

namespace orvo::cli {

class TerminalProgress;

struct ConsoleSessionOptions {
    std::optional<std::string> port;           // a COM name of the port map or a device path
    std::optional<std::string> trace;          // file for the frame trace
    std::map<std::string, std::string> extra;  // registered options ("" for a plain flag)
    std::string command;                       // the verb, named in the trace's header
};

// The console options: --port, --trace and those a modem front end registers.
OptionTable ConsoleOptionTable();
// The lines of --help that describe them, followed by a command's own.
std::string ConsoleOptionsUsage(const OptionTable& own = {});

// A front end that reaches consoles over a modem registers its options and its connector.
// The connector returns an open connection (the call is up) or null with a reason.
struct ModemRequest {
    const COrvoConfigureDoc& doc;
    const ConsoleSessionOptions& options;
    CliIo& io;
};
using ModemConnector = std::function<std::unique_ptr<Connection>(const ModemRequest& request, std::string& error)>;
// Returns the connector it replaces.
ModemConnector SetModemConnector(ModemConnector connector);
void RegisterConsoleOption(const OptionSpec& entry);
void RegisterConsoleOption(const std::string& name, bool takesValue, const std::string& help);

// The pauses and link time-outs console commands use: production values unless a test
// changes them.
void SetConsoleTimings(const Timings& timings);
Timings ConsoleTimings();
// The longest pause after each item that --pause-ms takes.
inline constexpr int kMaxPauseMs = 60000;

// Parses a console command's arguments by the console options and the command's own: the
// console options go into `options`, the rest stays in `parsed`. 0, or the usage exit code.
int ParseConsoleArgs(CliIo& io, const std::string& command, const std::vector<std::string>& args,
                     ConsoleSessionOptions& options, ParsedArgs& parsed, const OptionTable& own = {});

class ConsoleSession {
public:
    ConsoleSession(CliIo& io, ConsoleSessionOptions options);
    ~ConsoleSession();  // ends the connection when still open
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // Opens the link and logs in: the console's identification and pump maker go into doc's
    // record. The link is --port; else the modem when a registered (modem) option is given or
    // a system read from its file says "modem"; else the configured serial port.
    // 0, or an exit code after printing why.
    int Connect(COrvoConfigureDoc& doc, bool systemFromFile = false);
    // Sign-off frame and close; kNoError, or the result of Close. Safe to call twice.
    ConnectionError End();

    Connection* connection() const { return m_connection.get(); }
    // To be installed on every command engine of this session (the trace).
    const MessageTransfer::Hooks& Hooks() const { return m_hooks; }
    SessionOptions sessionOptions() const;
    const Timings& timings() const { return m_timings; }
    // For the sequences run over this session: its timings, hooks and progress().
    SequenceOptions sequenceOptions();
    // For SequenceOptions::progress: the progress line when `err` is a terminal and the
    // tool is not quiet, else nothing.
    std::function<void(const SequenceProgress&)> progress();

private:
    int OpenDirect(const std::string& port);
    int OpenTrace(const std::string& link);
    void Trace(const std::string& line);

    CliIo& m_io;
    ConsoleSessionOptions m_options;
    Timings m_timings;
    MessageTransfer::Hooks m_hooks;
    std::unique_ptr<Connection> m_connection;
    COrvoConfigureDoc* m_doc = nullptr;
    std::FILE* m_traceFile = nullptr;
    bool m_traceFailed = false;  // a write failed and was reported
    std::unique_ptr<TerminalProgress> m_progress;
    std::unique_ptr<FrameTracer> m_tracer;
    std::string m_linkName = "modem";
};

// A verb that reaches the console: its arguments are parsed by the console options and its
// own before RunWith sees them.
class ConsoleCommand : public Command {
public:
    int Run(const std::vector<std::string>& arguments, CliIo& io) final;
    OptionTable Options() const override;
    const ExitTable& ExitStatuses() const override { return ConsoleExitStatuses(); }

protected:
    // The verb's own options beside the console's; none unless it overrides this.
    virtual const OptionTable& OwnOptions() const;
    virtual int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) = 0;
};

// The console's questions and notices on the terminal, quiet under --quiet; assumeYes answers
// the overwrite questions for --yes.
class TerminalMessages : public ConsoleMessages {
public:
    explicit TerminalMessages(CliIo& io, bool assumeYes = false);
};

// Logs in, runs one command of the console over the session and signs off. 0; or kExitFailure
// after printing `failure`; or the exit code of a connection that failed.
int RunConsoleCommand(CliIo& io, const ConsoleSessionOptions& options, COrvoConfigureDoc& doc,
                      CommandResult (ConsoleCommands::*command)(Connection&), const std::string& failure);

}  // namespace orvo::cli
