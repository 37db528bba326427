#pragma once
// A system as JSON (UTF-8), in the key order of `orvoconf dump`, and partial JSON of the same
// schema applied through the record's validating setters.

#include "model/orvo_configure_doc.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

namespace orvo::cli {

nlohmann::ordered_json SystemToJson(const COrvoConfigureDoc& doc);

// Applies any subset of the keys (arrays at their full length) to doc. Returns "" on success,
// otherwise the first refusal naming the field ("pumps[3].hoses[7].percent: 150 is not within
// 0..100"); doc may then be partly changed, so callers apply to a copy. Changing any
// configuration item marks the system as needing synchronisation unless needsSync is given.
std::string ApplyJson(const nlohmann::json& changes, COrvoConfigureDoc& doc);

// Parses JSON text as apply reads it: invalid JSON throws nlohmann::json::exception, and an
// object that names a key twice (which plain parsing would settle silently, last one wins)
// is refused too, naming the key.
nlohmann::json ParseChangesJson(std::istream& in);

// ParseChangesJson as `orvoconf apply` reads its changes: false, with the reason in error, for
// anything that is not valid JSON (bad syntax, a key given twice, a number out of range).
bool ReadChangesJson(std::istream& in, nlohmann::json& changes, std::string& error);

// Line breaks as the system file keeps them: a lone CR or LF becomes CR LF.
std::string WithCrLf(std::string_view text);

}  // namespace orvo::cli
