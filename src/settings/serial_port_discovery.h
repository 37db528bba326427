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

// What tells one adapter from another.
struct SerialPortDetails {
    std::string systemLocation;  // /dev/ttyUSB0
    std::string stableName;      // its /dev/serial/by-id name, else the location
    std::string description;     // "FT232R USB UART"
    std::string vidPid;          // "0403:6001", empty when not a USB device
    std::string serialNumber;    // "A50285BI"
};

std::vector<SerialPortDetails> DescribeSerialDevices();

// The details of a bound device for a port list: "FT232R USB UART (0403:6001, A50285BI)
// /dev/ttyUSB0" for a found adapter, "absent" for a device path that is not there, "network"
// for tcp:// and rfc2217://, else the device the path leads to.
std::string PortDetailsText(const std::string& boundDevice, const std::vector<SerialPortDetails>& found);

}  // namespace orvo
