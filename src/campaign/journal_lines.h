#pragma once
// How a journal keeps a list of lines (the differences an attempt sent) in one text column.

#include <sstream>
#include <string>
#include <vector>

namespace orvo::campaign {

inline std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace orvo::campaign
