#include "link/hayes_result_codes.h"

namespace orvo {

namespace {
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

const HayesResultCode* FindHayesResultCode(std::string_view line)
{
    line = Trim(line);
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
    if (byte == '\r') return nullptr;  // lines end in CR LF; the LF completes them
    if (byte != '\n') {
        if (m_line.size() < kMaxLine) {
            m_line.push_back(static_cast<char>(byte));
        } else {
            m_overlong = true;  // no code is this long: the line cannot match any more
        }
        return nullptr;
    }
    const HayesResultCode* code = m_overlong ? nullptr : FindHayesResultCode(m_line);
    if (code != nullptr) m_lastLine = std::string(Trim(m_line));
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
