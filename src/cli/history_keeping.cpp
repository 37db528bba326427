/*
 * Ties console commands to the history copies and to the record of which console belongs to a
 * station. AdmitConsoleFor decides whether the console that answered may be sent the system, and a
 * refusal stops the send. Trouble in keeping a copy or recording a console is only a warning on
 * err.
 */
#include "cli/history_keeping.h"

#include "model/console_identity.h"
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
    const HistoryResult kept = KeepHistoryCopy(doc, path, kind, KeepHistoryEnabled());
    if (!kept.ok) {
        err << "orvoconf: warning: no history copy kept: " << kept.message;
        if (!kept.detail.empty()) err << " (" << kept.detail << ")";
        err << '\n';
    }
}

bool AdmitConsoleFor(const std::string& path, const COrvoConfigureDoc& doc, bool accept, std::ostream& err,
                     bool record)
{
    ConsoleAdmission admission;
    // The dry run only asks CheckConsole and refuses just kOther without accept. Other outcomes
    // leave the default admission untouched, so that default has to count as admitted.
    if (record) {
        admission = AdmitConsole(path, doc.m_config, accept);
    } else if (const ConsoleCheck check = CheckConsole(path, doc.m_config);
               check.match == ConsoleMatch::kOther && !accept) {
        admission = {false, check.Refusal(), {}};
    }
    if (!admission.admitted) {
        err << "orvoconf: " << admission.refusal << "\n"
            << "  Nothing was sent. If this is the station's console now, give --accept-console.\n";
        return false;
    }
    if (!admission.warning.empty()) err << "orvoconf: warning: " << admission.warning << '\n';
    return true;
}

void RecordConsoleFor(const std::string& path, const COrvoConfigureDoc& doc, std::ostream& err)
{
    // Relies on the identification that log-in put into doc, so it belongs after a successful
    // connection.
    const std::string trouble = RecordConsole(StationOfPath(path), IdentityOf(doc.m_config));
    if (!trouble.empty()) err << "orvoconf: warning: " << trouble << '\n';
}

}  // namespace orvo::cli
