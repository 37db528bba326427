/*
 * Ties a station file to one console by keeping the console's serial number and firmware version
 * as escaped text in a companion file. AdmitConsole is the full path: CheckConsole maps the file
 * path to its station, reads the record and compares serial numbers, then RecordConsole stores
 * what answered if the record is absent or differs. Reading and writing share the two key
 * constants and the Escaped/Unescaped pair, so these must change together or existing records stop
 * being read.
 */
#include "model/console_identity.h"

#include "model/atomic_file.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orvo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHistorySuffix = ".history";
constexpr std::string_view kSerialKey = "Serial Number=";
constexpr std::string_view kFirmwareKey = "Firmware Version=";

// One line per value: control bytes and the backslash as \xNN, so any console bytes survive.
std::string Escaped(std::string_view text)
{
    // The cast to unsigned char matters: where char is signed, bytes from 0x80 up would be
    // negative and pass the < 0x20 test. A line feed becomes \x0A and a backslash \x5C, while
    // bytes from 0x80 up are written raw.
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses Escaped, and gives nothing at all for a backslash that does not start a complete \xNN.
std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // "\xNN": two hexadecimal digits
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        unsigned value = 0;
        const char* digits = text.data() + i + 2;
        // from_chars may stop after one digit without an error, as with "4G", so the end pointer
        // is checked as well.
        const auto [end, ec] = std::from_chars(digits, digits + 2, value, 16);
        if (ec != std::errc() || end != digits + 2) return std::nullopt;
        out += static_cast<char>(value);
        // Three here and one from the loop step over all four characters of the escape.
        i += 3;
    }
    return out;
}

}  // namespace

ConsoleIdentity IdentityOf(const ConsoleConfig& config)
{
    // The console pads its texts with blanks; they say nothing of which console it is.
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        return std::string(text);
    };
    return {trimmed(FieldText(config.serialNumber)), trimmed(FieldText(config.firmwareVersion))};
}

// "/a/X.ocf.history/E.ocf" gives "/a/X.ocf". A folder named just ".history" leaves no station
// name, so that path is returned unchanged.
std::string StationOfPath(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    const std::string name = folder.filename().string();
    if (name.size() <= kHistorySuffix.size() ||
        name.compare(name.size() - kHistorySuffix.size(), kHistorySuffix.size(), kHistorySuffix) != 0) {
        return path;
    }
    return (folder.parent_path() / name.substr(0, name.size() - kHistorySuffix.size())).string();
}

std::string ConsoleIdentityPath(const std::string& stationPath) { return stationPath + ".console"; }

// Lines with neither key, such as the "[Console]" heading, are skipped, and a repeated key takes
// its last value. The serial line is required; without a firmware line that field stays empty. A
// broken escape in either value discards the whole record.
std::optional<ConsoleIdentity> RecordedConsole(const std::string& stationPath)
{
    if (stationPath.empty()) return std::nullopt;
    std::string bytes;
    if (!ReadFileLocked(ConsoleIdentityPath(stationPath), bytes).Ok()) return std::nullopt;
    ConsoleIdentity identity;
    bool serial = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        for (const auto& [key, field] :
             {std::pair{kSerialKey, &identity.serialNumber}, std::pair{kFirmwareKey, &identity.firmwareVersion}}) {
            if (line.substr(0, key.size()) != key) continue;
            const std::optional<std::string> value = Unescaped(line.substr(key.size()));
            if (!value) return std::nullopt;
            *field = *value;
            if (field == &identity.serialNumber) serial = true;
        }
    }
    if (!serial) return std::nullopt;
    return identity;
}

std::string RecordConsole(const std::string& stationPath, const ConsoleIdentity& console)
{
    // Escaping keeps a CR or LF inside a value from ending its line early, which the line-based
    // reader depends on.
    const std::string text = "[Console]\r\n" + std::string(kSerialKey) + Escaped(console.serialNumber) + "\r\n" +
                             std::string(kFirmwareKey) + Escaped(console.firmwareVersion) + "\r\n";
    const std::string path = ConsoleIdentityPath(stationPath);
    const FileResult written = WriteFileAtomically(path, text);
    if (!written.Ok()) {
        return "Unable to record the console in " + path + "." +
               (written.systemError != 0 ? std::string(" (") + std::strerror(written.systemError) + ")" : "");
    }
    return {};
}

std::string ConsoleCheck::Refusal() const
{
    return "another console answered (serial " + answered.serialNumber + ", this station's console is " +
           recorded.serialNumber + ")";
}

ConsoleCheck CheckConsole(const std::string& path, const ConsoleConfig& answered)
{
    ConsoleCheck check;
    check.answered = IdentityOf(answered);
    if (path.empty()) return check;
    const std::optional<ConsoleIdentity> recorded = RecordedConsole(StationOfPath(path));
    if (!recorded) return check;
    check.recorded = *recorded;
    // Only the serial decides; a firmware difference is still visible to the caller by comparing
    // recorded with answered.
    check.match = recorded->serialNumber == check.answered.serialNumber ? ConsoleMatch::kSame
                                                                        : ConsoleMatch::kOther;
    return check;
}

ConsoleAdmission AdmitConsole(const std::string& path, const ConsoleConfig& answered, bool acceptOther)
{
    ConsoleAdmission admission;
    const ConsoleCheck check = CheckConsole(path, answered);
    if (check.match == ConsoleMatch::kOther && !acceptOther) {
        admission.admitted = false;
        admission.refusal = check.Refusal();
        return admission;
    }
    // An identical record is not rewritten. The same serial with new firmware, say 1.0 then 1.1,
    // does go on to be recorded.
    if (path.empty() || (check.match == ConsoleMatch::kSame && check.recorded == check.answered)) {
        return admission;
    }
    // A failed write only fills the warning; admitted stays true.
    admission.warning = RecordConsole(StationOfPath(path), check.answered);
    return admission;
}

}  // namespace orvo
