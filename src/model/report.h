#pragma once
// The plain-text report of a system; every line ends with CR LF.

#include <string>

namespace orvo {

class COrvoConfigureDoc;

std::string ReportText(const COrvoConfigureDoc& doc);

}  // namespace orvo
