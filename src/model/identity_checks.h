#pragma once
// The checks of a system's identity texts, shared by Create New System, the system edit
// dialog and orvoconf. Each returns the exact message to show, or "" when the text is fine.
// The caret terminates records in the system file, and the name becomes a file name.

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

inline constexpr const char* kEnterSystemNameMessage = "Please enter a system name.";
inline constexpr const char* kBadSystemNameMessage =
    "System name cannot contain any of the following characters:\n \\/:*?\"<>|^";
inline constexpr const char* kBadLocationMessage = "Location cannot contain the following character:\n^";
inline constexpr const char* kBadTelephoneMessage = "Phone number cannot contain the following character:\n^";

std::string SystemNameProblem(std::string_view name);
std::string LocationProblem(std::string_view location);
std::string TelephoneProblem(std::string_view telephone);

// The result codes of the checks: 0 acceptable; name: 1 empty, 2 bad character;
// location and telephone: 1 caret.
int SystemNameCheckCode(std::string_view name);

// The Windows program takes at most this many characters of a line of a system file; the
// rest of a longer line becomes the next line there.
inline constexpr std::size_t kWindowsLineLimit = 99;

// Warnings for identity lines (name, each location line, telephone) longer than that: they
// save and read back here, but the Windows program misreads the file. None when all fit.
std::vector<std::string> LongIdentityLineWarnings(std::string_view name, std::string_view location,
                                                  std::string_view telephone);

// Removes leading white space (blank, tab, CR, LF, vertical tab, form feed); trailing is kept.
std::string_view TrimLeadingWhiteSpace(std::string_view text);

}  // namespace orvo
