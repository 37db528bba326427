#pragma once
// Comparing the open system with the console: the console's whole configuration is read with
// the retrieve-all reads into a scratch document and compared field by field with the open
// system, which is not touched. Verify after sending reads back and compares only the items
// the update wrote.

#include "model/config_diff.h"
#include "protocol/sequences.h"

#include <string>
#include <vector>

namespace orvo {

class COrvoConfigureDoc;
class Connection;
class Messages;

inline constexpr const char* kNoDifferencesText = "No differences.";
inline constexpr const char* kVerificationPassedText = "Verification passed.";
inline constexpr const char* kConsoleSide = "console";
inline constexpr const char* kFileSide = "file";

struct ConsoleComparison {
    int result = 0;  // 0 read; else the result of the failing read, or kNotConnected
    // left: the console, right: the open system
    std::vector<FieldDifference> differences;
    bool Same() const { return result == 0 && differences.empty(); }
};

// Reads the console's configuration into a copy of doc's record, so fields the console does
// not report (the items its pump maker has not) keep the system's values. The failure box of
// a read is shown, the success box is not.
int ReadConsoleConfig(const COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                      const SequenceOptions& options, ConsoleConfig& console);

// Reads the console and compares every configuration item with doc.
ConsoleComparison CompareWithConsole(const COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                                     const SequenceOptions& options = {});

// The items an update-all of doc writes: every item, the keypad setup only with keypad setup
// enabled, blend ratios only for Tokheim and Bennett, the Tokheim pump types only for Tokheim.
ConfigItems ItemsSentBy(const COrvoConfigureDoc& doc);

// After an update-all of doc: reads the console back and compares the items that were sent.
ConsoleComparison VerifySent(const COrvoConfigureDoc& doc, Connection* connection, Messages& messages,
                             const SequenceOptions& options = {});

// One line per difference, "Prices, product 3, Self: console 1.999, file 2.049".
std::vector<std::string> ComparisonLines(const std::vector<FieldDifference>& differences);

// Shows the outcome of a verification: "Verification passed." with the information icon, or
// with the error icon the differing fields, or that the console could not be read back.
void ReportVerification(const ConsoleComparison& verification, Messages& messages);

}  // namespace orvo
