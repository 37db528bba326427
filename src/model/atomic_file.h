#pragma once
// The operating-system side of reading and saving files. Saving never rewrites in place: a
// temporary file in the same folder, with the old file's permissions, is written, flushed and
// synced, then renamed over the old file and the folder is synced. A failure at any step
// removes the temporary file and leaves the old file untouched.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvo {

enum class FileStep { None, Open, Lock, Read, Create, Write, Sync, Rename };

struct FileResult {
    int systemError = 0;  // errno, 0 on success
    FileStep failedStep = FileStep::None;
    bool ok() const { return systemError == 0; }
};

// The write(2) used for the temporary file; tests put in one that fails midway.
using WriteFunction = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

// Reads the whole file under a shared advisory lock, so no cooperating writer changes it
// meanwhile; a file locked for writing gives EWOULDBLOCK at FileStep::Lock.
FileResult ReadFileLocked(const std::string& path, std::string& bytes);

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                               const WriteFunction& write = {});

}  // namespace orvo
