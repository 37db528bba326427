#pragma once
// Record texts are Windows-1252 bytes; Qt speaks Unicode. Every widget that shows or edits a
// record text converts here, so a text the record cannot hold is caught at the field.

#include "model/cp1252.h"

#include <QString>

#include <optional>
#include <string>

namespace orvo::ui {

inline QString FromRecord(const std::string& bytes) { return QString::fromStdString(Cp1252ToUtf8(bytes)); }

// Empty optional when the text has a character Windows-1252 cannot hold.
inline std::optional<std::string> ToRecord(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

inline constexpr const char* kNotWindows1252Message =
    "This text contains characters that cannot be stored in a system file. "
    "Please use only characters of the Western European (Windows-1252) character set.";

}  // namespace orvo::ui
