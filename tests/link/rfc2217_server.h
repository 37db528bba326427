/*
 * Plays the far end of a remote serial port so that client code can be tested without hardware.
 * One background thread accepts clients and serves them one after another: Serve() separates line
 * data from Telnet commands, and OnSub() records and answers the COM-port ones. Data goes to the
 * device if one could be opened, otherwise into a list for the test. The test thread reaches the
 * shared lists through locking methods that hand out copies, and the destructor stops the thread
 * before closing its descriptors.
 */
#pragma once
// A small Telnet COM-port (RFC 2217) server on loopback for the tests: it records the line
// settings the client asks for and answers them, undoes the 0xFF escaping, and either bridges
// the line to a device (a pseudo-terminal's slave) or keeps what it got for the test to read.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::test {

class Rfc2217Server {
public:
    // devicePath empty: no bridge. answer false: a server that never answers the settings.
    explicit Rfc2217Server(std::string devicePath = {}, bool answer = true)
        : m_devicePath(std::move(devicePath)), m_answer(answer)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one and getsockname() reads it back. The
        // socket already listens when the constructor returns, so a client can connect at once.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t size = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        // Started last, in the body: Run() needs both descriptors, and the mutex and lists
        // declared after m_thread must already be constructed.
        m_thread = std::thread([this] { Run(); });
    }
    ~Rfc2217Server()
    {
        // Nothing reads the event counter, so m_stop stays readable: Serve() leaves its loop on
        // it, and Run() then sees it too.
        std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_listen);
        ::close(m_stop);
    }

    int Port() const { return m_port; }
    std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }

    // Every COM-port command received: its code and value bytes.
    std::vector<std::vector<std::uint8_t>> Commands() const
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
    // The line's bytes as they arrived, unescaped (no bridge only).
    std::vector<std::uint8_t> Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Counts the doubled 0xFF bytes in the line data only; those inside a command's value are not
    // included.
    std::size_t RawEscapes() const { return m_escapes.load(); }
    int Connections() const { return m_connections.load(); }
    // Bytes the server sends to the client (escaped on the way) at the next chance.
    void Send(std::vector<std::uint8_t> bytes)
    {
        // Serve() looks at this queue at the start of each round, and its poll lasts at most 20
        // ms. Bytes queued while no client is connected wait for the next one.
        std::lock_guard lock(m_mutex);
        m_toSend.insert(m_toSend.end(), bytes.begin(), bytes.end());
        std::uint64_t one = 1;
        (void)one;
    }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
            int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ++m_connections;
            Serve(client);
            ::close(client);
        }
    }

    void Serve(int client)
    {
        int device = -1;
        if (!m_devicePath.empty()) {
            device = ::open(m_devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (device >= 0) {
                // Raw mode keeps the terminal from changing, echoing or interpreting the bytes
                // that pass through. If the device cannot be opened, the data is collected as if
                // no bridge had been asked for.
                termios t{};
                ::tcgetattr(device, &t);
                ::cfmakeraw(&t);
                ::tcsetattr(device, TCSANOW, &t);
            }
        }
        // Declared outside the loop because a Telnet sequence may be split between two recv()
        // calls; each connection starts afresh.
        enum { kData, kIac, kOption, kSub, kSubIac } state = kData;
        std::vector<std::uint8_t> sub;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_toSend.empty()) {
                    SendEscaped(client, m_toSend.data(), m_toSend.size());
                    m_toSend.clear();
                }
            }
            // The device comes last so that it can be left out by passing a count of 2.
            pollfd fds[3] = {{client, POLLIN, 0}, {m_stop, POLLIN, 0}, {device, POLLIN, 0}};
            if (::poll(fds, device >= 0 ? 3 : 2, 20) < 0 || fds[1].revents != 0) break;
            if (device >= 0 && (fds[2].revents & POLLIN)) {
                std::uint8_t chunk[512];
                const ssize_t got = ::read(device, chunk, sizeof chunk);
                if (got > 0) SendEscaped(client, chunk, static_cast<std::size_t>(got));
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) == 0) continue;
            std::uint8_t chunk[512];
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            // 0 means that the client has closed the connection, a negative value an error; either
            // ends this connection only.
            if (got <= 0) break;
            std::vector<std::uint8_t> data;
            for (ssize_t i = 0; i < got; ++i) {
                const std::uint8_t b = chunk[i];
                // The bytes 41 FF FF 42 give the data 41 FF 42 and one counted escape.
                switch (state) {
                case kData:
                    if (b == 0xFF)
                        state = kIac;
                    else
                        data.push_back(b);
                    break;
                case kIac:
                    if (b == 0xFF) {
                        data.push_back(b);
                        ++m_escapes;
                        state = kData;
                    } else if (b == 250) {
                        sub.clear();
                        state = kSub;
                    } else if (b >= 251) {
                        // WILL, WONT, DO and DONT are followed by one option byte, which kOption
                        // drops. The server sends no reply to such a negotiation.
                        state = kOption;
                    } else {
                        state = kData;
                    }
                    break;
                case kOption: state = kData; break;
                case kSub:
                    if (b == 0xFF)
                        state = kSubIac;
                    else
                        sub.push_back(b);
                    break;
                case kSubIac:
                    // FF 240 ends the command; after any other byte it continues with that byte as
                    // a value, so a doubled FF is stored once.
                    if (b == 240) {
                        OnSub(client, sub);
                        state = kData;
                    } else {
                        sub.push_back(b);
                        state = kSub;
                    }
                    break;
                }
            }
            if (data.empty()) continue;
            if (device >= 0) {
                [[maybe_unused]] auto ignored = ::write(device, data.data(), data.size());
            } else {
                std::lock_guard lock(m_mutex);
                m_received.insert(m_received.end(), data.begin(), data.end());
            }
        }
        if (device >= 0) ::close(device);
    }

    void OnSub(int client, const std::vector<std::uint8_t>& sub)
    {
        // Needs the COM-port option number 44 and a command code behind it; other options are
        // ignored.
        if (sub.size() < 2 || sub[0] != 44) return;
        {
            std::lock_guard lock(m_mutex);
            // Stored without the 44 and before the m_answer check, so a silent server still shows
            // what was asked. A request for 9600 baud is kept as 1, 0, 0, 37, 128, since 37 * 256
            // + 128 = 9600.
            m_commands.emplace_back(sub.begin() + 1, sub.end());
        }
        if (!m_answer) return;
        // The reply code is the command plus 100 and the value is sent back unchanged: command 1
        // is answered with 101 and the same four bytes. The setting is not applied to the device.
        std::vector<std::uint8_t> reply = {0xFF, 250, 44, static_cast<std::uint8_t>(sub[1] + 100)};
        for (std::size_t i = 2; i < sub.size(); ++i) {
            reply.push_back(sub[i]);
            // An FF in the value must be doubled, or the client would take it for the start of a
            // Telnet command.
            if (sub[i] == 0xFF) reply.push_back(0xFF);
        }
        reply.insert(reply.end(), {0xFF, 240});
        [[maybe_unused]] auto ignored = ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    static void SendEscaped(int client, const std::uint8_t* bytes, std::size_t n)
    {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(bytes[i]);
            if (bytes[i] == 0xFF) out.push_back(0xFF);
        }
        // MSG_NOSIGNAL turns a send to a client that has gone into an error; SIGPIPE would end the
        // whole test program.
        [[maybe_unused]] auto ignored = ::send(client, out.data(), out.size(), MSG_NOSIGNAL);
    }

    const std::string m_devicePath;
    const bool m_answer;
    int m_listen = -1;
    int m_stop = -1;
    int m_port = 0;
    std::thread m_thread;
    // Guards m_commands, m_received and m_toSend; the two counters are atomic instead. Mutable so
    // that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_commands;
    std::vector<std::uint8_t> m_received;
    std::vector<std::uint8_t> m_toSend;
    std::atomic<std::size_t> m_escapes{0};
    std::atomic<int> m_connections{0};
};

}  // namespace orvo::test
