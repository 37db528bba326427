#include "protocol/session.h"

#include "link/connection.h"
#include "model/orvo_configure_doc.h"
#include "protocol/console_commands.h"
#include "protocol/wire_constants.h"

namespace orvo {

namespace {

void Log(const SessionOptions& options, const std::string& text)
{
    if (options.log) {
        options.log(text);
    }
}

bool Wait(const SessionOptions& options, std::chrono::milliseconds duration)
{
    return TakePause(options.wait, options.cancel, duration);
}

}  // namespace

int LogIn(COrvoConfigureDoc& doc, Connection& connection, const SessionOptions& options)
{
    Log(options, "Running LogIn()...");
    const bool modem = options.modemLink.value_or(connection.kind() == kConnectionModem);
    if (modem && !Wait(options, options.timings.modemWait)) {
        return kLogInWakeUpFailed;
    }

    ConsoleConfig scratch;
    ConsoleCommands onDocument(doc.m_config);
    ConsoleCommands onScratch(scratch);
    onDocument.hooks() = options.hooks;
    onScratch.hooks() = options.hooks;

    for (int attempt = 0; attempt < kLogInAttempts; ++attempt) {
        // A cancel between two attempts at a silent console ends the log-in there.
        if (attempt > 0 && options.cancel != nullptr && options.cancel->Cancelled()) {
            return kLogInWakeUpFailed;
        }
        if (options.attempt) options.attempt(attempt + 1, kLogInAttempts);
        (void)connection.CheckLineErrors();
        (void)connection.AbortReceive();
        (void)connection.AbortTransmit();
        (void)connection.ClearTransmit();
        (void)connection.ClearReceive();

        if (modem) {
            if (connection.Write(kModemWakeUp.data(), kModemWakeUp.size()) != ConnectionError::kNoError) {
                return kLogInWakeUpFailed;
            }
            if (!Wait(options, options.timings.wakeUpPause)) {
                return kLogInWakeUpFailed;
            }
        }
        if (!onDocument.ReadFirmwareVersion(connection).Ok()) {
            continue;
        }
        if (!onScratch.ReadConsoleSetup(connection).Ok() || !onDocument.ReadSerialNumber(connection).Ok()) {
            continue;
        }
        // The rest of the console setup read here is discarded.
        doc.m_config.pumpMaker = scratch.pumpMaker;
        return 0;
    }
    return kLogInFailed;
}

ConnectionError EndConnection(ConsoleConfig& config, std::unique_ptr<Connection> connection,
                              const SessionOptions& options)
{
    if (!connection) {
        return ConnectionError::kNoError;
    }
    ConsoleCommands commands(config);
    commands.hooks() = options.hooks;
    (void)commands.EndSession(*connection);
    // The sign-off needs an open connection, so closing comes after it.
    const ConnectionError result = connection->Close();
    connection.reset();
    return result;
}

}  // namespace orvo
