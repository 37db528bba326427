// Modem result codes on arbitrary bytes. Byte 0 picks the side:
//  even: the program's result-code matcher, checked against a plain reading of the lines: a
//        line ends at CR or at LF, and a code is reported exactly when a line of at most
//        kMaxLine bytes, blanks trimmed, is a code of the table in words (CONNECT also with
//        detail after a blank) or in its one- or two-digit numeric form (a connect rate
//        standing for CONNECT);
//  odd:  the simulated modem fed the rest as timed chunks [delay ms][length][bytes] (a delay
//        of 0xFF drops DTR), its answers read back through the program's matcher.
#include "require.h"

#include "link/hayes_result_codes.h"
#include "sim/console_engine.h"
#include "sim/sim_modem.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace {

using orvo::fuzz::Require;

std::string_view Trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsNumber(std::string_view line)
{
    if (line.empty() || line.size() > 2) return false;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

const orvo::HayesResultCode* Expected(std::string_view line)
{
    if (line.size() > orvo::HayesResultMatcher::kMaxLine) return nullptr;
    line = Trimmed(line);
    if (IsNumber(line)) {
        const int number = std::stoi(std::string(line));
        for (const orvo::HayesResultCode& code : orvo::kHayesResultCodes) {
            if (code.numeric == number) return &code;
        }
        return orvo::IsNumericConnectRate(number) ? &orvo::kHayesResultCodes[1] : nullptr;
    }
    for (const orvo::HayesResultCode& code : orvo::kHayesResultCodes) {
        if (line == code.text) return &code;
        if (code.mayCarryDetail && line.size() > code.text.size() && line.starts_with(code.text) &&
            line[code.text.size()] == ' ') {
            return &code;
        }
    }
    return nullptr;
}

// Feeds bytes and checks every report; the line kept when a code matched is that line, or the
// code in words for a numeric one.
void FeedMatcher(orvo::HayesResultMatcher& matcher, std::string& line, std::span<const std::uint8_t> bytes)
{
    for (std::uint8_t byte : bytes) {
        const orvo::HayesResultCode* got = matcher.Feed(byte);
        if (byte != '\r' && byte != '\n') {
            Require(got == nullptr, "a code reported inside a line");
            line.push_back(static_cast<char>(byte));
            continue;
        }
        Require(got == Expected(line), "the matcher and the plain reading disagree");
        if (got != nullptr) {
            const std::string_view kept = IsNumber(Trimmed(line)) ? got->text : Trimmed(line);
            Require(matcher.LastLine() == kept, "last line is not the matched line");
            Require(orvo::FindHayesResultCode(matcher.LastLine()) == got, "the kept line names another code");
        }
        line.clear();
    }
}

void FuzzSimulatedModem(const std::uint8_t* data, std::size_t size)
{
    orvo::sim::ConsoleEngine console;
    orvo::sim::SimModemOptions options;
    options.ringing = size > 0 && (data[0] & 1) != 0;
    options.connectDelay = std::chrono::milliseconds(50);
    options.ringDelay = std::chrono::milliseconds(20);
    options.ringInterval = std::chrono::milliseconds(100);
    options.guardTime = std::chrono::milliseconds(30);
    orvo::sim::SimModem modem(console, options);
    orvo::HayesResultMatcher matcher;
    std::string line;

    orvo::sim::SimTime now = orvo::sim::SimTime{} + std::chrono::hours(1);
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::uint8_t delay = data[at++];
        std::size_t length = data[at++];
        if (length > size - at) length = size - at;
        if (delay == 0xFF) {
            modem.DtrDropped(now);
        } else {
            now += std::chrono::milliseconds(delay * 4);
        }
        modem.Receive(std::span(data + at, length), now);
        at += length;
        FeedMatcher(matcher, line, modem.TakeDue(now).bytes);
    }
    // Let everything pending come out.
    now += std::chrono::seconds(10);
    FeedMatcher(matcher, line, modem.TakeDue(now).bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        orvo::HayesResultMatcher matcher;
        std::string line;
        FeedMatcher(matcher, line, std::span(data + 1, size - 1));
    } else {
        FuzzSimulatedModem(data, size);
    }
    return 0;
}
