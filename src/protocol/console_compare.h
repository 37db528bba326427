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

inline constexpr const char* kNoDifferencesText = "No differences.";
inline constexpr const char* kVerificationPassedText = "Verification passed.";
inline constexpr const char* kConsoleSide = "console";
inline constexpr const char* kFileSide = "file";
inline constexpr const char* kNotReadBackText =
    "Verification failed: the console's configuration could not be read back.";

enum class ComparisonStatus {
    kSame,
    kDifferent,
    kReadFailed,  // the console could not be read (read says why)
};

struct ConsoleComparison {
    CommandResult result;  // done; else the result of the failing read, or not connected
    // left: the console, right: the open system
    std::vector<FieldDifference> differences;
    // How the read of the console ended; a read-back that names no item leaves it kRetrieved.
    RetrieveOutcome read;
    bool Same() const { return result.Ok() && differences.empty(); }
    ComparisonStatus Status() const
    {
        if (!result.Ok()) return ComparisonStatus::kReadFailed;
        return differences.empty() ? ComparisonStatus::kSame : ComparisonStatus::kDifferent;
    }
};

// Reads the console's configuration into a copy of doc's record, so fields the console does
// not report (the items its pump maker has not) keep the system's values. `console` is set
// only when every item was read.
RetrieveOutcome ReadConsoleConfig(const COrvoConfigureDoc& doc, Connection* connection,
                                  const SequenceOptions& options, ConsoleConfig& console);

// Reads the console and compares every configuration item with doc.
ConsoleComparison CompareWithConsole(const COrvoConfigureDoc& doc, Connection* connection,
                                     const SequenceOptions& options = {});

// The items an update-all of doc writes: every item, the keypad setup only with keypad setup
// enabled, blend ratios only for Tokheim and Bennett, the Tokheim pump types only for Tokheim.
ConfigItems ItemsSentBy(const COrvoConfigureDoc& doc);

// After an update-all of doc: reads the console back and compares the items that were sent.
ConsoleComparison VerifySent(const COrvoConfigureDoc& doc, Connection* connection,
                             const SequenceOptions& options = {});

// One line per difference, "Prices, product 3, Self: console 1.999, file 2.049".
std::vector<std::string> ComparisonLines(const std::vector<FieldDifference>& differences);

// What a verification came to: kVerificationPassedText when the console holds what was sent
// (Same()), else the differing fields, or that the console could not be read back.
std::string ReportVerification(const ConsoleComparison& verification);

}  // namespace orvo
