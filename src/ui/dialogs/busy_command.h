#pragma once
// Runs one console command for a dialog that must wait for it: the command runs on its own
// thread while a local event loop keeps the window painting; meanwhile the dialog is disabled
// (no second click, no close) and shows the wait cursor. Returns the command's result.

#include "protocol/transfer_result.h"

#include <functional>

class QWidget;

namespace orvo::ui {

CommandResult RunBusyCommand(QWidget* dialog, const std::function<CommandResult()>& command);

}  // namespace orvo::ui
