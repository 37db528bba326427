/*
 * Decides from the file status of a path and of its folder whether a symlink there may be
 * followed.
 */
#include "model/file_guard.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SymlinkMayBeFollowed(const std::string& path)
{
    struct stat link {};
    // A path that cannot be examined also gives true, so the result does not say that the file
    // exists.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return true;
    }
    struct stat folder {};
    if (::stat(FolderOf(path).c_str(), &folder) != 0) {
        return true;
    }
    // Both bits are required: a folder of mode 1777 counts as shared, 0777 or 1755 does not.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared) {
        return true;
    }
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace orvo
