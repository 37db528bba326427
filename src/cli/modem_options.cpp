/*
 * Turns the --modem, --dial and --answer options into a modem call and hands back an open
 * connection. The options are registered while the program starts, together with ConnectModem as
 * the connector. ConnectModem parses the choice, finds the modem and the number, then has the
 * connection built and opened on a worker thread while the calling thread waits for signals. The
 * timings sit behind a mutex and are copied for each call, so they must be set before it.
 */
#include "cli/modem_options.h"

#include "cli/interrupt.h"

#include "link/modem_answer_loop.h"
#include "link/tapi_connection.h"
#include "model/orvo_configure_doc.h"
#include "settings/modem_list_store.h"
#include "settings/port_map_store.h"
#include "settings/program_settings.h"
#include "settings/serial_port_discovery.h"
#include "settings/settings_scope.h"

#include <charconv>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace orvo::cli {

namespace {

struct Shared {
    std::mutex mutex;
    TapiTimings timings;
};

// A function-local static is built on first use, so the state is ready even for a caller that runs
// during static initialisation.
Shared& State()
{
    static Shared state;
    return state;
}

TapiTimings Timings()
{
    std::lock_guard lock(State().mutex);
    return State().timings;
}

bool IsDevicePath(const std::string& text) { return text.size() > 1 && text[0] == '/'; }

// Ctrl+C (or SIGTERM) while the call is placed or awaited: the wait ends, the modem hangs
// up, and the command reports it. The signals are taken by sigwait on this thread, never by
// a handler; the worker that makes and opens the connection tells this thread that it is
// done with SIGUSR2 sent to this very thread. The connection belongs to the worker, so the
// Close from here is a cancel.
class InterruptibleOpen {
public:
    // Runs make (which builds the connection or returns null with a result) and Open on a
    // worker thread. True when the user interrupted it.
    bool Run(const std::function<std::unique_ptr<TapiConnection>(ConnectionError&)>& make,
             std::unique_ptr<TapiConnection>& connection, ConnectionError& result)
    {
        // Taken here because inside the lambda pthread_self would name the worker, and the SIGUSR2
        // must reach the thread that waits.
        const pthread_t waiter = pthread_self();
        std::thread worker([&] {
            std::unique_ptr<TapiConnection> made = make(result);
            TapiConnection* opening = nullptr;
            {
                // The pointer is published and the interrupt flag read under one lock: an
                // interrupt either came first, and Open is skipped, or it finds the pointer and
                // can close the connection.
                std::lock_guard lock(m_mutex);
                m_connection = made.get();
                if (!m_interrupted) opening = m_connection;
            }
            // Open runs without the lock; holding it would keep the waiting thread from reaching
            // Close. A failure already reported by make is kept and skips Open.
            if (opening != nullptr && result == ConnectionError::kNoError) result = opening->Open();
            {
                std::lock_guard lock(m_mutex);
                // Handed over and unpublished in one step, so a late interrupt no longer closes a
                // connection the worker has finished with.
                connection = std::move(made);
                m_connection = nullptr;
            }
            pthread_kill(waiter, SIGUSR2);
        });
        bool interrupted = false;
        // An interrupt does not leave the loop, only the worker's SIGUSR2 does, so that signal is
        // consumed here and the worker is at its end before the join.
        for (;;) {
            const int signal = m_signals.Next();
            if (signal == SIGUSR2) break;
            NoteInterrupt(signal);  // the command ends as after any interrupt
            std::lock_guard lock(m_mutex);
            interrupted = m_interrupted = true;
            if (m_connection != nullptr) m_connection->Close();  // ends the worker's wait at once
        }
        worker.join();
        return interrupted;
    }

private:
    WaitedSignals m_signals;
    std::mutex m_mutex;
    TapiConnection* m_connection = nullptr;
    bool m_interrupted = false;
};

void RegisterModemOptions()
{
    RegisterConsoleOption({"--modem", "N|DEVICE",
                           "the modem: its number N in `orvoconf modems`, or a device path\n"
                           "(without it: the modem of the program settings)"});
    RegisterConsoleOption({"--dial", "NUMBER", "dial this telephone number (default: the system's own)"});
    RegisterConsoleOption({"--answer", "", "wait for the console's call and answer it (Ctrl+C ends the wait)"});
    SetModemConnector(ConnectModem);
}

// The comma expression runs the registration during static initialisation and leaves true as the
// value.
const bool kRegistered = (RegisterModemOptions(), true);

}  // namespace

void SetCliModemTimings(const TapiTimings& timings)
{
    std::lock_guard lock(State().mutex);
    State().timings = timings;
}

TapiTimings CliModemTimings() { return Timings(); }

bool ParseModemChoice(const ConsoleSessionOptions& options, ModemChoice& choice, std::string& error)
{
    (void)kRegistered;
    choice = {};
    if (const auto modem = options.extra.find("--modem"); modem != options.extra.end()) {
        const std::string& value = modem->second;
        if (IsDevicePath(value)) {
            choice.device = value;
        } else {
            std::uint32_t index = 0;
            // from_chars stops at the first character that does not fit, so the end is checked
            // too: "3x" parses as 3 but ends before the x and is refused, as are "-1" and an empty
            // value.
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), index);
            if (failure != std::errc() || end != value.data() + value.size()) {
                error = "--modem takes a modem number (see orvoconf modems) or a device path, not '" + value + "'";
                return false;
            }
            choice.index = index;
        }
    }
    if (const auto dial = options.extra.find("--dial"); dial != options.extra.end()) choice.number = dial->second;
    choice.answer = options.extra.count("--answer") != 0;
    if (choice.answer && choice.number) {
        error = "--dial and --answer cannot be used together";
        return false;
    }
    if (choice.Any() && options.port) {
        error = "--port and the modem options cannot be used together";
        return false;
    }
    return true;
}

bool LoadCliModemList(ModemList& list)
{
    if (!CurrentPortMapStore()) InstallPortMap(DiscoverSerialDevices());
    ModemListSettingsStore store(SettingsScope(), CurrentPortMapStore());
    return LoadModemList(store, list);
}

std::unique_ptr<Connection> ConnectModem(const ModemRequest& request, std::string& error)
{
    ModemChoice choice;
    if (!ParseModemChoice(request.options, choice, error)) return nullptr;

    ModemList modems;
    std::uint32_t index = 0;
    // A device path needs no stored list: a list of one entry is made, and index stays 0 to point
    // at it.
    if (choice.device) {
        ModemEntry entry;
        entry.name = "Modem on " + *choice.device;
        entry.device = *choice.device;
        modems = ModemList({entry});
    } else {
        if (!LoadCliModemList(modems)) {
            error = "the modem list cannot be read";
            return nullptr;
        }
        if (choice.index) {
            index = *choice.index;
        } else {
            // A negative stored index means that no modem is chosen; it is tested before the cast,
            // which would turn -1 into 4294967295.
            const int chosen = LoadProgramSettings(*SettingsScope().Open()).modemIndex;
            if (chosen < 0) {
                error = "no modem is chosen in the program settings; give --modem N or --modem DEVICE";
                return nullptr;
            }
            index = static_cast<std::uint32_t>(chosen);
        }
        if (index >= modems.Count()) {
            error = "there is no modem " + std::to_string(index) + " (orvoconf modems lists them)";
            return nullptr;
        }
    }

    std::string number;
    if (!choice.answer) {
        // --dial wins over the document's number, even when it is given empty; the empty number is
        // then refused below.
        number = choice.number ? *choice.number : request.doc.m_strTelephone;
        if (number.empty()) {
            error = "no telephone number to dial: give --dial NUMBER, or --answer";
            return nullptr;
        }
    }

    TapiEnvironment environment;
    // The list is captured by value, so the loader does not depend on this function's local
    // variable and yields the list that index was checked against.
    environment.loadModems = [modems](ModemList& list) {
        list = modems;
        return true;
    };
    environment.timings = Timings();
    environment.dialling = LoadProgramSettings(*SettingsScope().Open()).dialling;

    std::string detail;
    // Runs on the worker and captures by reference, which holds because Run joins the worker
    // before it returns. It can be called once only, since environment is moved out.
    const auto make = [&](ConnectionError& result) {
        int selected = 0;
        auto made = std::make_unique<TapiConnection>(index, std::move(environment), &selected);
        if (selected != 0) {
            // The modem is missing, busy or silent: say so, rather than the setting it spoils.
            detail = made->FailureDetail();
            result = ConnectionError::kOpenFailed;
            return made;
        }
        const auto timeout = static_cast<std::uint32_t>(ConsoleTimings().linkTimeout.count());
        result = ApplyConsoleLinkSettings(*made, timeout);
        if (choice.answer) {
            made->SetAnswerMode(true);
        } else {
            made->SetPhoneNumber(number.c_str());
        }
        return made;
    };
    if (choice.answer) {
        Notices(request.io) << "Waiting for the console's call on " << modems.At(index)->name
                            << " (Ctrl+C ends the wait)...\n";
    }
    std::unique_ptr<TapiConnection> connection;
    ConnectionError result = ConnectionError::kNoError;
    InterruptibleOpen interruptible;
    if (interruptible.Run(make, connection, result)) {
        error = choice.answer ? "Auto answer mode terminated by user." : "Operation terminated by user.";
        return nullptr;
    }
    if (result != ConnectionError::kNoError) {
        // The detail noted by make, if there is one, wins over the connection's own.
        if (detail.empty() && connection) detail = connection->FailureDetail();
        const char* text = ConnectionErrorText(result);
        error = std::string(text != nullptr ? text : "Unable to open connection.") +
                (detail.empty() ? "" : "\n  " + detail);
        return nullptr;
    }
    return connection;
}

}  // namespace orvo::cli
