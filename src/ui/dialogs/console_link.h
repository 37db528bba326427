#pragma once
// What the passwords and date/time dialogs need of the console link: its open connection, or
// null when no console is connected.

#include "operation/console_link.h"

namespace orvo::ui {

inline constexpr const char* kNotConnectedMessage = "Error! Not connected.";

}  // namespace orvo::ui
