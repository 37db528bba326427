#pragma once
// A database server that takes the connection and never says a word: a listening socket on a
// free loopback port that is never read. Closed, it lets go of its callers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace orvo::test {

class SilentServer {
public:
    SilentServer() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_socket, 8) == 0 && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { Close(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Uri(const std::string& extra = {}) const
    {
        return "postgresql://orvo@127.0.0.1:" + std::to_string(m_port) + "/fleet" + extra;
    }
    bool Listening() const { return m_port != 0; }
    void Close()
    {
        if (m_socket >= 0) close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
    int m_port = 0;
};

}  // namespace orvo::test
