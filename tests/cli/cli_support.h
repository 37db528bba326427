#pragma once
// What the in-process tests of orvoconf share: one private settings folder for the whole test
// program, the tool run on strings, and reading a file whole.

#include <string>
#include <vector>

namespace orvo::cli::test {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// orvoconf with these arguments (no program name), `input` as standard input; interactive
// and errorTerminal stand for a terminal on standard input and on the error stream.
Outcome RunOrvoconf(const std::vector<std::string>& args, const std::string& input = {}, bool interactive = false,
                    bool errorTerminal = false);

// The folder XDG_CONFIG_HOME points at for every test of this program; empty if it could not
// be made.
const std::string& ConfigHome();

std::string Slurp(const std::string& path);

}  // namespace orvo::cli::test
