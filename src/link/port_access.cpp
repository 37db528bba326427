/*
 * Turns a refused open into a reason and a remedy the user can act on. DeniedAccessAdvice stats
 * the path and takes one of three branches: the stat failed, the device's group could grant
 * access, or the device needs a udev rule. The helpers turn ids, mode bits and paths into the text
 * for both parts.
 */
#include "link/port_access.h"

#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr const char* kSerialGroup = "dialout";

std::string UserName()
{
    // The effective user is the one an open is checked against. Without a passwd entry, the
    // literal $USER stays in the command for the shell to expand.
    if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
    return "$USER";
}

std::string OwnerName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    if (const group* g = ::getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

// "crw-rw----", as ls shows it.
std::string ModeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    // Bit 0 tests 0400 (owner read) and bit 8 tests 0001 (others execute), so 0660 gives
    // "rw-rw----".
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) != 0 ? letters[bit] : '-';
    return text;
}

std::string KernelName(const std::string& path)
{
    std::string real = path;
    // A udev KERNEL match needs the node's own name, so a link to /dev/ttyUSB0 must yield
    // "ttyUSB0". With a null buffer realpath allocates the result, hence the free.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const auto slash = real.rfind('/');
    return slash == std::string::npos ? real : real.substr(slash + 1);
}

std::string JoinGroup(const std::string& group, const std::string& user)
{
    // Without -a, -G would replace the user's other supplementary groups.
    return "sudo usermod -aG " + group + " " + user +
           ", then log out and in again (the new group counts from a new login)";
}

}  // namespace

AccessAdvice DeniedAccessAdvice(const std::string& devicePath)
{
    const std::string user = UserName();
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0) {
        return {user + " may not open " + devicePath, JoinGroup(kSerialGroup, user)};
    }
    const std::string group = GroupName(st.st_gid);
    // Both bits are needed: mode 0640 masks to 0040, not 0060, and falls through to the udev rule.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // The root group is never a remedy: its members may read and write far more than a port.
    if (groupMayUse && st.st_gid != 0) {
        return {user + " may not open " + devicePath + ": not in the " + group + " group", JoinGroup(group, user)};
    }
    return {user + " may not open " + devicePath + ": it belongs to " + OwnerName(st.st_uid) + ":" + group +
                " with mode " + ModeText(st.st_mode),
            "give the device to the " + std::string(kSerialGroup) +
                " group with a udev rule, e.g. /etc/udev/rules.d/99-orvo.rules with KERNEL==\"" +
                KernelName(devicePath) + "\", GROUP=\"" + kSerialGroup +
                "\", MODE=\"0660\", then sudo udevadm control --reload and sudo udevadm trigger (or replug the "
                "adapter); and " +
                JoinGroup(kSerialGroup, user)};
}

std::string DeniedAccessText(const std::string& devicePath)
{
    const AccessAdvice advice = DeniedAccessAdvice(devicePath);
    return "Permission denied: " + advice.detail + "; remedy: " + advice.remedy + ".";
}

}  // namespace orvo
