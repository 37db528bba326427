#include "model/system_file.h"

#include "model/orvo_configure_doc.h"

namespace orvo {

std::string WriteSystemFile(const COrvoConfigureDoc&) { return {}; }
void ReadSystemFile(std::string_view, COrvoConfigureDoc&) {}
int BringDocumentIntoDomains(COrvoConfigureDoc& doc) { return doc.m_config.BringIntoDomains(); }

}  // namespace orvo
