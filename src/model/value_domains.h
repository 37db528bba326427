#pragma once
// The value domains of the console configuration: one table per domain, shared by the report,
// the dialogs and the command-line tool, and the one table of facts that follow the pump maker.

#include <cstdint>
#include <span>

namespace orvo {

enum class ServiceType : std::uint8_t { kSelf = 0, kFull = 1, kMini = 2 };
enum class SelectType : std::uint8_t { kNone = 0, kGrade = 1, kStart = 2 };
enum class TokheimPumpType : std::uint8_t { kType0 = 0, kType1 = 1, kType2 = 2 };
enum class PumpMaker : std::int32_t { kNone = 0, kAps = 1, kBennett = 2, kGilbarco = 3, kTokheim = 4, kWayne = 5 };
enum class AudioMode : std::int32_t { kRepeatBeep = 0, kSingleBeep = 1, kOff = 2 };
enum class CardReaderBaud : std::int32_t { kBaud9600 = 0, kBaud4800 = 1, kBaud2400 = 2, kBaud1200 = 3 };

struct DomainEntry {
    int value;
    const char* text;
};

// Entries in value order; the position in the table is also the value.
std::span<const DomainEntry> ServiceTypeTable();
std::span<const DomainEntry> SelectTypeTable();
std::span<const DomainEntry> TokheimPumpTypeTable();
std::span<const DomainEntry> PumpMakerTable();
std::span<const DomainEntry> AudioModeTable();
std::span<const DomainEntry> CardReaderBaudTable();
std::span<const DomainEntry> ConsoleTypeTable();  // 8 "8", 16 "16"

// The text of value in table; "" when the value is not in the domain.
const char* DomainText(std::span<const DomainEntry> table, int value);
bool InDomain(std::span<const DomainEntry> table, int value);

// Keypad keys by key index 0..32 (labels of the keypad dialog; 22..32 are second codes).
inline constexpr int kKeyCodeCount = 33;
inline constexpr int kFirstSecondCodeKey = 22;
const char* KeypadKeyLabel(int keyIndex);  // "" outside 0..32

// Everything that depends on the pump maker: the columns of the pump-maker table beside its
// name. Values outside 0..5 behave like APS.
struct PumpMakerFacts {
    int fileHoses;               // hose records per pump in the system file: 8 or 7
    int wireHoses;               // hoses per pump in the hose transfer: 7 or 8
    bool wireHosePercent;        // the hose transfer carries percent
    bool transfersTokheimTypes;  // Tokheim pump types are read and written
    bool transfersBlendRatios;   // blend ratios are read, written and compared with the console
    bool reportTokheimAndHoseH;  // report shows the Tokheim pump type and hose H
    bool reportBlendRatios;      // report shows blend ratios
    bool editsBlendRatios;       // the product names dialog offers the blend ratios
};
const PumpMakerFacts& FactsFor(int pumpMaker);

inline int FileHoseCount(int pumpMaker) { return FactsFor(pumpMaker).fileHoses; }

}  // namespace orvo
