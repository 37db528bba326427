#pragma once
// A simulated Hayes modem in front of the simulated console. In command mode it answers AT
// commands; ATD connects after a delay (or reports BUSY, NO ANSWER, NO CARRIER, NO DIALTONE, or
// stays silent); in answer mode it rings until ATA; online, it passes the bytes through to the
// console, which expects the modem wake-up sequence before its first frame. It hangs up on
// ATH (after the "+++" escape with its guard times), when the console drops the line, or when
// its driver reports DTR low. A pseudo-terminal carries no DTR: there only "+++" and ATH hang up.

#include "sim/console_engine.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvo::sim {

enum class SimDialOutcome { kConnect, kBusy, kNoAnswer, kNoCarrier, kNoDialtone, kDelayed, kBlacklisted, kSilent };

struct SimModemOptions {
    SimDialOutcome dialOutcome = SimDialOutcome::kConnect;
    std::chrono::milliseconds connectDelay{1000};  // ATD or ATA to the result
    std::string connectText = "CONNECT 33600";
    // Answer mode: a call rings in (RING every ringInterval) until ATA.
    bool ringing = false;
    std::chrono::milliseconds ringDelay{200};  // from on-hook to the first RING of a call
    std::chrono::milliseconds ringInterval{2000};
    // The caller gives up while being answered: NO CARRIER instead of CONNECT after ATA.
    bool callerHangsUp = false;
    std::chrono::milliseconds guardTime{1000};  // silence around "+++"
    // The stored profile, in force from the start and after ATZ: numeric result codes (V0),
    // quiet (Q1: no result codes at all). ATV and ATQ change them until the next ATZ.
    bool storedNumeric = false;
    bool storedQuiet = false;
    std::string numericConnect = "1";  // what a numeric profile says for CONNECT
    // The far end goes away this long after CONNECT (NO CARRIER); nothing: never.
    std::optional<std::chrono::milliseconds> carrierLossAfter;
    // One line per command received and result code sent. Called with the modem's lock held:
    // it must not call back into the modem.
    std::function<void(const std::string&)> log;
};

enum class SimModemState { kCommand, kDialling, kAnswering, kOnline, kOnlineCommand };

// Parses "connect", "busy", "noanswer", "nocarrier", "nodialtone", "delayed", "blacklisted",
// "silent".
std::optional<SimDialOutcome> ParseDialOutcome(const std::string& text);

class SimModem final : public SimPeer {
public:
    SimModem(ConsoleEngine& console, SimModemOptions options = {});

    void Receive(std::span<const std::uint8_t> bytes, SimTime now) override;
    SimOutput TakeDue(SimTime now) override;
    std::optional<SimTime> NextDue() const override;
    void LineReset() override;

    // The driver saw DTR drop: hang up, back to command mode.
    void DtrDropped(SimTime now);

    void SetOptions(const SimModemOptions& options);
    // A fleet behind the modem: each dialled number (by its DialKey) reaches its own console,
    // and a number not among them ends in NO ANSWER. Empty (the default): every number reaches
    // the console the modem was made with, which also takes the calls that ring in. The
    // consoles must outlive the modem.
    void SetStations(std::map<std::string, ConsoleEngine*> stations);
    SimModemState State() const;
    std::vector<std::string> Commands() const;  // command lines received, in order
    std::vector<std::string> DialledNumbers() const;
    int Calls() const;    // calls that reached CONNECT
    int HangUps() const;  // calls that ended

private:
    void Feed(std::uint8_t byte, SimTime now);
    void OnCommandLine(const std::string& line, SimTime now);
    void Say(const std::string& text, SimTime at);
    void EndCall(SimTime now, const char* code);
    void GoOnline(SimTime now);
    void CheckEscape(SimTime now);
    void FlushPluses(SimTime now);
    void StartRinging(SimTime now);

    ConsoleEngine& m_own;
    SimModemOptions m_options;

    mutable std::mutex m_mutex;
    std::map<std::string, ConsoleEngine*> m_stations;
    ConsoleEngine* m_console;      // the console of the call under way (or of the last one)
    bool m_unknownNumber = false;  // the dial under way reaches nobody
    SimModemState m_state = SimModemState::kCommand;
    bool m_echo = true;
    bool m_numeric = false;
    bool m_quiet = false;
    std::string m_line;
    std::deque<std::pair<SimTime, std::vector<std::uint8_t>>> m_out;
    std::optional<SimTime> m_resultAt;  // when a pending dial or answer reports
    std::optional<SimTime> m_nextRing;
    std::optional<SimTime> m_carrierLossAt;
    // "+++" escape: the pluses seen after a guard time of silence, and when the last came.
    SimTime m_lastRx{};
    int m_pluses = 0;
    SimTime m_lastPlus{};
    std::vector<std::string> m_commands;
    std::vector<std::string> m_numbers;
    int m_calls = 0;
    int m_hangUps = 0;
};

}  // namespace orvo::sim
