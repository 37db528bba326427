// orvoconf dump: a system file as JSON.
#include "cli/cli_document.h"
#include "cli/command.h"
#include "cli/config_json.h"
#include "cli/exit_codes.h"
#include "model/record_fields.h"

#include <ostream>
#include <sstream>

namespace orvo::cli {

namespace {

// The dump's keys in its order, from the tables the dump is written from.
std::string DumpKeys()
{
    // Every key is appended through add, which puts the separator in front only when keys already
    // holds text, so the list neither starts nor ends with a comma.
    std::string keys;
    const auto add = [&keys](const std::string& key) { keys += (keys.empty() ? "" : ", ") + key; };
    for (const IdentityField& field : IdentityFields()) {
        // The location is recognised by its member pointer, not by its key, so the note about line
        // breaks stays with it if the key is renamed.
        add(std::string(field.key) +
            (field.text == &COrvoConfigureDoc::m_strLocation ? " (CR LF between lines)" : ""));
    }
    for (const RecordGroup& group : RecordGroups()) {
        std::string key = group.key;
        // A group without a nested one is listed by its bare key. For a group "a" of count 8 whose
        // nested group "b" has count 4, the entry reads "a (8, each with 4 b)".
        if (group.nested != nullptr) {
            key += " (" + std::to_string(group.count) + ", each with " + std::to_string(group.nested->count) +
                   " " + group.nested->key + ")";
        }
        add(key);
    }
    return keys;
}

// Words filled into lines of at most 80 characters.
std::string Filled(const std::string& text)
{
    constexpr std::size_t kWidth = 80;
    std::istringstream words(text);
    std::string out;
    std::string line;
    // Extraction splits at any white space, so runs of blanks and line breaks in the text collapse
    // to single spaces.
    for (std::string word; words >> word;) {
        // The 1 counts the joining space. After a line of 70 characters a word of 9 still fits, at
        // exactly 80, while one of 10 moves to the next line. A word longer than 80 is not cut but
        // gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? out : out + line + "\n";
}

class DumpCommand : public Command {
public:
    std::string Name() const override { return "dump"; }
    std::string Summary() const override { return "print a system file as JSON"; }
    std::string Usage() const override
    {
        return "Usage: orvoconf dump FILE\n" +
               Filled("Prints the system in FILE as JSON (UTF-8): " + DumpKeys() +
                      ". Texts are shown at their full stored width. Values outside their domains in a damaged "
                      "file show as their defaults.");
    }

    int Run(const std::vector<std::string>& arguments, CliIo& io) override
    {
        ParsedArgs parsed;
        if (int usage = ParseCommandLine(io, Name(), arguments, {}, parsed); usage != 0) return usage;
        const std::vector<std::string>& args = parsed.positional;
        if (args.size() != 1) {
            io.err << "orvoconf dump: expected one FILE; see orvoconf dump --help\n";
            return kExitUsage;
        }
        COrvoConfigureDoc doc;
        if (!OpenSystem(Name(), args[0], doc, io.err)) {
            return kExitFailure;
        }
        io.out << SystemToJson(doc).dump(2) << '\n';
        // The stream is tested after the write, so output that could not be written does not end
        // as success.
        return io.out ? kExitOk : kExitFailure;
    }
};

}  // namespace

ORVO_REGISTER_COMMAND(DumpCommand);

}  // namespace orvo::cli
