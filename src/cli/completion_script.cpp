/*
 * Builds the bash completion script as one string from the registered commands. Each command's
 * name, options, first words and file kinds are collected in name order into rows of bash
 * associative arrays, which are then set into fixed script text. Option values are reduced to a
 * few kinds (port, file, words:..., none) that the script's own case statement acts on, so a new
 * kind needs a change in both places. Commands must be registered before the call, or they are
 * absent from the script.
 */
#include "cli/completion_script.h"

#include "cli/command.h"

#include <algorithm>
#include <set>
#include <vector>

namespace orvo::cli {

namespace {

// A value written as its choices in lower case ("prices|all").
bool IsChoice(const std::string& value)
{
    // The "|" is required, so one lower-case word is no choice, and "OUT|-" fails on its capitals.
    // With only letters and "|" let through, the result has no blanks or quotes that would break
    // the quoted, blank-separated lists in the script.
    return value.find('|') != std::string::npos &&
           std::all_of(value.begin(), value.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '|'; });
}

// What the shell offers for an option's value: COM names, files (a number or a device for
// --modem), the choices it names ("words:prices|all"), nothing.
std::string ValueKind(const OptionSpec& option)
{
    // These two go by name and come first, so the value text in their table entry has no say.
    if (option.name == "--port") return "port";
    if (option.name == "--modem") return "file";
    if (IsChoice(option.value)) return "words:" + option.value;
    // Whole values are compared here, so "FILE" matches and "FILES" gives none. For none the
    // script offers nothing but still stops, so file names are not suggested where the value is
    // something else.
    static const std::set<std::string> files = {"FILE", "CSV", "DEVICE", "OUT|-"};
    // A value named like a file ("AUDIT.json") is one too.
    return files.count(option.value) != 0 || option.value.find('.') != std::string::npos ? "file" : "none";
}

// "--name" for a flag, "--name=KIND" for an option with a value; the short name the same way.
std::string OptionWords(const OptionTable& table)
{
    std::string text;
    for (const OptionSpec& option : table) {
        // A "prices|all" value gives "=words:prices|all"; an empty value marks a flag and gives
        // nothing. The leading blank of each entry lets the result follow "--help --quiet"
        // directly.
        const std::string kind = option.value.empty() ? "" : "=" + ValueKind(option);
        text += " " + option.name + kind;
        if (option.shortName != 0) text += std::string(" -") + option.shortName + kind;
    }
    return text;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

}  // namespace

std::string BashCompletionScript()
{
    std::vector<const Command*> commands;
    for (const auto& c : Commands()) commands.push_back(c.get());
    // Sorting makes the script the same whatever order the commands registered in.
    std::sort(commands.begin(), commands.end(),
              [](const Command* a, const Command* b) { return a->Name() < b->Name(); });

    std::vector<std::string> verbs;
    // Rows for the script's arrays: `words` fills firsts and `then` fills thens, the other two
    // keep their names.
    std::string options, words, then, files;
    for (const Command* c : commands) {
        const std::string verb = c->Name();
        verbs.push_back(verb);
        // --help and --quiet are added for each verb because RunCli handles them itself, whatever
        // the verb's table says.
        options += "        [" + verb + "]=\"--help --quiet" + OptionWords(c->Options()) + "\"\n";
        std::vector<std::string> first;
        for (const Command::Word& w : c->Words()) {
            first.push_back(w.word);
            options += "        [" + verb + "/" + w.word + "]=\"--help --quiet" + OptionWords(w.options) + "\"\n";
            // The script tests whether a key exists, not whether its text is empty. An empty row
            // here or in `words` would end completion with no suggestions instead of going on to
            // file names.
            if (!w.then.empty()) then += "        [" + verb + "/" + w.word + "]=\"" + Joined(w.then) + "\"\n";
        }
        if (!first.empty()) words += "        [" + verb + "]=\"" + Joined(first) + "\"\n";
        files += "        [" + verb + "]=\"" + c->FileKinds() + "\"\n";
    }

    // The script tries in turn: the value of the option before the cursor, option names after a
    // "-", first words, words that may follow, then files. For `orvoconf -q VERB --port ` the
    // cursor word is 4, -q is skipped and the verb is found at 2; the entry "--port=port" matches
    // the previous word, and the script runs `ports --names` with the tool as typed. Where a
    // verb/word key exists, its options replace the verb's own.
    return "# bash completion for orvoconf                                  -*- shell-script -*-\n"
           "# Written by `orvoconf --bash-completion` from the option tables of its verbs.\n"
           "\n"
           "_orvoconf_ports()\n"
           "{\n"
           "    # The COM names of the port map; the tool prints nothing when it has none.\n"
           "    \"${1:-orvoconf}\" ports --names 2>/dev/null\n"
           "}\n"
           "\n"
           "_orvoconf()\n"
           "{\n"
           "    local cur prev words cword\n"
           "    _init_completion || return\n"
           "\n"
           "    local verbs=\"" +
           Joined(verbs) +
           "\"\n"
           "    local globals=\"--quiet -q --help -h --version --bash-completion\"\n"
           "    # Per verb (and verb/first word): its options, NAME=KIND for one that takes a value.\n"
           "    local -A options=(\n" +
           options +
           "    )\n"
           "    # The first words of the verbs that take one, the words after them, and file kinds.\n"
           "    local -A firsts=(\n" +
           words +
           "    )\n"
           "    local -A thens=(\n" +
           then +
           "    )\n"
           "    local -A files=(\n" +
           files +
           "    )\n"
           "\n"
           "    # The verb is the first word that is not --quiet; its first word follows it.\n"
           "    local verb=\"\" first=\"\" i at=0\n"
           "    for ((i = 1; i < cword; i++)); do\n"
           "        case ${words[i]} in\n"
           "            -q | --quiet) ;;\n"
           "            *)\n"
           "                verb=${words[i]}\n"
           "                at=$i\n"
           "                break\n"
           "                ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ -z $verb ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$verbs $globals\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    [[ -z ${options[$verb]+x} ]] && return\n"
           "    local key=$verb\n"
           "    if [[ -n ${firsts[$verb]+x} ]] && ((at + 1 < cword)); then\n"
           "        first=${words[at + 1]}\n"
           "        [[ -n ${options[$verb/$first]+x} ]] && key=$verb/$first\n"
           "    fi\n"
           "\n"
           "    local entry names=\"\"\n"
           "    for entry in ${options[$key]}; do\n"
           "        if [[ $entry == *=* && $prev == \"${entry%%=*}\" ]]; then\n"
           "            case ${entry#*=} in\n"
           "                port)\n"
           "                    COMPREPLY=($(compgen -W \"$(_orvoconf_ports \"${words[0]}\")\" -- \"$cur\"))\n"
           "                    [[ $cur == /* ]] && COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
           "                    ;;\n"
           "                file) _filedir ;;\n"
           "                words:*)\n"
           "                    local choices=${entry#*=words:}\n"
           "                    COMPREPLY=($(compgen -W \"${choices//|/ }\" -- \"$cur\"))\n"
           "                    ;;\n"
           "            esac\n"
           "            return\n"
           "        fi\n"
           "        names+=\" ${entry%%=*}\"\n"
           "    done\n"
           "\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$names\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ -n ${firsts[$verb]+x} && $key == \"$verb\" ]]; then\n"
           "        COMPREPLY=($(compgen -W \"${firsts[$verb]}\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    if [[ -n ${thens[$key]+x} ]]; then\n"
           "        COMPREPLY=($(compgen -W \"${thens[$key]}\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case ${files[$verb]} in\n"
           "        '') ;;\n"
           "        *'|'*) _filedir \"@(${files[$verb]})\" ;;\n"
           "        *) _filedir \"${files[$verb]}\" ;;\n"
           "    esac\n"
           "} &&\n"
           "    complete -F _orvoconf orvoconf\n"
           "\n"
           "# ex: filetype=sh\n";
}

}  // namespace orvo::cli
