#pragma once
// Runs one console command for a dialog that must wait for it: the command runs on its own
// thread while a local event loop keeps the window painting; meanwhile the dialog is disabled
// (no second click, no close) and shows the wait cursor. Returns the command's result.

#include <functional>

class QWidget;

namespace orvo::ui {

int RunBusyCommand(QWidget* dialog, const std::function<int()>& command);

}  // namespace orvo::ui
