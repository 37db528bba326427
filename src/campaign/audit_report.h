#pragma once
// The audit's outcome written out: plain text for the terminal and CSV for a spreadsheet. Texts
// of the system files and consoles (Windows-1252) are written as UTF-8; reasons (the program's
// and the C library's texts) are UTF-8 already and go as they stand. A CSV cell that a spreadsheet would
// take for a formula (beginning with = + - @, a tab or a CR) gets a leading apostrophe, unless it
// is a plain number such as a negative clock offset.

#include "campaign/audit.h"

#include <string>

namespace orvo::campaign {

// One row per difference; a station without differences (or not audited) has one row whose
// item and field are empty.
std::string AuditCsv(const AuditReport& report);
std::string AuditText(const AuditReport& report);

// A cell of the CSV: guarded against formulas, then quoted where it must be.
std::string AuditCsvCell(const std::string& text);

// "+3 s", "-75 s", "0 s"; "unknown" when the clock could not be read.
std::string ClockOffsetText(const std::optional<std::int64_t>& seconds);

}  // namespace orvo::campaign
