/*
 * Turns a system document into JSON and applies JSON changes to one. SystemToJson and the Applier
 * behind ApplyJson walk the same record groups, so group and field keys and entry order agree in
 * both directions. The Applier binds a handler to each key, and a handler either stores its value
 * in the document or throws a Refusal, which ApplyJson returns as text. ParseChangesJson reads the
 * changes from a stream and rejects repeated keys, which could no longer be seen in the parsed
 * value; ReadChangesJson wraps it for callers that want an error text instead of an exception.
 */
#include "cli/config_json.h"

#include <istream>
#include <set>
#include <vector>

#include "model/cp1252.h"
#include "model/identity_checks.h"
#include "model/record_fields.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <span>

namespace orvo::cli {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The document keeps its texts in Windows-1252, while the JSON library expects UTF-8 and by
// default throws when it writes out anything else.
std::string Text(std::string_view bytes) { return Cp1252ToUtf8(bytes); }

ordered_json FieldJson(const RecordField& field, const ConsoleConfig& c, std::size_t index)
{
    return field.IsText() ? ordered_json(Text(field.getText(c, index))) : ordered_json(field.get(c, index));
}

ordered_json EntryJson(const RecordGroup& group, const ConsoleConfig& c, std::size_t index)
{
    // A list group has plain values for entries, [3, 5] and not [{...}, {...}], so its first field
    // stands for the entry.
    if (group.IsList()) {
        return FieldJson(group.fields[0], c, index);
    }
    ordered_json entry = ordered_json::object();
    for (const RecordField& field : group.fields) {
        entry[field.key] = FieldJson(field, c, index);
    }
    if (const RecordGroup* nested = group.nested) {
        ordered_json entries = ordered_json::array();
        for (std::size_t n = 0; n < static_cast<std::size_t>(nested->count); ++n) {
            // Nested records lie in one flat run: with 8 to a parent, entry 2 of parent 3 has
            // index 3 * 8 + 2 = 26. Applier::Entry uses the same sum, and the two must stay alike.
            entries.push_back(EntryJson(*nested, c, index * static_cast<std::size_t>(nested->count) + n));
        }
        entry[nested->key] = entries;
    }
    return entry;
}

ordered_json GroupJson(const RecordGroup& group, const ConsoleConfig& c)
{
    // A count of 0 marks a group that is one object rather than an array.
    if (group.count == 0) {
        return EntryJson(group, c, 0);
    }
    ordered_json entries = ordered_json::array();
    for (std::size_t i = 0; i < static_cast<std::size_t>(group.count); ++i) {
        entries.push_back(EntryJson(group, c, i));
    }
    return entries;
}

// ------------------------------------------------------------------ applying

struct Refusal {
    // Path and reason in one text, such as "changes: expected an object" when the top level is
    // wrong.
    std::string message;
};

class Applier {
public:
    explicit Applier(COrvoConfigureDoc& doc) : m_doc(doc), m_c(doc.m_config) {}

    void Apply(const json& changes)
    {
        std::vector<std::pair<const char*, Handler>> keys = {
            {"systemName", [this](const json& v, const std::string& p) { SystemName(v, p); }},
            {"location", [this](const json& v, const std::string& p) { Location(v, p); }},
            {"telephone", [this](const json& v, const std::string& p) { Telephone(v, p); }},
            {"directConnection",
             [this](const json& v, const std::string& p) { m_doc.m_bDirectConnection = Int(v, p, 0, 1); }},
            {"keypadSetup",
             [this](const json& v, const std::string& p) { m_doc.m_bKeypadSetup = Int(v, p, 0, 1); }},
            {"lastSync", [this](const json& v, const std::string& p) { m_doc.m_strLastSync = OneLine(v, p); }},
            {"needsSync",
             [this](const json& v, const std::string& p) {
                 if (Int(v, p, 0, 1) != 0) {
                     m_doc.MarkNeedsSync();
                 } else {
                     m_doc.MarkInSync();
                 }
                 // Remembered so that an explicit 0 is not undone by the mark at the end of Apply
                 // when the same changes touch a record group.
                 m_needsSyncGiven = true;
             }},
        };
        for (const RecordGroup& group : RecordGroups()) {
            keys.emplace_back(group.key, [this, &group](const json& v, const std::string& p) {
                // Naming a group counts as a change even if its values stay the same; the identity
                // keys above do not set this.
                m_configChanged = true;
                Group(group, v, p);
            });
        }
        Object(changes, "", keys);
        // A system file of a seven-hose maker has no hose H: what would be dropped on saving
        // is refused instead (the maker may have changed in the same changes).
        const auto fileHoses = static_cast<std::size_t>(FileHoseCount(m_c.pumpMaker));
        // Runs after the changes are in, so it sees the final maker and also values the document
        // held before: changing only the maker is refused while a hose beyond its count still
        // holds data. For a maker whose file has kHoseCount hoses the inner loop does nothing.
        for (std::size_t p = 0; p < static_cast<std::size_t>(kPumpCount); ++p) {
            for (std::size_t h = fileHoses; h < static_cast<std::size_t>(kHoseCount); ++h) {
                // With 8 hoses to a pump, hose 7 of pump 2 is 2 * 8 + 7 = 23 and is reported as
                // pumps[2].hoses[7].
                const std::size_t hose = p * static_cast<std::size_t>(kHoseCount) + h;
                const auto holds = [this, hose](const RecordField& field) { return field.get(m_c, hose) != 0; };
                if (std::any_of(HoseGroup().fields.begin(), HoseGroup().fields.end(), holds)) {
                    Refuse(At(At("pumps", p) + ".hoses", h), "systems of this pump maker have hoses A..G only");
                }
            }
        }
        if (m_configChanged && !m_needsSyncGiven) {
            m_doc.MarkNeedsSync();
        }
    }

private:
    using Handler = std::function<void(const json&, const std::string&)>;

    [[noreturn]] static void Refuse(const std::string& path, const std::string& why)
    {
        throw Refusal{(path.empty() ? std::string("changes") : path) + ": " + why};
    }

    static std::string Join(const std::string& path, const std::string& key)
    {
        return path.empty() ? key : path + "." + key;
    }

    using Keys = std::span<const std::pair<const char*, Handler>>;

    // Keys are applied in the order of the schema, so the first refusal does not depend on
    // how the changes are written.
    static void Object(const json& value, const std::string& path, Keys keys)
    {
        if (!value.is_object()) {
            Refuse(path, "expected an object");
        }
        // Unknown keys are looked for before a handler runs, so a misspelt key stops this object
        // before one of its values is stored. Objects further down are checked only when their
        // handler is reached.
        for (auto it = value.begin(); it != value.end(); ++it) {
            const bool known = std::any_of(keys.begin(), keys.end(),
                                           [&it](const auto& key) { return it.key() == key.first; });
            if (!known) {
                Refuse(Join(path, it.key()), "unknown key");
            }
        }
        for (const auto& [key, handler] : keys) {
            // A missing key is skipped and leaves its value alone, so the changes may name just a
            // few fields.
            const auto found = value.find(key);
            if (found != value.end()) {
                handler(*found, Join(path, key));
            }
        }
    }

    static const json& Array(const json& value, const std::string& path, std::size_t length)
    {
        // Entries are matched by position, so the length must be exact; an entry object left as {}
        // changes nothing.
        if (!value.is_array() || value.size() != length) {
            Refuse(path, "expected an array of " + std::to_string(length) + " entries");
        }
        return value;
    }

    static std::string At(const std::string& path, std::size_t index)
    {
        return path + "[" + std::to_string(index) + "]";
    }

    static long long Number(const json& value, const std::string& path)
    {
        // The parser stores non-negative integers as unsigned. One above the long long maximum,
        // such as 9223372036854775808, would turn negative in the cast, so it is refused first.
        if (value.is_number_unsigned()) {
            const auto u = value.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
                Refuse(path, value.dump() + " is too large");
            }
            return static_cast<long long>(u);
        }
        if (!value.is_number_integer()) {
            Refuse(path, value.dump() + " is not an integer");
        }
        return value.get<long long>();
    }

    static int Int(const json& value, const std::string& path, long long low, long long high)
    {
        const long long n = Number(value, path);
        // The range is tested while the number is still a long long: 4294967297 cut to a 32-bit
        // int would be 1 and pass as a 0..1 value.
        if (n < low || n > high) {
            Refuse(path,
                   std::to_string(n) + " is not within " + std::to_string(low) + ".." + std::to_string(high));
        }
        return static_cast<int>(n);
    }

    // A text converted to the file's character set.
    static std::string Bytes(const json& value, const std::string& path)
    {
        if (!value.is_string()) {
            Refuse(path, "expected a text");
        }
        const std::optional<std::string> bytes = Utf8ToCp1252(value.get<std::string>());
        if (!bytes) {
            Refuse(path, "the text has characters that cannot be stored in a system file (Windows-1252)");
        }
        if (bytes->find('\0') != std::string::npos) {
            Refuse(path, "the text contains a NUL character");
        }
        return *bytes;
    }

    // One line of the system file: a line break would shift every later value.
    static std::string OneLine(const json& value, const std::string& path)
    {
        std::string bytes = Bytes(value, path);
        if (bytes.find_first_of("\r\n") != std::string::npos) {
            Refuse(path, "the text must be a single line");
        }
        // Only the single character is refused; "^a" is accepted.
        if (bytes == "^") {
            Refuse(path, "the text cannot be ^");
        }
        return bytes;
    }

    static std::string Checked(std::string bytes, const std::string& path, const std::string& message)
    {
        // An empty message means the value is good. The throw comes before the caller's
        // assignment, so a refused text leaves the old one in place.
        if (!message.empty()) {
            Refuse(path, message);
        }
        return bytes;
    }

    void SystemName(const json& v, const std::string& p)
    {
        const std::string name = OneLine(v, p);
        m_doc.m_strSystemName = Checked(name, p, SystemNameProblem(name));
    }
    void Location(const json& v, const std::string& p)
    {
        // Line breaks are made uniform first, so LocationProblem judges exactly the text that is
        // stored. OneLine is not used, since a location may have several lines.
        const std::string location = WithCrLf(Bytes(v, p));
        m_doc.m_strLocation = Checked(location, p, LocationProblem(location));
    }
    void Telephone(const json& v, const std::string& p)
    {
        const std::string telephone = OneLine(v, p);
        m_doc.m_strTelephone = Checked(telephone, p, TelephoneProblem(telephone));
    }

    // A group's value: its object, or its array of entries (plain values for a list).
    void Group(const RecordGroup& group, const json& value, const std::string& path)
    {
        if (group.count == 0) {
            Entry(group, value, path, 0);
            return;
        }
        const json& entries = Array(value, path, static_cast<std::size_t>(group.count));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (group.IsList()) {
                Field(group.fields[0], entries[i], At(path, i), i);
            } else {
                Entry(group, entries[i], At(path, i), i);
            }
        }
    }

    void Entry(const RecordGroup& group, const json& value, const std::string& path, std::size_t index)
    {
        std::vector<std::pair<const char*, Handler>> keys;
        for (const RecordField& field : group.fields) {
            keys.emplace_back(field.key, [this, &field, index](const json& v, const std::string& p) {
                Field(field, v, p, index);
            });
        }
        if (const RecordGroup* nested = group.nested) {
            keys.emplace_back(nested->key, [this, nested, index](const json& v, const std::string& p) {
                const json& entries = Array(v, p, static_cast<std::size_t>(nested->count));
                for (std::size_t n = 0; n < entries.size(); ++n) {
                    Entry(*nested, entries[n], At(p, n), index * static_cast<std::size_t>(nested->count) + n);
                }
            });
        }
        Object(value, path, keys);
    }

    void Field(const RecordField& field, const json& value, const std::string& path, std::size_t index)
    {
        if (field.IsText()) {
            field.setText(m_c, index, OneLine(value, path));
            return;
        }
        const long long n = Number(value, path);
        // set is called only for a number the field accepts, and its own non-zero result is a
        // refusal too.
        if (!field.Accepts(n) || field.set(m_c, index, n) != 0) {
            Refuse(path, field.Refusal(n));
        }
    }

    COrvoConfigureDoc& m_doc;
    // The config inside m_doc, not a copy, so checks after a handler see what it stored.
    ConsoleConfig& m_c;
    bool m_configChanged = false;
    bool m_needsSyncGiven = false;
};

}  // namespace

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR, LF and CR LF each become one CR LF, and the LF of a pair is skipped so it does not
        // count twice: "a\nb\r\nc" gives "a\r\nb\r\nc". Text that has only CR LF breaks comes out
        // unchanged.
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

ordered_json SystemToJson(const COrvoConfigureDoc& doc)
{
    const ConsoleConfig& c = doc.m_config;
    ordered_json out;
    for (const IdentityField& field : IdentityFields()) {
        if (field.text != nullptr) {
            out[field.key] = Text(doc.*field.text);
        } else {
            out[field.key] = doc.*field.number;
        }
    }
    for (const RecordGroup& group : RecordGroups()) {
        out[group.key] = GroupJson(group, c);
    }
    return out;
}

std::string ApplyJson(const json& changes, COrvoConfigureDoc& doc)
{
    try {
        // Values are stored as they are reached, so after a refusal the document may hold those
        // that came before it. An empty result means success.
        Applier(doc).Apply(changes);
    } catch (const Refusal& refusal) {
        return refusal.message;
    }
    return {};
}

nlohmann::json ParseChangesJson(std::istream& in)
{
    // Used as a stack with one set per open object, so the same key in sibling or nested objects
    // is allowed: {"a":{"x":1},"b":{"x":2}} passes.
    std::vector<std::set<std::string>> keys;  // of each object being parsed
    std::string duplicate;
    const nlohmann::json::parser_callback_t watch = [&](int, nlohmann::json::parse_event_t event,
                                                        nlohmann::json& parsed) {
        switch (event) {
        case nlohmann::json::parse_event_t::object_start: keys.emplace_back(); break;
        case nlohmann::json::parse_event_t::object_end:
            if (!keys.empty()) keys.pop_back();
            break;
        case nlohmann::json::parse_event_t::key:
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
                duplicate = parsed.get<std::string>();
            }
            break;
        default: break;
        }
        return true;
    };
    nlohmann::json result = nlohmann::json::parse(in, watch);
    if (!duplicate.empty()) {
        // Thrown as the library's own exception type so that the catch in ReadChangesJson covers
        // it like a syntax error.
        throw nlohmann::json::other_error::create(501, "the key \"" + duplicate + "\" is given twice", nullptr);
    }
    return result;
}

bool ReadChangesJson(std::istream& in, nlohmann::json& changes, std::string& error)
{
    try {
        // `changes` is assigned only after a full parse, so on failure it keeps its old value.
        changes = ParseChangesJson(in);
        return true;
    } catch (const nlohmann::json::exception& failure) {
        error = failure.what();
        return false;
    }
}

}  // namespace orvo::cli
