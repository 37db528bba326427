#pragma once
// Texts a campaign shows or writes are UTF-8. Names come from system files and consoles as
// Windows-1252 bytes; journal texts are UTF-8, or Windows-1252 in files written before they were.

#include <string>
#include <string_view>

namespace orvo::campaign {

bool IsUtf8(std::string_view text);
// A name of a system file or a console (Windows-1252) as UTF-8.
std::string NameText(std::string_view windows1252);
// A journal text as UTF-8: as it stands when it is UTF-8, otherwise read as Windows-1252.
std::string ShownText(std::string_view text);
// A value from outside echoed in a message (UTF-8): at most 40 characters, cut ones end in "...".
std::string Echoed(std::string_view utf8);

}  // namespace orvo::campaign
