#pragma once
// One option parser for orvoconf's verbs and orvo-sim: a table of options per program or verb,
// parsed by getopt_long, with the option lines of --help written from the same table. No Qt:
// orvo-sim uses it too.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::options {

struct OptionSpec {
    std::string name;         // "--port"
    std::string value;        // what follows it in --help ("NAME"); empty for a plain flag
    std::string help;         // may run over several lines ('\n')
    char shortName = 0;       // 'o' for -o; 0 for none
    bool repeatable = false;  // may be given more than once (every value is kept)
};
using OptionTable = std::vector<OptionSpec>;

// The options and positional arguments of one command line.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> values;  // by long name; "" for a flag

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    // The value given (the last one of a repeatable option).
    std::optional<std::string> Value(const std::string& name) const;
    const std::vector<std::string>& All(const std::string& name) const;
};

// Parses args (no program or verb name): "--opt value" and "--opt=value" alike, "-o value" for
// an option with a short name, "--" ends the options; options and positional arguments may be
// mixed. Abbreviated long names are refused, so a later option can never change what an old
// command line means. Empty with `parsed` filled in, or the problem in one line:
// "unknown option --x", "--port needs a value", "--yes takes no value", "--port is given twice".
std::string ParseOptions(const std::vector<std::string>& args, const OptionTable& table, ParsedArgs& parsed);

// The option lines of --help, one option (and its continuation lines) after another.
std::string OptionsHelp(const OptionTable& table);

// The tables joined, in order.
OptionTable Joined(std::initializer_list<const OptionTable*> tables);

}  // namespace orvo::options
