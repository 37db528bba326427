#pragma once
// Serial lines reached through a serial device server: "tcp://HOST:PORT" carries the line's
// bytes as they are; "rfc2217://HOST:PORT" speaks Telnet with the COM-port option, sets the far
// port's line (9600 8N1, no flow control) and escapes 0xFF. Both are SerialDevices with the
// time-outs, cancelling and purging of the termios one.

#include "link/serial_device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvo {

struct NetworkPort {
    bool telnet = false;  // rfc2217://
    std::string host;
    std::string service;  // the port number as text
};

// True for names that start with tcp:// or rfc2217://.
bool IsNetworkPortName(const std::string& name);
// False with a reason when the name is not scheme://HOST:PORT ([v6] hosts allowed).
bool ParseNetworkPort(const std::string& name, NetworkPort& port, std::string& error);

// What the server said to the line settings we sent (rfc2217 only).
struct ComPortAnswers {
    bool asked = false;
    int answered = 0;  // how many of the five settings got an answer
    std::uint32_t baudRate = 0;
    int dataSize = 0;
    int parity = 0;    // 1 none, 2 odd, 3 even, 4 mark, 5 space
    int stopSize = 0;  // 1 one, 2 two, 3 one and a half
    int control = 0;   // 1 no flow control
};

class NetworkDevice : public SerialDevice {
public:
    // What went wrong at the last Open, for a person: "name not found: ...", "connection
    // refused", "no answer within 5000 ms".
    std::string OpenDetail() const override = 0;
    virtual ComPortAnswers Answers() const = 0;
};

struct NetworkTimings {
    int connectMs = 5000;         // TCP connect
    int settingsAnswerMs = 1000;  // wait for the server's answer to the line settings
};

std::shared_ptr<NetworkDevice> MakeNetworkDevice(NetworkTimings timings = {});

// The device for whatever a port name resolves to: a network device for tcp:// and
// rfc2217://, the termios one otherwise. Chosen at Open, when the path is known.
std::shared_ptr<SerialDevice> MakePortDevice();

}  // namespace orvo
