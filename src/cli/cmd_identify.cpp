/*
 * Logs in to a console and prints its firmware version, serial number and pump manufacturer. No
 * system file is involved: an empty document is handed to the session, and the values are taken
 * from its configuration once Connect has succeeded. The session is ended only after the printing.
 */
#include "cli/command.h"
#include "cli/console_session.h"
#include "cli/exit_codes.h"
#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"

#include <ostream>

namespace orvo::cli {
namespace {

// Removes trailing spaces only; leading ones stay. For "AB  " the last other character is at 1, so
// two characters are kept. Text of spaces alone finds none and gives an empty string.
std::string Trimmed(std::string_view text)
{
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

class IdentifyCommand : public ConsoleCommand {
public:
    std::string Name() const override { return "identify"; }
    std::string Summary() const override
    {
        return "show the console's firmware version, serial number and pump manufacturer";
    }
    std::string Usage() const override
    {
        return "Usage: orvoconf identify [--port NAME] [--trace FILE]\n"
               "Logs in to the console and prints what it reports about itself.\n\n" +
               ConsoleOptionsUsage();
    }

    std::string FileKinds() const override { return ""; }

protected:
    int RunWith(const ParsedArgs& parsed, const ConsoleSessionOptions& options, CliIo& io) override
    {
        const std::vector<std::string>& args = parsed.positional;
        // Refused before the session exists, so a mistyped call never reaches the console.
        if (!args.empty()) return UsageError(io, Name(), "unexpected argument " + args[0]);

        COrvoConfigureDoc doc;
        ConsoleSession session(io, options);
        if (int failed = session.Connect(doc); failed != 0) return failed;
        const ConsoleConfig& c = doc.m_config;
        // An empty text from DomainText means the number has no name; the number itself is then
        // printed, for example 42. The test reads maker[0], so it needs a string and not a null
        // pointer.
        const char* maker = DomainText(PumpMakerTable(), c.pumpMaker);
        io.out << "Firmware version: " << Trimmed(FieldText(c.firmwareVersion)) << '\n'
               << "Serial number: " << Trimmed(FieldText(c.serialNumber)) << '\n'
               << "Pump manufacturer: " << (maker[0] != '\0' ? std::string(maker) : std::to_string(c.pumpMaker))
               << '\n';
        session.End();
        return kExitOk;
    }
};

ORVO_REGISTER_COMMAND(IdentifyCommand);

}  // namespace
}  // namespace orvo::cli
