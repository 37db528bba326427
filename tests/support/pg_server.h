#pragma once
// A throw-away PostgreSQL server for one test program: initdb into a temporary folder and
// pg_ctl on a free loopback port, as the user running the tests; stopped and removed at the
// end. PostgreSQL refuses to run as root, so under root the server is not there and Skipped()
// says why; the suite is meant to run as an ordinary user.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvo::test {

class PgServer {
public:
    // sync: commits are synced as on a production server (a benchmark's figures); the tests'
    // server skips the syncs.
    explicit PgServer(bool sync = false) : m_sync(sync)
    {
        if (geteuid() == 0) {
            m_skipped = "PostgreSQL does not run as root; run the tests as an ordinary user";
            return;
        }
        m_bin = BinFolder();
        if (m_bin.empty()) {
            m_skipped = "no PostgreSQL server binaries (scripts/install-deps test installs them)";
            return;
        }
        char pattern[] = "/tmp/orvo-pg-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            m_skipped = "no temporary folder for the PostgreSQL server";
            return;
        }
        m_folder = pattern;
        if (!Run({m_bin + "/initdb", "-D", Data(), "-U", "orvo", "-A", "trust", "-E", "UTF8", "--no-locale",
                  "-N"})) {
            m_skipped = "initdb failed";
            return;
        }
        for (int tries = 0; tries < 5 && !Start(); ++tries) {
        }
        if (!m_running) m_skipped = "pg_ctl start failed (see " + m_folder + "/server.log)";
    }
    ~PgServer()
    {
        Stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs.
    const std::string& Skipped() const { return m_skipped; }
    int Port() const { return m_port; }
    std::string Uri(const std::string& database = "postgres") const
    {
        return "postgresql://orvo@127.0.0.1:" + std::to_string(m_port) + "/" + database;
    }

    // Starts again on the same port (after Stop), for the tests of a lost server.
    bool Start()
    {
        if (m_running) return true;
        if (m_port == 0) m_port = FreePort();
        m_running = Run({m_bin + "/pg_ctl", "-D", Data(), "-l", m_folder + "/server.log", "-w", "-s", "-o",
                         "-p " + std::to_string(m_port) + " -k " + m_folder + " -c listen_addresses=127.0.0.1" +
                             (m_sync ? "" : " -c fsync=off"),
                         "start"});
        if (!m_running) m_port = 0;
        return m_running;
    }
    void Stop()
    {
        if (!m_running) return;
        Run({m_bin + "/pg_ctl", "-D", Data(), "-w", "-s", "-m", "immediate", "stop"});
        m_running = false;
    }

private:
    std::string Data() const { return m_folder + "/data"; }

    static std::string BinFolder()
    {
        if (const char* bin = std::getenv("ORVO_PG_BIN"); bin != nullptr && *bin != '\0') return bin;
        std::string best;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
            const std::string bin = entry.path().string() + "/bin";
            if (std::filesystem::exists(bin + "/initdb") && bin > best) best = bin;
        }
        return best;
    }

    static int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        close(fd);
        return port;
    }

    // Runs a program without a shell; its output goes to the folder's log.
    bool Run(const std::vector<std::string>& args) const
    {
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            const std::string log = m_folder + "/commands.log";
            if (std::FILE* out = std::freopen(log.c_str(), "a", stdout)) {
                dup2(fileno(out), STDERR_FILENO);
            }
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_bin;
    std::string m_folder;
    std::string m_skipped;
    int m_port = 0;
    bool m_running = false;
    bool m_sync = false;
};

// The one server of a test program, started at its first use.
inline PgServer& SharedPgServer()
{
    static PgServer server;
    return server;
}

}  // namespace orvo::test

// Ends a test that needs the server, with the reason, when there is none.
#define ORVO_NEED_PG_SERVER()                                       \
    do {                                                            \
        if (!orvo::test::SharedPgServer().Skipped().empty())        \
            GTEST_SKIP() << orvo::test::SharedPgServer().Skipped(); \
    } while (false)
