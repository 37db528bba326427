/*
 * Decides whether a path may take the trace and opens it for appending. TraceTargetProblem
 * compares the path with the command's own files and looks for a system file by name and by
 * content; OpenTraceFile then refuses a folder, a named pipe or a socket. The two are separate
 * steps: OpenTraceFile does not repeat the first check, so that one must be made before it.
 */
#include "cli/trace_file.h"

#include "model/system_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo::cli {

namespace {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    // Device and inode numbers match for links too, which a comparison of the path texts would
    // miss.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    // Not there yet (a retrieve into a new file): compare where they would be.
    std::error_code ea;
    std::error_code eb;
    const fs::path pa = fs::weakly_canonical(a, ea);
    const fs::path pb = fs::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

bool HasSystemFileName(const std::string& path)
{
    // Only the last path component counts: "a/Site.OCF" is a match, "x.ocf/log" is not.
    const std::string name = fs::path(path).filename().string();
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ocf";
}

// A system file starts with its first section header.
bool ReadsAsSystemFile(const std::string& path)
{
    struct stat st {};
    // Anything but a regular file is left unopened here: a read from a named pipe could wait for
    // ever.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[11] = {};
    in.read(head, sizeof head);
    return IsSystemFileText(std::string_view(head, static_cast<std::size_t>(in.gcount())));
}

}  // namespace

std::string TraceTargetProblem(const std::string& trace, const std::vector<std::string>& positional)
{
    for (const std::string& arg : positional) {
        if (SameFile(trace, arg)) return "the trace " + trace + " is the command's own file " + arg;
    }
    if (HasSystemFileName(trace) || ReadsAsSystemFile(trace)) {
        return "the trace " + trace + " would be written into a system file; name another file";
    }
    return {};
}

std::FILE* OpenTraceFile(const std::string& trace, std::string& problem)
{
    problem.clear();
    const auto refused = [&problem](mode_t mode) {
        if (S_ISDIR(mode)) problem = std::strerror(EISDIR);
        if (S_ISFIFO(mode)) problem = "it is a named pipe (FIFO), not a file";
        if (S_ISSOCK(mode)) problem = "it is a socket, not a file";
        return !problem.empty();
    };
    // Looked at before opening: opening a named pipe for writing waits for a reader.
    struct stat st {};
    if (::stat(trace.c_str(), &st) == 0 && refused(st.st_mode)) return nullptr;
    // O_NONBLOCK keeps the open from waiting if the path has become a named pipe since the check.
    const int fd = ::open(trace.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return nullptr;
    }
    // Checks the opened descriptor itself, since the path may have come to name something else
    // after the first look.
    if (::fstat(fd, &st) != 0 || refused(st.st_mode)) {
        if (problem.empty()) problem = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);  // blocking again: a slow disk must not lose lines
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        problem = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

}  // namespace orvo::cli
