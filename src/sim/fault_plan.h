#pragma once
// Faults the simulated console injects, chosen per frame class and code and per attempt.
// Text form, comma separated: [CLASS/]CODE:KIND[:COUNT][@FIRST]
//   CODE   command code in hex (0A, 0x0A) or * for any; CLASS narrows it to one frame class
//          (01 query, 11 read, 12 write, FF sign-off), otherwise every class with that code.
//   KIND   nak | silence | error | badsum | lateack | drop | garbage | ignore | dup
//   COUNT  how many times the fault acts (default 1, * without end); for garbage the length
//          of the noise in bytes (default 5), which it sends once
//   FIRST  the matching frame it first acts on, counting from 1 (default 1)
// The first rule that acts on a frame wins; a frame that fails its checksum matches nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::sim {

enum class FaultKind {
    kNak,      // answer NAK, drop the frame
    kSilence,  // no answer at all, drop the frame
    kError,    // ACK, then a class 0x99 error reply in place of the reply; a write is not stored
    kBadSum,   // the reply goes out with a wrong checksum; COUNT counts its transmissions
    kLateAck,  // act on the frame but send its ACK after the late-ACK delay; input meanwhile is lost
    kDrop,     // hang up the line in the middle of the reply (a write: instead of its ACK)
    kGarbage,  // line noise before the reply (a write: before its ACK), five bytes unless told
    kIgnore,   // ACK without acting: a write is not stored, a read gets no reply
    kDup,      // the reply frame (a write: its ACK) goes out twice
};

inline constexpr int kUnlimited = -1;
inline constexpr int kDefaultGarbageBytes = 5;
inline constexpr int kMaxGarbageBytes = 255;
// How often the console sends one reply when the program keeps answering NAK.
inline constexpr int kReplyTransmissions = 4;

struct FaultRule {
    std::optional<std::uint8_t> frameClass;  // empty: any class
    std::optional<std::uint8_t> code;        // empty: any code
    FaultKind kind = FaultKind::kNak;
    int count = 1;                     // kUnlimited: without end
    int first = 1;                     // 1-based index of the first matching frame acted on
    int bytes = kDefaultGarbageBytes;  // garbage: the noise's length
};

// What a rule decided for one frame: the kind, and for badsum how many transmissions
// (kUnlimited: all), for garbage how many bytes of noise.
struct FaultAction {
    FaultKind kind;
    int amount = 1;
};

std::string_view FaultKindName(FaultKind kind);
std::optional<FaultKind> ParseFaultKind(std::string_view name);

// Parses the text form; on failure returns nothing and sets error to a one-line reason.
std::optional<std::vector<FaultRule>> ParseFaultRules(std::string_view text, std::string* error);
std::string FormatFaultRules(const std::vector<FaultRule>& rules);

// The rules with their counters. Not thread-safe; the console engine guards it.
class FaultPlan {
public:
    FaultPlan() = default;
    explicit FaultPlan(std::vector<FaultRule> rules);

    // Counts the frame against every matching rule and returns the action of the first rule
    // that acts on it. withReply: the frame is answered by a reply frame (badsum needs one).
    std::optional<FaultAction> OnFrame(std::uint8_t frameClass, std::uint8_t code, bool withReply);

    const std::vector<FaultRule>& Rules() const { return m_rules; }
    bool empty() const { return m_rules.empty(); }

private:
    struct State {
        int seen = 0;  // matching frames so far
        int acted = 0;
    };
    std::vector<FaultRule> m_rules;
    std::vector<State> m_state;
};

}  // namespace orvo::sim
