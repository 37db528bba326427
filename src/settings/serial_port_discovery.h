#pragma once
// The serial devices of this machine, as the port map binds them.

#include <QString>

#include <string>
#include <vector>

namespace orvo {

// Every serial device Qt finds (phantom ttyS ports are already left out), each by its
// /dev/serial/by-id name where udev gives one, so renumbering does not move it; ordered by
// device name (ttyS2 before ttyS10).
std::vector<std::string> DiscoverSerialDevices();

// The stable name of one device: the entry of byIdFolder that links to it, else the device.
std::string StableDeviceName(const QString& systemLocation,
                             const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));

}  // namespace orvo
