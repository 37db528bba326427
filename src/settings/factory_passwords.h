#pragma once
// The passwords a cleared configuration starts with are the console's factory passwords. They
// are a setting ("Settings"/"Factory Manager Password" and "Factory Attendant Password") rather
// than a constant of the program, so a site whose consoles ship with other ones can say so.

#include <QSettings>

namespace orvo {

inline constexpr const char* kFactoryManagerPasswordKey = "Factory Manager Password";
inline constexpr const char* kFactoryAttendantPasswordKey = "Factory Attendant Password";

// Reads both (missing or not four digits: the built-in default) and makes them the defaults
// of every configuration cleared from now on.
void ApplyFactoryPasswords(QSettings& settings);

}  // namespace orvo
