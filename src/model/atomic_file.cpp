#include "model/atomic_file.h"

namespace orvo {

FileResult ReadFileLocked(const std::string&, std::string&) { return {}; }
FileResult WriteFileAtomically(const std::string&, std::string_view, const WriteFunction&) { return {}; }

}  // namespace orvo
