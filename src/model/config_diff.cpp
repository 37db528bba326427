/*
 * Compares two configurations, or two whole documents, field by field and words the differences
 * for people. The field tables drive the walk, so a field missing from them is not compared, and
 * differences come out in table order. Each difference keeps its values as strings, numbers in
 * decimal and texts in quotes, plus a path. Filtering by item and display formatting look the
 * field up again from that path, so the paths built here must stay ones that FieldOfPath
 * understands.
 */
#include "model/config_diff.h"

#include "model/console_config.h"
#include "model/cp1252.h"
#include "model/orvo_configure_doc.h"
#include "model/value_domains.h"

#include <charconv>
#include <cstdio>

namespace orvo {

namespace {

// A text value, quoted so that padding blanks and line breaks stay visible, and with every
// character that prints like another or like nothing (controls, the no-break space, the soft
// hyphen, the unassigned bytes) as an escape, so two values that differ never look alike.
std::string Quoted(std::string_view bytes)
{
    std::string out = "\"";
    for (char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // pass the control test below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        // Doubled, so a backslash followed by n in the text is not mistaken for an escaped line
        // break.
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: {
            const std::string utf8 = Cp1252ToUtf8(std::string_view(&c, 1));
            // U+0080..U+00A0 and U+00AD are C2 80..C2 A0 and C2 AD in UTF-8.
            const bool invisible = utf8.size() == 2 && static_cast<unsigned char>(utf8[0]) == 0xC2 &&
                                   (static_cast<unsigned char>(utf8[1]) <= 0xA0 ||
                                    static_cast<unsigned char>(utf8[1]) == 0xAD);
            if (u < 0x20 || u == 0x7F || invisible) {
                const unsigned code = utf8.size() == 2 ? static_cast<unsigned char>(utf8[1]) : u;
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out.push_back(kHex[code >> 4]);
                out.push_back(kHex[code & 0xF]);
            } else {
                out += utf8;
            }
        }
        }
    }
    out += "\"";
    return out;
}

// Collects the unequal pairs in call order. Texts are compared as raw bytes and quoted only when
// they differ.
class Differ {
public:
    void Number(const std::string& path, const std::string& item, const char* field, long long a, long long b)
    {
        if (a != b) {
            m_out.push_back({path, item, field, std::to_string(a), std::to_string(b)});
        }
    }
    void Text(const std::string& path, const std::string& item, const char* field, std::string_view a,
              std::string_view b)
    {
        if (a != b) {
            m_out.push_back({path, item, field, Quoted(a), Quoted(b)});
        }
    }
    // Moves the list out, so call it once, after the last comparison.
    std::vector<FieldDifference> Take() { return std::move(m_out); }

private:
    std::vector<FieldDifference> m_out;
};

std::string Indexed(const std::string& name, std::size_t index)
{
    return name + "[" + std::to_string(index) + "]";
}

// The fields of one entry of group; index as the fields take it, position the entry's place
// in its array.
void DiffEntry(Differ& d, const RecordGroup& group, const std::string& path, std::size_t index,
               std::size_t position, const ConsoleConfig& a, const ConsoleConfig& b)
{
    for (const RecordField& field : group.fields) {
        // Decides which pair of getters is used; the other kind is not called for this field.
        const bool text = field.IsText();
        if (text ? field.getText(a, index) == field.getText(b, index)
                 : field.get(a, index) == field.get(b, index)) {
            continue;
        }
        // An empty key means the entry itself is the value, so its path gets no trailing dot.
        const std::string fieldPath = *field.key == '\0' ? path : path + "." + field.key;
        const std::string item = group.item(index);
        // A group's label function takes the place within the array, while the getters and item
        // take the index, which for nested entries counts across all parents.
        const std::string label = group.label != nullptr ? group.label(position) : std::string(field.label);
        if (text) {
            d.Text(fieldPath, item, label.c_str(), field.getText(a, index), field.getText(b, index));
        } else {
            d.Number(fieldPath, item, label.c_str(), field.get(a, index), field.get(b, index));
        }
    }
}

void DiffGroup(Differ& d, const RecordGroup& group, const ConsoleConfig& a, const ConsoleConfig& b)
{
    // A count of 0 marks a single record, not an empty array: it is compared once, and its path
    // has no index.
    if (group.count == 0) {
        DiffEntry(d, group, group.key, 0, 0, a, b);
        return;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(group.count); ++i) {
        const std::string path = Indexed(group.key, i);
        DiffEntry(d, group, path, i, i, a, b);
        if (const RecordGroup* nested = group.nested) {
            for (std::size_t n = 0; n < static_cast<std::size_t>(nested->count); ++n) {
                // Nested entries are numbered straight through all parents: with 4 per parent,
                // entry 1 of parent 2 has index 2 * 4 + 1 = 9, though its path ends in [1].
                const std::size_t index = i * static_cast<std::size_t>(nested->count) + n;
                DiffEntry(d, *nested, path + "." + Indexed(nested->key, n), index, n, a, b);
            }
        }
    }
}

}  // namespace

std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b)
{
    Differ d;
    for (const RecordGroup& group : RecordGroups()) {
        DiffGroup(d, group, a, b);
    }
    return d.Take();
}

std::vector<FieldDifference> DiffSystems(const COrvoConfigureDoc& a, const COrvoConfigureDoc& b)
{
    Differ d;
    for (const IdentityField& field : IdentityFields()) {
        // A null text member means that the field is a number, read through the other member
        // pointer.
        if (field.text != nullptr) {
            d.Text(field.key, "System", field.label, a.*field.text, b.*field.text);
        } else {
            d.Number(field.key, "System", field.label, a.*field.number, b.*field.number);
        }
    }
    std::vector<FieldDifference> out = d.Take();
    std::vector<FieldDifference> config = DiffConfigs(a.m_config, b.m_config);
    out.insert(out.end(), std::make_move_iterator(config.begin()), std::make_move_iterator(config.end()));
    return out;
}

std::string FormatDifference(const FieldDifference& difference)
{
    return difference.path + ": " + difference.left + " -> " + difference.right;
}

namespace {

std::string Thousandths(long long value)
{
    const bool negative = value < 0;
    // Negated as unsigned, because negating the smallest long long would overflow.
    const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                                  : static_cast<unsigned long long>(value);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03llu", magnitude % 1000);
    // The sign is added separately, since the whole part of -250 is 0 and would lose it: the
    // result is "-0.250".
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

}  // namespace

ConfigItems ItemOfPath(std::string_view path)
{
    const RecordField* field = FieldOfPath(path);
    // 0 has no item bits, so a difference with an unknown path is dropped by the filtering
    // DiffConfigs, whatever items it is given.
    return field != nullptr ? field->item : 0;
}

std::vector<FieldDifference> DiffConfigs(const ConsoleConfig& a, const ConsoleConfig& b, ConfigItems items)
{
    std::vector<FieldDifference> all = DiffConfigs(a, b);
    std::vector<FieldDifference> kept;
    for (FieldDifference& difference : all) {
        if ((ItemOfPath(difference.path) & items) != 0) {
            kept.push_back(std::move(difference));
        }
    }
    return kept;
}

// The value should be the left or right string of this same difference, because the difference's
// path selects the format.
std::string DisplayValue(const FieldDifference& difference, const std::string& value)
{
    long long number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole string must parse as a number; a quoted text already fails at its opening quote.
    if (ec != std::errc() || end != value.data() + value.size()) {
        return value;  // a quoted text
    }
    // DomainText gets an int, so larger numbers become -1 instead of being cut down: 4294967297
    // would turn into 1 in a 32-bit int and could name a real choice.
    const int small = number >= -100000 && number <= 100000 ? static_cast<int>(number) : -1;
    const RecordField* field = FieldOfPath(difference.path);
    if (field == nullptr) return value;
    switch (field->show) {
    case FieldShow::kThousandths: return Thousandths(number);
    case FieldShow::kDomain: {
        const char* text = DomainText(field->domain(), small);
        // A number the domain has no text for is shown as it is, so the difference stays visible.
        return *text != '\0' ? std::string(text) : value;
    }
    case FieldShow::kReference: return number == 0 ? "Unassigned" : value;
    case FieldShow::kPlain:
    case FieldShow::kFlag:
    case FieldShow::kText: return value;
    }
    return value;
}

std::string FormatComparison(const FieldDifference& difference, std::string_view leftName,
                             std::string_view rightName)
{
    // With values 1500 and 2000 shown as thousandths and the names A and B, the line ends in "A
    // 1.500, B 2.000".
    std::string line = difference.item + ", " + difference.field + ": ";
    line.append(leftName).append(" ").append(DisplayValue(difference, difference.left));
    line.append(", ").append(rightName).append(" ").append(DisplayValue(difference, difference.right));
    return line;
}

}  // namespace orvo
