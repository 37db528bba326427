#include "model/report.h"

#include "model/orvo_configure_doc.h"

namespace orvo {

std::string ReportText(const COrvoConfigureDoc&) { return {}; }

}  // namespace orvo
