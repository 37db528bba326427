/*
 * Runs a get or set of one clock value on the console, with the wording, the conversion and the
 * console calls all supplied by m_verb. A set fills the document's configuration before the
 * console is contacted, so bad input ends as a usage error without a session. A get prints from
 * the same document once the read has succeeded.
 */
#include "cli/clock_command.h"

#include "cli/exit_codes.h"
#include "model/orvo_configure_doc.h"

#include <ostream>

namespace orvo::cli {

int ClockCommand::RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io)
{
    const std::string noun = m_verb.noun;
    const std::string format = m_verb.format;
    const std::vector<std::string>& args = parsed.positional;
    const bool get = !args.empty() && args[0] == "get";
    const bool set = !args.empty() && args[0] == "set";
    // Accepts "get", "set" and "set VALUE"; a get with a value, a third argument or no argument is
    // a usage error.
    if ((!get && !set) || (get && args.size() != 1) || args.size() > 2) {
        return UsageError(io, Name(), "give get, or set with a " + noun + " " + format);
    }

    COrvoConfigureDoc doc;
    if (set) {
        // A null text tells the verb to use the current time, which is filled in only in that case
        // and stays zeroed otherwise.
        const std::string* text = args.size() == 2 ? &args[1] : nullptr;
        std::tm now{};
        if (text == nullptr) {
            // The console's clock shows local time.
            const std::time_t clock = std::time(nullptr);
            if (localtime_r(&clock, &now) == nullptr) {
                return UsageError(io, Name(), "the local " + noun + " is not known; give " + format);
            }
        }
        if (const std::string problem = m_verb.set(text, now, doc.m_config); !problem.empty()) {
            return UsageError(io, Name(), problem);
        }
    }
    if (int failed = RunConsoleCommand(io, options, doc, get ? m_verb.read : m_verb.write,
                                       get ? m_verb.readFailed : m_verb.writeFailed);
        failed != 0) {
        return failed;
    }
    if (get) {
        io.out << m_verb.shown(doc.m_config) << '\n';
    } else {
        Notices(io) << m_verb.updated << '\n';
    }
    return kExitOk;
}

}  // namespace orvo::cli
