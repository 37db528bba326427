#pragma once
// The file --trace writes: never one of the command's own files, never anything that reads as
// a system file, and always appended to.

#include <cstdio>
#include <string>
#include <vector>

namespace orvo::cli {

// Empty when `trace` may be written; else why not. `positional` are the command's own
// arguments (its system file among them).
std::string TraceTargetProblem(const std::string& trace, const std::vector<std::string>& positional);

// Opens for appending (created 0644 when absent); null with `problem` saying why. A folder, a
// named pipe or a socket is refused: only a file or a device (/dev/null) takes a trace.
std::FILE* OpenTraceFile(const std::string& trace, std::string& problem);

}  // namespace orvo::cli
