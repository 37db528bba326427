#pragma once
// The audit report as JSON (orvoconf audit --output FILE.json), and read back for planning a
// campaign from it. Texts are UTF-8; the station files' own texts are converted from
// Windows-1252 on the way out and back on the way in; reasons and paths go as they stand.

#include "campaign/audit.h"

#include <cstddef>
#include <string>

namespace orvo::cli {

std::string AuditJson(const campaign::AuditReport& report);

// The report of AuditJson; false with the reason when the text is not such a report.
bool ReadAuditJson(const std::string& text, campaign::AuditReport& report, std::string& error);
// The same from a file of at most kMaxAuditBytes.
inline constexpr std::size_t kMaxAuditBytes = 64u * 1024 * 1024;
bool ReadAuditFile(const std::string& path, campaign::AuditReport& report, std::string& error);

}  // namespace orvo::cli
