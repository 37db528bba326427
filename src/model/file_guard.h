#pragma once
// Rules every file of ours is opened under, whoever writes it: a symlink in a shared sticky
// folder (such as /tmp) is followed only when it belongs to the user or to the folder's owner,
// as the kernel's protected_symlinks does, so another user's link cannot aim our write or read
// at a file of the user's choosing; and what we read must be a regular file of sane size.

#include <cstddef>
#include <string>

namespace orvo {

// A system file is about 6 kB; anything this large is not one and is never read into memory.
inline constexpr std::size_t kMaxReadableFileSize = 16u * 1024u * 1024u;

// False when path is a symlink that the rule above forbids following.
bool SymlinkMayBeFollowed(const std::string& path);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace orvo
