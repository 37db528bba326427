#pragma once
// Why this user may not open a serial device, and what would let them: their being added to
// the device's group where that group may read and write it, else a udev rule that gives the
// device to the dialout group. Never the root group.

#include <string>

namespace orvo {

struct AccessAdvice {
    std::string detail;  // "ann may not open /dev/ttyUSB0: it belongs to root:root with mode crw-------"
    std::string remedy;  // "sudo usermod -aG dialout ann, then log out and in again ..."
};

AccessAdvice DeniedAccessAdvice(const std::string& devicePath);

// Both in one line, for where a failed open is reported on one line.
std::string DeniedAccessText(const std::string& devicePath);

}  // namespace orvo
