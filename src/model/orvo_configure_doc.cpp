#include "model/orvo_configure_doc.h"

#include "model/report.h"
#include "model/system_file.h"

namespace orvo {

COrvoConfigureDoc::COrvoConfigureDoc() = default;

void COrvoConfigureDoc::DeleteContents()
{
    m_strSystemName.clear();
    m_strLocation.clear();
    m_strTelephone.clear();
    m_bDirectConnection = 0;
    m_bKeypadSetup = 0;
    m_strLastSync = kNeverSynchronized;
    m_bNeedsSync = 0;
    m_config.ResetAll();
}

bool COrvoConfigureDoc::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    m_title = "Untitled";
    m_modified = false;
    return true;
}

DocResult COrvoConfigureDoc::OnOpenDocument(const std::string&) { return {}; }
DocResult COrvoConfigureDoc::OnSaveDocument(const std::string&) { return {}; }
int COrvoConfigureDoc::WriteReport() const { return 1; }

void COrvoConfigureDoc::SetPathName(const std::string& path, bool addToRecent)
{
    m_pathName = path;
    const std::size_t slash = path.find_last_of('/');
    m_title = slash == std::string::npos ? path : path.substr(slash + 1);
    if (addToRecent && m_recentHook) {
        m_recentHook(path);
    }
}

std::string COrvoConfigureDoc::FormatLastSync(std::time_t) { return {}; }

}  // namespace orvo
