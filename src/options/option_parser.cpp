/*
 * Turns a command line into positional arguments and option values, and prints help, both from one
 * table. ParseOptions() translates the table into getopt_long's arrays, maps each returned code
 * back to its table entry and files the value under the long name, so the short and long spelling
 * share one list. The scan state of getopt_long is global to the process, so a mutex lets one
 * parse run at a time. After an error the result may be partly filled.
 */
#include "options/option_parser.h"

#include <getopt.h>

#include <algorithm>
#include <mutex>

namespace orvo::options {

namespace {

// getopt_long keeps its position in globals.
std::mutex& GetoptMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Lies above any character code, so a long option cannot be mistaken for a short letter or for the
// special codes 1, '?' and ':'. Table entry 2, for instance, returns 0x102.
constexpr int kLongBase = 0x100;  // getopt_long's code for table entry i is kLongBase + i

std::string ShortText(char c) { return std::string("-") + c; }

// The option word as the user wrote it, without a value after '='.
std::string OptionWord(const char* word)
{
    const std::string text = word != nullptr ? word : "";
    // "--port=80" gives "--port"; without '=' find() returns npos and the whole word stays.
    return text.substr(0, text.find('='));
}

}  // namespace

std::optional<std::string> ParsedArgs::Value(const std::string& name) const
{
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

const std::vector<std::string>& ParsedArgs::All(const std::string& name) const
{
    // Static, so the reference returned for an absent option stays valid after the call.
    static const std::vector<std::string> none;
    const auto it = values.find(name);
    return it != values.end() ? it->second : none;
}

std::string ParseOptions(const std::vector<std::string>& args, const OptionTable& table, ParsedArgs& parsed)
{
    parsed = {};
    std::vector<option> longOptions;
    // '-': positional arguments come back in order (code 1), whatever POSIXLY_CORRECT says;
    // ':': a missing value is told apart from an unknown option.
    std::string shortOptions = "-:";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionSpec& entry = table[i];
        const int code = kLongBase + static_cast<int>(i);
        // Skips the leading "--", which every name in the table must therefore have. The pointers
        // reach into the table's strings, so the table must not change during the scan.
        longOptions.push_back(
            {entry.name.c_str() + 2, entry.value.empty() ? no_argument : required_argument, nullptr, code});
        if (entry.shortName != 0) {
            shortOptions += entry.shortName;
            // A colon marks a letter that takes a value: 'o' with a value and then a plain 'v'
            // make "-:o:v".
            if (!entry.value.empty()) shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> words = {"orvo"};
    words.insert(words.end(), args.begin(), args.end());
    // Points into the strings of words, which must not grow or move from here on.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const auto specOf = [&](int code) -> const OptionSpec* {
        if (code >= kLongBase && code < kLongBase + static_cast<int>(table.size())) {
            return &table[static_cast<std::size_t>(code - kLongBase)];
        }
        const auto it = std::find_if(table.begin(), table.end(), [code](const OptionSpec& s) {
            return s.shortName != 0 && s.shortName == code;
        });
        return it != table.end() ? &*it : nullptr;
    };

    // Held until the return, because optarg, optopt and optind are read in the loop and optind
    // once more after it.
    std::lock_guard lock(GetoptMutex());
    optind = 0;  // a fresh scan, as glibc defines it
    opterr = 0;
    for (;;) {
        // Index of the word about to be scanned, noted before getopt_long moves optind on;
        // messages and the full-name check quote the word from it. The first round starts at 1,
        // past the program name.
        const int at = optind == 0 ? 1 : optind;
        int index = -1;
        const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), &index);
        if (code == -1) break;
        if (code == 1) {
            parsed.positional.emplace_back(optarg);
            continue;
        }
        const char* word = at < argc ? argv[static_cast<std::size_t>(at)] : nullptr;
        if (code == '?' || code == ':') {
            // optopt holds the code of a known option used wrongly, the letter of an unknown short
            // one, or 0 for an unknown long one. So "-x" is reported from optopt and "--x" from
            // the word itself.
            const OptionSpec* entry = optopt != 0 ? specOf(optopt) : nullptr;
            if (entry == nullptr) {
                const std::string written = optopt != 0 && optopt < kLongBase
                                                ? ShortText(static_cast<char>(optopt))
                                                : OptionWord(word);
                return "unknown option " + written;
            }
            if (code == ':') return entry->name + " needs a value";
            return entry->name + " takes no value";
        }
        const OptionSpec* entry = specOf(code);
        if (entry == nullptr) return "unknown option " + OptionWord(word);
        // getopt_long takes a unique abbreviation; the whole name is asked for.
        if (code >= kLongBase && OptionWord(word) != entry->name) return "unknown option " + OptionWord(word);
        std::vector<std::string>& values = parsed.values[entry->name];
        // Both spellings count together, so a short form followed by its long form is also given
        // twice.
        if (!values.empty() && !entry->repeatable) return entry->name + " is given twice";
        // A flag stores an empty string, which is what lets Has() and the check above see it.
        values.push_back(optarg != nullptr ? optarg : "");
    }
    // What follows "--" was not returned by the loop: for "a -- -b", "a" came with code 1 and "-b"
    // is added here.
    for (int i = optind; i < argc; ++i) parsed.positional.emplace_back(argv[static_cast<std::size_t>(i)]);
    return {};
}

std::string OptionsHelp(const OptionTable& table)
{
    const auto head = [](const OptionSpec& entry) {
        std::string text = entry.shortName != 0 ? ShortText(entry.shortName) + ", " + entry.name : entry.name;
        if (!entry.value.empty()) text += " " + entry.value;
        return text;
    };
    std::size_t width = 13;
    for (const OptionSpec& entry : table) width = std::max(width, head(entry).size());
    // Two blanks before the option and at least two after it. At the minimum width of 13 the help
    // starts after 17 characters, so "--port NAME" (11) is followed by four blanks.
    const std::string indent(2 + width + 2, ' ');
    std::string text;
    for (const OptionSpec& entry : table) {
        std::string line = "  " + head(entry);
        line.resize(indent.size(), ' ');
        std::string help = entry.help;
        for (std::size_t pos = help.find('\n'); pos != std::string::npos; pos = help.find('\n', pos + 1)) {
            // Indents each continuation line to the help column; the search resumes inside the
            // inserted blanks, which hold no line feed.
            help.insert(pos + 1, indent);
        }
        text += line + help + "\n";
    }
    return text;
}

// Entries are copied as they are, with duplicates kept; the pointers must not be null.
OptionTable Joined(std::initializer_list<const OptionTable*> tables)
{
    OptionTable joined;
    for (const OptionTable* table : tables) joined.insert(joined.end(), table->begin(), table->end());
    return joined;
}

}  // namespace orvo::options
