#pragma once
// The history copy both front ends keep after a successful retrieve or send: an entry of the
// system's history when the program keeps history, nothing when it does not or when the system
// has no file yet (there is no place for its history).

#include "model/system_history.h"

#include <ctime>
#include <string>

namespace orvo {

// ok with an empty path when nothing was to be kept; on failure the message and the system's
// reason for a warning, the retrieve or send itself has succeeded.
HistoryResult KeepHistoryCopy(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind,
                              bool keepHistory, std::time_t when = std::time(nullptr));

}  // namespace orvo
