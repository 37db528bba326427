#pragma once
// orvoconf and orvo-sim as processes of their own, for the campaign tests that need real
// processes: killed runs, two runs at once, signals.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvo::campaign {

using namespace std::chrono_literals;

// Starts program with these arguments, standard output into out and standard error into
// log, XDG_CONFIG_HOME at config.
inline pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& config,
                   const std::string& out, const std::string& log)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The port lock files go into the test's folder, not the system's lock folder.
        setenv("ORVO_LOCK_DIR", config.substr(0, config.rfind('/')).c_str(), 1);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (outFd >= 0) dup2(outFd, 1);
        if (logFd >= 0) dup2(logFd, 2);
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(path.data());
        std::vector<std::string> copy = args;
        for (std::string& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::string& config, const std::string& log)
{
    return Start(ORVOCONF_PATH, args, config, log, log);
}

inline int WaitExit(pid_t child, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines of the console's frame log that contain both texts.
inline int Count(const std::string& log, const std::string& text, const std::string& also)
{
    std::istringstream in(Slurp(log));
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find(text) != std::string::npos && line.find(also) != std::string::npos ? 1 : 0;
    }
    return count;
}

// orvo-sim as a process of its own, paced like a 9600 baud line, logging every frame.
struct SimProcess {
    pid_t pid = -1;
    std::string out, log, device;
    SimProcess(const std::string& folder, const std::string& config, std::vector<std::string> extra = {})
        : out(folder + "/sim.out"), log(folder + "/sim.log")
    {
        std::vector<std::string> args = {"--pace", "--config", config};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = Start(ORVO_SIM_PATH, args, folder + "/config", out, log);
        for (int i = 0; i < 500 && device.empty(); ++i) {
            std::this_thread::sleep_for(10ms);
            std::istringstream in(Slurp(out));
            std::getline(in, device);
        }
    }
    ~SimProcess()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // Frames the console took in ("rx <" lines with their bytes; ACK and NAK carry none).
    int Frames() const { return Count(log, " rx < ", ": 02 "); }
    int PriceWrites() const { return Count(log, " rx < ", "class 12 code 04 "); }
};

}  // namespace orvo::campaign
