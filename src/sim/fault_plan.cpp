/*
 * Reads fault rules from text, writes them back as text and decides, frame by frame, which fault
 * is injected. ParseFaultRules splits the text at commas and ParseRule takes each part apart; a
 * FaultPlan built from the rules keeps two counters for each of them. OnFrame changes those
 * counters, so it must be called once per frame, in order of arrival. There is no lock here:
 * callers that share a plan between threads must provide one.
 */
#include "sim/fault_plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace orvo::sim {

namespace {

struct KindName {
    FaultKind kind;
    std::string_view name;
};

// Serves parsing and formatting alike. Names must be lower case, because ParseFaultKind lowers
// just the letters of its input. A kind without an entry cannot be parsed and prints as "?".
constexpr std::array<KindName, 9> kKindNames = {{
    {FaultKind::kNak, "nak"},
    {FaultKind::kSilence, "silence"},
    {FaultKind::kError, "error"},
    {FaultKind::kBadSum, "badsum"},
    {FaultKind::kLateAck, "lateack"},
    {FaultKind::kDrop, "drop"},
    {FaultKind::kGarbage, "garbage"},
    {FaultKind::kIgnore, "ignore"},
    {FaultKind::kDup, "dup"},
}};

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::uint8_t> ParseHexByte(std::string_view text)
{
    // Needs more than two characters, so a bare "0x" keeps its prefix and fails below, where the
    // number stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 2) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Checking end refuses trailing characters: "1G" reads as 1 but stops at the G.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Refuses empty text, zero, negative numbers, trailing characters and numbers too large for int,
// which from_chars reports through ec.
std::optional<int> ParsePositive(std::string_view text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

// Keeps empty pieces, so "a,,b" gives three parts and the caller can report the gap. Text without
// a separator gives one part. The parts are views into text.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// Takes "11/0A:nak:2@3" apart from the outside in: the 3 after @ becomes first, the colons
// separate target, kind and count, and the slash splits the target into class 0x11 and code 0x0A.
// Fields the text leaves out keep the defaults of FaultRule.
std::optional<FaultRule> ParseRule(std::string_view text, std::string* error)
{
    auto fail = [&](std::string reason) -> std::optional<FaultRule> {
        if (error) *error = "fault \"" + std::string(text) + "\": " + reason;
        return std::nullopt;
    };
    FaultRule rule;
    std::string_view body = text;
    // Cut off before the split at colons because it may follow the kind or the count; left in
    // place, "0A:nak@3" would give the unknown kind "nak@3".
    if (auto at = body.find('@'); at != std::string_view::npos) {
        auto first = ParsePositive(body.substr(at + 1));
        if (!first) return fail("FIRST after @ must be a number from 1");
        rule.first = *first;
        body = body.substr(0, at);
    }
    auto fields = Split(body, ':');
    if (fields.size() < 2 || fields.size() > 3) return fail("expected CODE:KIND[:COUNT]");

    std::string_view target = fields[0];
    if (auto slash = target.find('/'); slash != std::string_view::npos) {
        auto frameClass = ParseHexByte(target.substr(0, slash));
        if (!frameClass) return fail("CLASS must be a hex byte");
        rule.frameClass = *frameClass;
        target = target.substr(slash + 1);
    }
    // With * the code stays unset, which Matches takes as fitting whatever code arrives.
    if (target != "*") {
        auto code = ParseHexByte(target);
        if (!code) return fail("CODE must be a hex byte or *");
        rule.code = *code;
    }
    auto kind = ParseFaultKind(fields[1]);
    if (!kind) return fail("unknown kind \"" + std::string(fields[1]) + "\"");
    rule.kind = *kind;
    if (rule.kind == FaultKind::kGarbage) {
        // Its number is the noise's length in bytes; it acts on one frame.
        if (fields.size() == 3) {
            auto bytes = ParsePositive(fields[2]);
            if (!bytes || *bytes > kMaxGarbageBytes) return fail("garbage takes a byte count from 1 to 255");
            rule.bytes = *bytes;
        }
    } else if (fields.size() == 3) {
        if (fields[2] == "*") {
            rule.count = kUnlimited;
        } else {
            auto count = ParsePositive(fields[2]);
            if (!count) return fail("COUNT must be a number from 1 or *");
            rule.count = *count;
        }
    }
    return rule;
}

bool Matches(const FaultRule& rule, std::uint8_t frameClass, std::uint8_t code)
{
    return (!rule.frameClass || *rule.frameClass == frameClass) && (!rule.code || *rule.code == code);
}

}  // namespace

std::string_view FaultKindName(FaultKind kind)
{
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) return entry.name;
    }
    return "?";
}

std::optional<FaultKind> ParseFaultKind(std::string_view name)
{
    name = Trim(name);
    for (const auto& entry : kKindNames) {
        // Equal length is required before the comparison, which walks both names by the length of
        // the input.
        if (entry.name.size() != name.size()) continue;
        bool same = std::equal(name.begin(), name.end(), entry.name.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
        if (same) return entry.kind;
    }
    return std::nullopt;
}

// Blank text means no faults and gives an empty list, not a failure. One bad part refuses the
// whole text, with the reason already in error.
std::optional<std::vector<FaultRule>> ParseFaultRules(std::string_view text, std::string* error)
{
    std::vector<FaultRule> rules;
    if (Trim(text).empty()) return rules;
    for (auto part : Split(text, ',')) {
        part = Trim(part);
        if (part.empty()) {
            if (error) *error = "empty fault between commas";
            return std::nullopt;
        }
        auto rule = ParseRule(part, error);
        if (!rule) return std::nullopt;
        rules.push_back(*rule);
    }
    return rules;
}

// Writes the form ParseFaultRules reads, such as "0A:nak:2@3". The count is written out even where
// it could be omitted, while a first of 1 is left out.
std::string FormatFaultRules(const std::vector<FaultRule>& rules)
{
    std::string text;
    char hex[8];
    for (const auto& rule : rules) {
        if (!text.empty()) text += ',';
        if (rule.frameClass) {
            std::snprintf(hex, sizeof hex, "%02X/", *rule.frameClass);
            text += hex;
        }
        if (rule.code) {
            std::snprintf(hex, sizeof hex, "%02X", *rule.code);
            text += hex;
        } else {
            text += '*';
        }
        text += ':';
        text += FaultKindName(rule.kind);
        text += ':';
        if (rule.kind == FaultKind::kGarbage) {
            text += std::to_string(rule.bytes);
        } else {
            text += rule.count == kUnlimited ? std::string("*") : std::to_string(rule.count);
        }
        if (rule.first != 1) text += "@" + std::to_string(rule.first);
    }
    return text;
}

// The state is sized from m_rules because the parameter has been moved from by then; this needs
// m_rules to be declared before m_state.
FaultPlan::FaultPlan(std::vector<FaultRule> rules) : m_rules(std::move(rules)), m_state(m_rules.size()) {}

// Gives the action of the first rule in list order that is due, or nothing. A rule with first 2
// and count 2 lets one matching frame pass, acts on the second and third, and is then used up.
std::optional<FaultAction> FaultPlan::OnFrame(std::uint8_t frameClass, std::uint8_t code, bool withReply)
{
    std::optional<FaultAction> action;
    for (std::size_t i = 0; i < m_rules.size(); ++i) {
        const FaultRule& rule = m_rules[i];
        State& state = m_state[i];
        if (!Matches(rule, frameClass, code)) continue;
        // A bad checksum needs a reply frame to spoil; such rules wait for one.
        if (rule.kind == FaultKind::kBadSum && !withReply) continue;
        // Counted before the test for an action already chosen, so a later rule's first refers to
        // matching frames even when an earlier rule took them. Its acted count stays as it was.
        ++state.seen;
        if (action || state.seen < rule.first) continue;
        const bool unlimited = rule.count == kUnlimited;
        if (!unlimited && state.acted >= rule.count) continue;
        // For a bad checksum the amount is the number of transmissions to spoil. A count above
        // kReplyTransmissions leaves a rest in the rule for the next matching reply.
        int amount = 1;
        if (rule.kind == FaultKind::kBadSum) {
            // Every transmission of one reply is answered NAK, so they are used up at once.
            amount = unlimited ? kReplyTransmissions : std::min(rule.count - state.acted, kReplyTransmissions);
        }
        state.acted += amount;
        // Set after acted has grown, so a garbage rule of 20 bytes uses up one of its count and
        // not 20.
        if (rule.kind == FaultKind::kGarbage) amount = rule.bytes;
        action = FaultAction{rule.kind, amount};
    }
    return action;
}

}  // namespace orvo::sim
