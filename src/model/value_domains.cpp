/*
 * Holds the fixed choice lists of the configuration as compile-time tables and answers lookups in
 * them. The table functions hand out views onto the arrays; DomainText and InDomain search such a
 * view by value. The pump makers live in one row table pairing name and facts: PumpMakerEntries
 * copies out the names, FactsFor finds the facts. Nothing here changes at run time, so views and
 * references stay valid for the whole program.
 */
#include "model/value_domains.h"

#include <array>

namespace orvo {

namespace {

constexpr std::array<DomainEntry, 3> kServiceTypes{{{0, "Self"}, {1, "Full"}, {2, "Mini"}}};
constexpr std::array<DomainEntry, 3> kSelectTypes{{{0, "None"}, {1, "Grade"}, {2, "Start"}}};
constexpr std::array<DomainEntry, 3> kTokheimPumpTypes{{
    {0, "0: 262A, TCS, TCSA, PREMIER"},
    {1, "1: 262, MMD"},
    {2, "2: TCS/MMD ID#98"},
}};
constexpr std::array<DomainEntry, 3> kAudioModes{{{0, "Repeat beep"}, {1, "Single beep"}, {2, "Off"}}};
constexpr std::array<DomainEntry, 4> kCardReaderBauds{{{0, "9600"}, {1, "4800"}, {2, "2400"}, {3, "1200"}}};
// Here value and position differ: 8 sits at position 0 and 16 at position 1, so a lookup has to
// compare values instead of indexing.
constexpr std::array<DomainEntry, 2> kConsoleTypes{{{8, "8"}, {16, "16"}}};

// Indexed by key code: 22..32 repeat the labels of 1..11 in the same order, so 22 reads "Yes" like
// 1. A label left out would leave a null pointer at the end.
constexpr std::array<const char*, kKeyCodeCount> kKeyLabels{
    "Unused",        "Yes",       "No",       "Cancel",   "Outside credit", "Outside debit", "Cash inside",
    "Inside credit", "Enter",     "Clear",    "Help",     "Start",          "Zero (0)",      "One (1)",
    "Two (2)",       "Three (3)", "Four (4)", "Five (5)", "Six (6)",        "Seven (7)",     "Eight (8)",
    "Nine (9)",      "Yes",       "No",       "Cancel",   "Outside credit", "Outside debit", "Cash inside",
    "Inside credit", "Enter",     "Clear",    "Help",     "Start",
};

// The pump-maker domain: its name and what follows from it.
struct PumpMakerRow {
    DomainEntry entry;
    PumpMakerFacts facts;
};
//                                           file wire pct    tokheim blend  rptTok rptBlend editBlend
constexpr std::array<PumpMakerRow, 6> kPumpMakerRows{{
    {{0, "None"}, {8, 7, true, false, false, true, true, true}},
    {{1, "APS"}, {7, 7, true, false, false, false, false, false}},
    {{2, "Bennett"}, {7, 7, true, false, true, false, true, true}},
    {{3, "Gilbarco"}, {7, 7, true, false, false, false, false, false}},
    {{4, "Tokheim"}, {8, 8, false, true, true, true, true, true}},
    {{5, "Wayne"}, {7, 7, true, false, false, false, false, false}},
}};
// A position in kPumpMakerRows, so it must follow the APS row if rows are moved.
constexpr std::size_t kApsRow = 1;

// A span needs the entries side by side, but the rows have facts between them; copying them out
// keeps the names in one place.
constexpr std::array<DomainEntry, kPumpMakerRows.size()> PumpMakerEntries()
{
    std::array<DomainEntry, kPumpMakerRows.size()> entries{};
    for (std::size_t i = 0; i < kPumpMakerRows.size(); ++i) entries[i] = kPumpMakerRows[i].entry;
    return entries;
}
constexpr std::array<DomainEntry, kPumpMakerRows.size()> kPumpMakers = PumpMakerEntries();

}  // namespace

std::span<const DomainEntry> ServiceTypeTable() { return kServiceTypes; }
std::span<const DomainEntry> SelectTypeTable() { return kSelectTypes; }
std::span<const DomainEntry> TokheimPumpTypeTable() { return kTokheimPumpTypes; }
std::span<const DomainEntry> PumpMakerTable() { return kPumpMakers; }
std::span<const DomainEntry> AudioModeTable() { return kAudioModes; }
std::span<const DomainEntry> CardReaderBaudTable() { return kCardReaderBauds; }
std::span<const DomainEntry> ConsoleTypeTable() { return kConsoleTypes; }

const char* DomainText(std::span<const DomainEntry> table, int value)
{
    for (const DomainEntry& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return "";
}

bool InDomain(std::span<const DomainEntry> table, int value)
{
    for (const DomainEntry& entry : table) {
        if (entry.value == value) {
            return true;
        }
    }
    return false;
}

const char* KeypadKeyLabel(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= kKeyCodeCount) {
        return "";
    }
    return kKeyLabels[static_cast<std::size_t>(keyIndex)];
}

const PumpMakerFacts& FactsFor(int pumpMaker)
{
    for (const PumpMakerRow& row : kPumpMakerRows) {
        if (row.entry.value == pumpMaker) return row.facts;
    }
    // An unknown maker such as 9 gets the APS facts, 7 hoses in the file; 0 is a row of its own
    // with 8.
    return kPumpMakerRows[kApsRow].facts;
}

}  // namespace orvo
