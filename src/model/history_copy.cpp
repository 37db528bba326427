/*
 * Passes the request on to AddHistoryEntry and its result back unchanged, or returns a default
 * HistoryResult without calling it.
 */
#include "model/history_copy.h"

namespace orvo {

HistoryResult KeepHistoryCopy(const COrvoConfigureDoc& doc, const std::string& systemPath, HistoryKind kind,
                              bool keepHistory, std::time_t when)
{
    if (!keepHistory || systemPath.empty()) return {};
    return AddHistoryEntry(doc, systemPath, kind, when);
}

}  // namespace orvo
