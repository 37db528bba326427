// orvoconf new: a new system file, as Create New System makes it.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/config_json.h"
#include "cli/exit_codes.h"
#include "model/cp1252.h"
#include "model/identity_checks.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace orvo::cli {

namespace {

// The table is built on the first call and shared by the parser, Options and the help text, so an
// option added here appears in all three.
const OptionTable& NewOptions()
{
    static const OptionTable table = {
        {"--name", "NAME", "the system's name"},
        {"--location", "TEXT", "where the station is"},
        {"--telephone", "NUMBER", "the console's telephone number"},
        {"--direct", "", "the console is reached over a serial cable (default: modem)"},
        {"--force", "", "replace an existing FILE"},
    };
    return table;
}

// All checks of the texts and of the target come before the document is built, so a refused call
// leaves the disk as it was. The file is written only by the last step, SaveSystem.
class NewCommand : public Command {
public:
    std::string Name() const override { return "new"; }
    std::string Summary() const override { return "create a new system file"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf new FILE --name NAME [--location TEXT] [--telephone NUMBER]\n"
               "                    [--direct] [--force]\n"
               "Creates the system file FILE with the given identity and every configuration\n"
               "item at its defaults, marked as needing synchronisation. Leading white space of\n"
               "each text is removed. The name must not be empty nor contain \\ / : * ? \" < > | ^;\n"
               "location and telephone must not contain ^; line breaks in the location become\n"
               "CR LF.\n\n" +
               OptionsHelp(NewOptions());
    }

    OptionTable Options() const override { return NewOptions(); }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, NewOptions(), parsed); usage != 0) return usage;
        if (parsed.positional.empty()) return UsageError(io, Name(), "expected FILE");
        if (parsed.positional.size() > 1)
            return UsageError(io, Name(), "unexpected argument '" + parsed.positional[1] + "'");
        const std::string& file = parsed.positional[0];
        const std::optional<std::string> name = parsed.Value("--name");
        // Only a missing option is refused here; what the name contains is judged further down by
        // SystemNameProblem.
        if (!name) return UsageError(io, Name(), "--name is required");
        const std::string location = parsed.Value("--location").value_or("");
        const std::string telephone = parsed.Value("--telephone").value_or("");
        const bool direct = parsed.Has("--direct");
        const bool force = parsed.Has("--force");

        // White space is removed first and the rest converted from UTF-8 to the single-byte set.
        // An e with an acute accent becomes the one byte 0xE9, while a Greek letter has no place
        // in the set and leaves the optional empty.
        std::optional<std::string> nameBytes = Utf8ToCp1252(TrimLeadingWhiteSpace(*name));
        std::optional<std::string> locationBytes = Utf8ToCp1252(TrimLeadingWhiteSpace(location));
        std::optional<std::string> telephoneBytes = Utf8ToCp1252(TrimLeadingWhiteSpace(telephone));
        if (!nameBytes || !locationBytes || !telephoneBytes) {
            return Fail(io, "the texts may hold only characters of the Western European (Windows-1252) set");
        }
        *locationBytes = WithCrLf(*locationBytes);
        // The checks see the converted bytes, with the location's line breaks already CR LF, so
        // they judge exactly what will be stored. The first problem ends the run, in the order
        // name, location, telephone.
        for (const std::string& message :
             {SystemNameProblem(*nameBytes), LocationProblem(*locationBytes), TelephoneProblem(*telephoneBytes)}) {
            if (!message.empty()) {
                return Fail(io, message);
            }
        }
        // A line break or NUL would shift the values of the system file.
        for (const std::string* text : {&*nameBytes, &*telephoneBytes}) {
            // The length 3 is needed because a string built from the bare literal would end at the
            // NUL, which would then not be searched for.
            if (text->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
                return Fail(io, "the system name and the telephone number must be single lines");
            }
        }
        // The location may have several lines, so only the NUL is refused here.
        if (locationBytes->find('\0') != std::string::npos) {
            return Fail(io, "the location must not contain a NUL character");
        }
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // existing and is not replaced without --force. The error_code form keeps a file system
        // error from throwing.
        if (!force && std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
            return Fail(io, file + " already exists; use --force to replace it");
        }

        COrvoConfigureDoc doc;
        // Called before the identity is filled in, so that nothing it resets can undo the given
        // texts.
        doc.OnNewDocument();
        doc.m_strSystemName = *nameBytes;
        doc.m_strLocation = *locationBytes;
        doc.m_strTelephone = *telephoneBytes;
        doc.m_bDirectConnection = direct ? 1 : 0;
        doc.SetModifiedFlag();
        doc.SetPathName(file, false);
        // Set before the save, so the mark goes into the file with the rest.
        doc.m_bNeedsSync = 1;
        if (!SaveSystem(Name(), file, doc, io.err,
                        "Unable to save the new configuration to disk. Disk may be full or write protected.")) {
            return kExitFailure;
        }
        return kExitOk;
    }

private:
    // For texts and targets that cannot be used, which end with kExitFailure; a wrongly formed
    // command line goes through UsageError instead.
    static int Fail(CliIo& io, const std::string& message)
    {
        io.err << "orvoconf new: " << message << '\n';
        return kExitFailure;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(NewCommand);

}  // namespace orvo::cli
