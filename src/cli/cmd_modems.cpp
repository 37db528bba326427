// orvoconf modems: the modem list, one "N<TAB>name<TAB>device" per line.
#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/modem_options.h"
#include "settings/program_settings.h"
#include "settings/settings_scope.h"

#include <ostream>

namespace orvo::cli {

namespace {

// The list alone goes to standard output and remarks go to the error stream, so a script can read
// the lines without filtering.
class ModemsCommand : public Command {
public:
    std::string Name() const override { return "modems"; }
    std::string Summary() const override { return "list the modems (numbers for --modem) and their devices"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf modems\n"
               "Lists the modems, one \"N<TAB>name<TAB>device\" per line; N is the number console\n"
               "commands take with --modem, and the modem of the program settings is marked\n"
               "with '*' after its number. The list is the group [Modems] of the settings file, or\n"
               "without entries there one modem on every port of the port map (orvoconf ports).\n";
    }

    std::string FileKinds() const override { return ""; }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (!args.empty()) {
            io.err << "orvoconf modems: unexpected argument '" << args[0] << "'; see orvoconf modems --help\n";
            return kExitUsage;
        }
        ModemList modems;
        if (!LoadCliModemList(modems)) {
            io.err << "orvoconf modems: the modem list cannot be read\n";
            return kExitFailure;
        }
        // An empty list is not a failure: the hint is printed, the loop below has nothing to do
        // and the exit status is still kExitOk.
        if (modems.Count() == 0) {
            io.err << "orvoconf modems: no modems: add entries to [Modems] of the settings file, or bind "
                      "the modem's port (orvoconf ports --add DEVICE)\n";
        }
        // Only the number is kept; the scope and the opened settings are temporaries that last to
        // the end of this statement.
        const int chosen = LoadProgramSettings(*SettingsScope().Open()).modemIndex;
        // The loop counter is the number shown, so it follows the list's order and starts at 0.
        // With modem 1 chosen, the second line begins with "1*" and a tab. If the stored index
        // lies outside the list, no line is marked.
        for (std::size_t i = 0; i < modems.Count(); ++i) {
            const ModemEntry& entry = *modems.At(i);
            io.out << i << (static_cast<int>(i) == chosen ? "*" : "") << '\t' << entry.name << '\t' << entry.device
                   << '\n';
        }
        // A failed write to standard output turns the result into a failure although the list
        // itself was read.
        return io.out ? kExitOk : kExitFailure;
    }
};

ORVO_REGISTER_COMMAND(ModemsCommand);

}  // namespace
}  // namespace orvo::cli
