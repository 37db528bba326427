/*
 * Reads the keep-history setting afresh for each copy and reports a copy that failed as a one-line
 * warning, with no result for the caller to act on.
 */
#include "cli/history_keeping.h"

#include "model/history_copy.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"

#include <ostream>

namespace orvo::cli {

bool KeepHistoryEnabled()
{
    const auto settings = SettingsScope().Open();
    return LoadProgramSettings(*settings).keepHistory;
}

void KeepHistory(const COrvoConfigureDoc& doc, const std::string& path, HistoryKind kind, std::ostream& err)
{
    // Called even when the setting is off, which is passed along as an argument.
    const HistoryResult kept = KeepHistoryCopy(doc, path, kind, KeepHistoryEnabled());
    if (!kept.ok) {
        err << "orvoconf: warning: no history copy kept: " << kept.message;
        if (!kept.detail.empty()) err << " (" << kept.detail << ")";
        err << '\n';
    }
}

}  // namespace orvo::cli
