/*
 * Runs the orvoconf command line inside the test process on string streams and hands back its exit
 * code and both outputs. A static object points the settings folder at a temporary directory
 * before main and removes it at exit.
 */
#include "cli_support.h"

#include "cli/command.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvo::cli::test {

namespace {

// QSettings finds its folder once per process, so the folder is set before any test runs.
struct PrivateConfigHome {
    PrivateConfigHome()
    {
        // mkdtemp writes the final name into this array, so it must be writable. If it fails, dir
        // stays empty and XDG_CONFIG_HOME is left alone.
        char pattern[] = "/tmp/orvo-cli-tests-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) {
            dir = made;
            ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        }
    }
    ~PrivateConfigHome()
    {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};
const PrivateConfigHome configHome;

}  // namespace

Outcome RunOrvoconf(const std::vector<std::string>& args, const std::string& input, bool interactive,
                    bool errorTerminal)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliIo io{in, out, err, interactive};
    io.errorTerminal = errorTerminal;
    const int code = RunCli(args, io);
    return {code, out.str(), err.str()};
}

const std::string& ConfigHome() { return configHome.dir; }

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace orvo::cli::test
