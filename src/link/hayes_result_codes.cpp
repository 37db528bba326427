#include "link/hayes_result_codes.h"

#include <algorithm>

namespace orvo {

namespace {
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

bool IsNumericConnectRate(int code) { return code == 5 || (code >= 9 && code <= 19); }

const HayesResultCode* FindHayesResultCode(std::string_view line)
{
    line = Trim(line);
    if (!line.empty() && line.size() <= 2 &&
        std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const int number = line.size() == 1 ? line[0] - '0' : (line[0] - '0') * 10 + (line[1] - '0');
        for (const HayesResultCode& code : kHayesResultCodes) {
            if (code.numeric == number) return &code;
        }
        return IsNumericConnectRate(number) ? &kHayesResultCodes[1] : nullptr;
    }
    for (const HayesResultCode& code : kHayesResultCodes) {
        if (line == code.text) return &code;
        if (code.mayCarryDetail && line.size() > code.text.size() &&
            line.substr(0, code.text.size()) == code.text && line[code.text.size()] == ' ') {
            return &code;
        }
    }
    return nullptr;
}

const HayesResultCode* HayesResultMatcher::Feed(std::uint8_t byte)
{
    // Verbal codes come as CR LF code CR LF, numeric ones as code CR: either byte ends a line.
    if (byte != '\r' && byte != '\n') {
        if (m_line.size() < kMaxLine) {
            m_line.push_back(static_cast<char>(byte));
        } else {
            m_overlong = true;  // no code is this long: the line cannot match any more
        }
        return nullptr;
    }
    const HayesResultCode* code = m_overlong ? nullptr : FindHayesResultCode(m_line);
    if (code != nullptr) {
        // A numeric code is told in words ("BUSY", not "7").
        const std::string_view line = Trim(m_line);
        const bool numeric = !line.empty() && line[0] >= '0' && line[0] <= '9';
        m_lastLine = numeric ? std::string(code->text) : std::string(line);
    }
    m_line.clear();
    m_overlong = false;
    return code;
}

void HayesResultMatcher::Reset()
{
    m_line.clear();
    m_lastLine.clear();
    m_overlong = false;
}

}  // namespace orvo
