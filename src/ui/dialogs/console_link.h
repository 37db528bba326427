#pragma once
// What the passwords and date/time dialogs need of the main view: its open connection, or
// null when no console is connected.

#include <functional>

namespace orvo {
class Connection;
}

namespace orvo::ui {

using ConnectionProvider = std::function<Connection*()>;

inline constexpr const char* kNotConnectedMessage = "Error! Not connected.";

}  // namespace orvo::ui
