/*
 * Moves a ConsoleConfig in and out of system files through a temporary COrvoConfigureDoc, which
 * does the actual reading and writing. A load takes only the document's configuration; a save
 * places the configuration in a document that supplies the station identity and writes that out.
 * Failure text is passed on only when error is not null.
 */
#include "sim/console_file.h"

#include "model/orvo_configure_doc.h"

#include <filesystem>

namespace orvo::sim {

namespace {

std::string Describe(const DocResult& result)
{
    return result.detail.empty() ? result.message : result.message + " (" + result.detail + ")";
}

}  // namespace

bool LoadConsoleFile(const std::string& path, ConsoleConfig& config, std::string* error)
{
    COrvoConfigureDoc doc;
    DocResult result = doc.OnOpenDocument(path);
    if (!result.ok) {
        if (error) *error = Describe(result);
        return false;
    }
    config = doc.m_config;
    return true;
}

bool SaveConsoleFile(const std::string& path, const ConsoleConfig& config, std::string* error)
{
    COrvoConfigureDoc doc;
    std::error_code ec;
    // With ec, exists reports trouble as false instead of throwing. A file that exists but does
    // not open also leads to a new document.
    if (!std::filesystem::exists(path, ec) || !doc.OnOpenDocument(path).ok) {
        doc.OnNewDocument();
        doc.m_strSystemName = "Simulated console";
        doc.m_bDirectConnection = 1;
    }
    doc.m_config = config;
    DocResult result = doc.OnSaveDocument(path);
    if (!result.ok) {
        if (error) *error = Describe(result);
        return false;
    }
    return true;
}

bool SaveStationConsoleFile(const std::string& path, const std::string& identityFrom, const ConsoleConfig& config,
                            std::string* error)
{
    COrvoConfigureDoc doc;
    // Opened before anything is written, so a failure here leaves path as it was.
    if (DocResult opened = doc.OnOpenDocument(identityFrom); !opened.ok) {
        if (error) *error = Describe(opened);
        return false;
    }
    doc.m_config = config;
    DocResult result = doc.OnSaveDocument(path);
    if (!result.ok) {
        if (error) *error = Describe(result);
        return false;
    }
    return true;
}

}  // namespace orvo::sim
