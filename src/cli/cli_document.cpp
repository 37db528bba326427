/*
 * Wraps the document's open and save calls for the command line: a failed DocResult becomes text
 * on err and a plain bool for the caller. Two wordings live side by side, the one-line form with
 * the verb from PrintFileError and the desktop's form for commands that talk to a console. A
 * transfer starts with OpenForTransfer or OpenToSend and ends in SaveAfterTransfer, which turns to
 * SaveRecoveryCopy when the file itself cannot take the result.
 */
#include "cli/cli_document.h"

#include "model/identity_checks.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"

#include <ctime>
#include <filesystem>
#include <ostream>

namespace orvo::cli {

void PrintFileError(const std::string& verb, const DocResult& result, std::ostream& err, const std::string& prefix)
{
    err << "orvoconf " << verb << ": ";
    if (!prefix.empty()) {
        err << prefix << ' ';
    }
    err << result.message;
    if (!result.detail.empty()) {
        err << " (" << result.detail << ")";
    }
    err << '\n';
}

void WarnAboutLongLines(const std::string& verb, const COrvoConfigureDoc& doc, std::ostream& err)
{
    for (const std::string& warning :
         LongIdentityLineWarnings(doc.m_strSystemName, doc.m_strLocation, doc.m_strTelephone)) {
        err << "orvoconf " << verb << ": warning: " << warning << '\n';
    }
}

bool OpenSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err)
{
    const DocResult result = doc.OnOpenDocument(path);
    if (!result.ok) {
        PrintFileError(verb, result, err);
    }
    return result.ok;
}

bool SaveSystem(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                const std::string& prefix)
{
    const DocResult result = doc.OnSaveDocument(path);
    if (!result.ok) {
        PrintFileError(verb, result, err, prefix);
    } else {
        // The warnings do not change the result: the file is saved by now.
        WarnAboutLongLines(verb, doc, err);
    }
    return result.ok;
}

bool OpenForTransfer(const std::string& path, COrvoConfigureDoc& doc, std::ostream& err)
{
    const DocResult opened = doc.OnOpenDocument(path);
    if (!opened.ok) {
        err << "orvoconf: " << opened.message << '\n';
        if (!opened.detail.empty()) err << "  " << opened.detail << '\n';
    }
    return opened.ok;
}

void PrintNotASystemFile(const std::string& path, std::ostream& err)
{
    err << "orvoconf: " << path << " is not a system file.\n";
}

bool OpenToSend(const std::string& path, COrvoConfigureDoc& doc, std::ostream& err)
{
    if (!OpenForTransfer(path, doc, err)) return false;
    // Opening can succeed on text that is no system file, so the kind is tested apart from the
    // open.
    if (doc.OpenedSystemFile()) return true;
    PrintNotASystemFile(path, err);
    return false;
}

bool SaveAfterTransfer(const std::string& verb, const std::string& path, COrvoConfigureDoc& doc, std::ostream& err,
                       const std::string& what)
{
    const DocResult saved = doc.SaveIfUnchanged(path);
    if (saved.ok) return true;
    if (saved.changedMeanwhile) {
        err << saved.message << '\n';
    } else {
        err << "Unable to save configuration to disk. Disk may be full or write protected.\n";
        if (!saved.detail.empty()) err << "  " << saved.detail << '\n';
    }
    // Whether the copy worked is only printed, not returned: false from here means that the file
    // at path does not hold the exchange's result, copy or not.
    SaveRecoveryCopy(verb, path, doc, err, what);
    return false;
}

bool SaveRecoveryCopy(const std::string& verb, const std::string& path, const COrvoConfigureDoc& doc,
                      std::ostream& err, const std::string& what)
{
    std::string folder = LoadProgramSettings(*SettingsScope().Open()).defaultDirectory;
    if (folder.empty()) folder = ".";
    EnsureStandardFolder(folder);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    // When strftime returns 0 the buffer's contents are unspecified, so it is emptied below; the
    // file name then has no time in it but is still usable.
    if (localtime_r(&now, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) {
        stamp[0] = '\0';
    }
    std::string stem = std::filesystem::path(path).stem().string();
    if (stem.empty()) stem = "system";
    const std::string recovery =
        (std::filesystem::path(folder) / (stem + " (recovered " + stamp + ").ocf")).string();
    // doc is const and the save works on a modifiable document, so whatever saving changes in it
    // stays out of the caller's.
    COrvoConfigureDoc copy = doc;
    const DocResult saved = copy.OnSaveDocument(recovery);
    if (!saved.ok) {
        PrintFileError(verb, saved, err, "no recovery copy either:");
        return false;
    }
    err << "orvoconf " << verb << ": " << what << " was saved to " << recovery << '\n';
    return true;
}

}  // namespace orvo::cli
