#pragma once
// The operating-system side of reading and saving files. Saving keeps what the file is: a file
// the user may not write is refused; otherwise a temporary file in the same folder, with the old
// file's owner, group and mode, is written, flushed and synced, then renamed over the old file
// (through a symlink: over its target) and the folder is synced. Where a rename would lose
// something (hard links, an owner we cannot give back, a folder we cannot write) the file is
// rewritten in place after a synced copy of the new content, so a crash leaves the old file or
// the copy. A failure at any step removes the temporary file and leaves the old file untouched.
// Only regular files are read, at most kMaxReadableFileSize bytes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvo {

enum class FileStep { kNone, kOpen, kLock, kRead, kCreate, kWrite, kSync, kRename };

// What we refuse although the system would allow it.
enum class FileRefusal { kNone, kNotRegular, kTooLarge, kChanged };

struct FileResult {
    int systemError = 0;  // errno, 0 on success
    FileStep failedStep = FileStep::kNone;
    FileRefusal refusal = FileRefusal::kNone;
    bool Ok() const { return systemError == 0 && refusal == FileRefusal::kNone; }
};

// The write(2) used for the temporary file; tests put in one that fails midway.
using WriteFunction = std::function<ssize_t(int fd, const char* data, std::size_t size)>;

// Reads the whole file under a shared advisory lock, so no cooperating writer changes it
// meanwhile; a file locked for writing gives EWOULDBLOCK at FileStep::kLock.
FileResult ReadFileLocked(const std::string& path, std::string& bytes);

// The checks a save makes before it writes anything, without writing: ok when it may proceed.
FileResult CheckWritable(const std::string& path);

// Where the copy of an in-place save goes when the file's own folder cannot take it.
std::string FallbackCopyFolder();

// What a file must still hold for a save to go ahead: the bytes it held when it was read, or
// nothing at all (it did not exist).
struct ExpectedContent {
    bool exists = false;
    std::string bytes;
};

// With expected, the file is compared under the save's exclusive lock and a file that holds
// anything else is left as it is (FileRefusal::kChanged).
FileResult WriteFileAtomically(const std::string& path, std::string_view bytes, const WriteFunction& write = {},
                               const ExpectedContent* expected = nullptr);

}  // namespace orvo
