/*
 * Plays a modem with AT commands in front of a ConsoleEngine: Receive takes bytes as commands or,
 * during a call, hands them to the console, and TakeDue returns what is due to be sent. The state
 * moves from command through dialling or answering to online, and back through EndCall. Dial and
 * answer results wait in m_resultAt until TakeDue acts on them. Result codes, echo and console
 * bytes share the queue m_out, which keeps their order. Receive, TakeDue and the other entry
 * points take m_mutex; helpers such as Feed, Say and EndCall rely on it being held.
 */
#include "sim/sim_modem.h"

#include "sim/sim_station.h"

#include <algorithm>
#include <cctype>

namespace orvo::sim {

namespace {
constexpr std::size_t kMaxCommandLine = 256;
constexpr std::size_t kMaxKeptCommands = 1000;

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<SimDialOutcome> ParseDialOutcome(const std::string& text)
{
    const std::string name = Upper(text);
    if (name == "CONNECT") return SimDialOutcome::kConnect;
    if (name == "BUSY") return SimDialOutcome::kBusy;
    if (name == "NOANSWER") return SimDialOutcome::kNoAnswer;
    if (name == "NOCARRIER") return SimDialOutcome::kNoCarrier;
    if (name == "NODIALTONE") return SimDialOutcome::kNoDialtone;
    if (name == "DELAYED") return SimDialOutcome::kDelayed;
    if (name == "BLACKLISTED") return SimDialOutcome::kBlacklisted;
    if (name == "SILENT") return SimDialOutcome::kSilent;
    return std::nullopt;
}

// m_own stays the console given here, while m_console is the one the current call talks to and
// moves to a station's engine when one is dialled. Neither is owned, so the engines must outlive
// the modem.
SimModem::SimModem(ConsoleEngine& console, SimModemOptions options)
    : m_own(console), m_options(std::move(options)), m_console(&console)
{
    m_console->SetExpectWakeUp(true);
    m_numeric = m_options.storedNumeric;
    m_quiet = m_options.storedQuiet;
    if (m_options.ringing) m_nextRing = SimClock::now() + m_options.ringDelay;
}

// Changed storedNumeric and storedQuiet values wait for the next ATZ, and a ring already scheduled
// keeps its time. dialOutcome is read when the result falls due, so a change can still reach a
// dial in progress.
void SimModem::SetOptions(const SimModemOptions& options)
{
    std::lock_guard lock(m_mutex);
    m_options = options;
    // A loss set during a call counts from now.
    if (m_state == SimModemState::kOnline || m_state == SimModemState::kOnlineCommand) {
        m_carrierLossAt.reset();
        if (m_options.carrierLossAfter) m_carrierLossAt = SimClock::now() + *m_options.carrierLossAfter;
    }
    if (!m_options.ringing) {
        m_nextRing.reset();
    } else if (!m_nextRing && m_state == SimModemState::kCommand) {
        m_nextRing = SimClock::now() + m_options.ringDelay;
    }
}

// With stations set, a number that matches no key ends in NO ANSWER, unless the outcome is silent;
// with an empty map the number is not looked up at all. The map holds bare pointers, which must
// stay valid while the modem uses them.
void SimModem::SetStations(std::map<std::string, ConsoleEngine*> stations)
{
    std::lock_guard lock(m_mutex);
    for (auto& [key, console] : stations) console->SetExpectWakeUp(true);
    m_stations = std::move(stations);
}

namespace {
// The V0 form of a verbal code; the code itself where it has none.
std::string NumericCode(const std::string& text, const std::string& connect)
{
    static const std::pair<const char*, const char*> kCodes[] = {
        {"OK", "0"},          {"RING", "2"}, {"NO CARRIER", "3"}, {"ERROR", "4"},
        {"NO DIALTONE", "6"}, {"BUSY", "7"}, {"NO ANSWER", "8"},
    };
    // Matched by prefix because a connect text may carry more than the word: CONNECT 9600 becomes
    // the configured connect code.
    if (text.rfind("CONNECT", 0) == 0) return connect;
    for (const auto& [verbal, number] : kCodes) {
        if (text == verbal) return number;
    }
    return text;
}
}  // namespace

// Queues a result code in the form set by V and Q: OK goes out as CR LF OK CR LF, or as 0 CR in
// numeric form. In quiet form it is only logged, and that goes for CONNECT and RING as well.
void SimModem::Say(const std::string& text, SimTime at)
{
    if (m_quiet) {
        if (m_options.log) m_options.log("modem (quiet) " + text);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (m_numeric) {
        const std::string code = NumericCode(text, m_options.numericConnect);
        if (m_options.log) m_options.log("modem > " + code);
        bytes.assign(code.begin(), code.end());
        bytes.push_back('\r');
    } else {
        if (m_options.log) m_options.log("modem > " + text);
        bytes = {'\r', '\n'};
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    m_out.emplace_back(at, std::move(bytes));
}

void SimModem::Receive(std::span<const std::uint8_t> bytes, SimTime now)
{
    std::lock_guard lock(m_mutex);
    for (std::uint8_t byte : bytes) Feed(byte, now);
}

void SimModem::Feed(std::uint8_t byte, SimTime now)
{
    // The guard time after "+++" makes the escape, however late the driver looked.
    CheckEscape(now);
    const SimTime previous = m_lastRx;
    m_lastRx = now;
    switch (m_state) {
    case SimModemState::kCommand:
    case SimModemState::kOnlineCommand:
        if (m_echo) m_out.emplace_back(now, std::vector<std::uint8_t>{byte});
        if (byte == '\r') {
            const std::string line = m_line;
            m_line.clear();
            OnCommandLine(line, now);
        } else if (byte == '\b' || byte == 0x7F) {
            if (!m_line.empty()) m_line.pop_back();
        } else if (byte != '\n' && m_line.size() < kMaxCommandLine) {
            m_line.push_back(static_cast<char>(byte));
        }
        return;
    case SimModemState::kDialling:
    case SimModemState::kAnswering:
        // Any character ends a dial or an answer in progress.
        m_resultAt.reset();
        if (m_state == SimModemState::kDialling && m_options.dialOutcome == SimDialOutcome::kSilent) {
            m_state = SimModemState::kCommand;
        } else {
            EndCall(now, "NO CARRIER");
        }
        return;
    case SimModemState::kOnline: {
        // A first plus counts only after guardTime of silence, the second and third only within
        // guardTime of the one before. With a guard of 1 s, a+++ typed in one go is plain data. A
        // fourth plus fits neither case, so the three held back are released and it follows as
        // data.
        const bool escapeStart = m_pluses == 0 && now - previous >= m_options.guardTime;
        const bool escapeGoesOn = m_pluses > 0 && m_pluses < 3 && now - m_lastPlus < m_options.guardTime;
        if (byte == '+' && (escapeStart || escapeGoesOn)) {
            ++m_pluses;
            m_lastPlus = now;
            return;
        }
        FlushPluses(now);
        m_console->Receive(std::span(&byte, 1), now);
        return;
    }
    }
}

void SimModem::FlushPluses(SimTime now)
{
    // They were data after all.
    const std::vector<std::uint8_t> pluses(static_cast<std::size_t>(m_pluses), '+');
    m_pluses = 0;
    if (!pluses.empty()) m_console->Receive(pluses, now);
}

void SimModem::CheckEscape(SimTime now)
{
    if (m_state == SimModemState::kOnline && m_pluses == 3 && now - m_lastPlus >= m_options.guardTime) {
        m_pluses = 0;
        m_state = SimModemState::kOnlineCommand;
        m_line.clear();
        Say("OK", now);
    }
}

// Carries out the letters after AT from left to right, with i as the shared position, and answers
// one OK at the end; commands with an answer of their own return early. ath0 becomes H0: H ends an
// open call, skipNumber steps over 0, then OK follows.
void SimModem::OnCommandLine(const std::string& line, SimTime now)
{
    if (m_options.log && !line.empty()) m_options.log("modem < " + line);
    if (m_commands.size() >= kMaxKeptCommands) m_commands.erase(m_commands.begin());
    m_commands.push_back(line);
    std::string upper = Upper(line);
    const std::size_t at = upper.find("AT");
    if (at == std::string::npos) return;  // no command at all: a real modem stays quiet too
    upper.erase(0, at + 2);
    upper.erase(std::remove(upper.begin(), upper.end(), ' '), upper.end());

    std::size_t i = 0;
    const auto skipNumber = [&upper, &i] {
        while (i < upper.size() && IsDigit(upper[i])) ++i;
    };
    while (i < upper.size()) {
        const char c = upper[i++];
        switch (c) {
        // Takes the rest of the line as the number: ATDT 555 12 is DT55512 by now and gives 55512.
        // The number is kept for DialledNumbers even when an open call makes the dial end in
        // ERROR.
        case 'D': {
            std::string number = upper.substr(i);
            if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number.erase(0, 1);
            m_numbers.push_back(number);
            if (m_state != SimModemState::kCommand) {
                Say("ERROR", now);
                return;
            }
            m_state = SimModemState::kDialling;
            m_nextRing.reset();
            m_unknownNumber = false;
            if (!m_stations.empty()) {
                const auto station = m_stations.find(DialKey(number));
                m_unknownNumber = station == m_stations.end();
                if (!m_unknownNumber) m_console = station->second;
            }
            // A silent dial gets no result time: the state stays at dialling until a byte, a DTR
            // drop or a line reset ends it.
            if (m_options.dialOutcome != SimDialOutcome::kSilent) m_resultAt = now + m_options.connectDelay;
            return;
        }
        case 'A':
            if (m_state == SimModemState::kCommand && m_options.ringing && m_nextRing) {
                m_state = SimModemState::kAnswering;
                m_nextRing.reset();
                m_resultAt = now + m_options.connectDelay;
            } else {
                Say("NO CARRIER", now);
            }
            return;
        case 'H':
            skipNumber();
            if (m_state == SimModemState::kOnlineCommand) EndCall(now, nullptr);
            break;
        case 'O':
            skipNumber();
            if (m_state == SimModemState::kOnlineCommand) {
                // CONNECT is the answer here, so the return skips the OK. Unlike GoOnline this
                // does not reset the console, and the call goes on where it stood.
                Say(m_options.connectText, now);
                m_state = SimModemState::kOnline;
                m_lastRx = now;
                return;
            }
            break;
        case 'Z':
            skipNumber();
            if (m_state == SimModemState::kOnlineCommand) EndCall(now, nullptr);
            m_echo = true;
            m_numeric = m_options.storedNumeric;
            m_quiet = m_options.storedQuiet;
            break;
        case 'V':
            m_numeric = i < upper.size() && upper[i] == '0';
            skipNumber();
            break;
        case 'Q':
            m_quiet = i < upper.size() && upper[i] == '1';
            skipNumber();
            break;
        case 'E':
            m_echo = !(i < upper.size() && upper[i] == '0');
            skipNumber();
            break;
        case '&':
            if (i < upper.size()) ++i;
            skipNumber();
            break;
        case 'S':
            skipNumber();
            if (i < upper.size() && (upper[i] == '=' || upper[i] == '?')) ++i;
            skipNumber();
            break;
        // Other letters are accepted, so a setup string such as X4M0 gets OK; ERROR comes only
        // from a dial during a call.
        default: skipNumber(); break;
        }
    }
    Say("OK", now);
}

// Also ends a dial or an answer that never connected; that too counts in m_hangUps and resets the
// console. H and Z pass nullptr because the OK at the end of their line is the answer.
void SimModem::EndCall(SimTime now, const char* code)
{
    if (code != nullptr) Say(code, now);
    const bool wasCall = m_state != SimModemState::kCommand;
    m_state = SimModemState::kCommand;
    m_resultAt.reset();
    m_carrierLossAt.reset();
    m_pluses = 0;
    if (wasCall) {
        ++m_hangUps;
        m_console->LineReset();
    }
    if (m_options.ringing) m_nextRing = now + m_options.ringDelay;
}

// Setting m_lastRx makes an escape wait for a full guardTime after the connection. Callers say
// CONNECT first, which puts it in m_out ahead of what the console sends.
void SimModem::GoOnline(SimTime now)
{
    m_state = SimModemState::kOnline;
    ++m_calls;
    if (m_options.carrierLossAfter) m_carrierLossAt = now + *m_options.carrierLossAfter;
    m_pluses = 0;
    m_lastRx = now;
    m_console->LineReset();  // the console waits for the wake-up sequence again
}

// Sets no hang-up in its result: a line drop by the console becomes NO CARRIER, and the terminal
// stays open for the next command.
SimOutput SimModem::TakeDue(SimTime now)
{
    std::lock_guard lock(m_mutex);
    CheckEscape(now);
    if (m_resultAt && now >= *m_resultAt) {
        m_resultAt.reset();
        if (m_state == SimModemState::kDialling && m_unknownNumber) {
            EndCall(now, "NO ANSWER");
        } else if (m_state == SimModemState::kDialling) {
            switch (m_options.dialOutcome) {
            case SimDialOutcome::kConnect:
                Say(m_options.connectText, now);
                GoOnline(now);
                break;
            case SimDialOutcome::kBusy: EndCall(now, "BUSY"); break;
            case SimDialOutcome::kNoAnswer: EndCall(now, "NO ANSWER"); break;
            case SimDialOutcome::kNoCarrier: EndCall(now, "NO CARRIER"); break;
            case SimDialOutcome::kNoDialtone: EndCall(now, "NO DIALTONE"); break;
            case SimDialOutcome::kDelayed: EndCall(now, "DELAYED"); break;
            case SimDialOutcome::kBlacklisted: EndCall(now, "BLACKLISTED"); break;
            // Reached only when the options turned silent after the dial had set its time.
            case SimDialOutcome::kSilent: break;
            }
        } else if (m_state == SimModemState::kAnswering) {
            m_console = &m_own;  // a call that rings in comes from the modem's own console
            if (m_options.callerHangsUp) {
                EndCall(now, "NO CARRIER");
            } else {
                Say(m_options.connectText, now);
                GoOnline(now);
            }
        }
    }
    if (m_carrierLossAt && now >= *m_carrierLossAt) EndCall(now, "NO CARRIER");
    if (m_state == SimModemState::kCommand && m_nextRing && now >= *m_nextRing) {
        Say("RING", now);
        m_nextRing = now + m_options.ringInterval;
    }
    if (m_state == SimModemState::kOnline) {
        SimOutput console = m_console->TakeDue(now);
        // Queued before the hang-up is handled, so the console's last bytes reach the program
        // ahead of NO CARRIER.
        if (!console.bytes.empty()) m_out.emplace_back(now, std::move(console.bytes));
        if (console.hangUp) EndCall(now, "NO CARRIER");
    }
    SimOutput out;
    while (!m_out.empty() && m_out.front().first <= now) {
        out.bytes.insert(out.bytes.end(), m_out.front().second.begin(), m_out.front().second.end());
        m_out.pop_front();
    }
    return out;
}

// Gives the earliest time at which TakeDue has something to do. The state tests mirror those in
// TakeDue: a past time that TakeDue passes over would keep the driver from ever waiting.
std::optional<SimTime> SimModem::NextDue() const
{
    std::lock_guard lock(m_mutex);
    std::optional<SimTime> next;
    const auto consider = [&next](std::optional<SimTime> time) {
        if (time && (!next || *time < *next)) next = time;
    };
    if (!m_out.empty()) consider(m_out.front().first);
    consider(m_resultAt);
    consider(m_carrierLossAt);
    if (m_state == SimModemState::kCommand) consider(m_nextRing);
    if (m_state == SimModemState::kOnline && m_pluses == 3) consider(m_lastPlus + m_options.guardTime);
    if (m_state == SimModemState::kOnline) consider(m_console->NextDue());
    return next;
}

// Serves a fresh line, not a hung-up call: nothing is said, and unsent output, a half-typed
// command and pending times are dropped so that they do not reach the next program.
void SimModem::LineReset()
{
    std::lock_guard lock(m_mutex);
    if (m_state != SimModemState::kCommand) ++m_hangUps;
    m_state = SimModemState::kCommand;
    m_echo = true;
    m_line.clear();
    m_out.clear();
    m_resultAt.reset();
    m_carrierLossAt.reset();
    m_pluses = 0;
    m_console->LineReset();
    m_nextRing.reset();
    if (m_options.ringing) m_nextRing = SimClock::now() + m_options.ringDelay;
}

void SimModem::DtrDropped(SimTime now)
{
    std::lock_guard lock(m_mutex);
    if (m_state != SimModemState::kCommand) EndCall(now, "NO CARRIER");
}

SimModemState SimModem::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::vector<std::string> SimModem::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::vector<std::string> SimModem::DialledNumbers() const
{
    std::lock_guard lock(m_mutex);
    return m_numbers;
}

// Counts calls that went online; ATO does not count again. A dial that ends in BUSY leaves this at
// 0 but makes HangUps 1.
int SimModem::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int SimModem::HangUps() const
{
    std::lock_guard lock(m_mutex);
    return m_hangUps;
}

}  // namespace orvo::sim
