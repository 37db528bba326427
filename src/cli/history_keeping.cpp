#include "cli/history_keeping.h"

#include "settings/program_settings.h"
#include "settings/settings_scope.h"

#include <ctime>
#include <ostream>

namespace orvo::cli {

bool KeepHistoryEnabled()
{
    const auto settings = SettingsScope().Open();
    return LoadProgramSettings(*settings).keepHistory;
}

void KeepHistory(const COrvoConfigureDoc& doc, const std::string& path, HistoryKind kind, std::ostream& err)
{
    if (!KeepHistoryEnabled()) {
        return;
    }
    const HistoryResult kept = AddHistoryEntry(doc, path, kind, std::time(nullptr));
    if (!kept.ok) {
        err << "orvoconf: warning: no history copy kept: " << kept.message;
        if (!kept.detail.empty()) err << " (" << kept.detail << ")";
        err << '\n';
    }
}

}  // namespace orvo::cli
