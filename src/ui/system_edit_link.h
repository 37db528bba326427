#pragma once
// What the system edit dialog and the changes dialog share: the console link, connecting the
// way the system is reached, and the services both dialogs use.

#include "messages/messages.h"
#include "model/orvo_configure_doc.h"
#include "operation/console_link.h"
#include "settings/settings_scope.h"
#include "ui/file_dialogs.h"
#include "ui/text_viewer.h"

#include <functional>

class QDialog;
class QWidget;

namespace orvo::ui {

// Connects the way the system is reached: the serial port for a direct system, otherwise the
// dial-or-answer choice. True when connected afterwards.
bool ConnectBySystem(ConsoleLink& link, const COrvoConfigureDoc& doc, QWidget* parent);

struct SystemEditServices {
    COrvoConfigureDoc& doc;
    Messages& messages;
    FileDialogs& fileDialogs;
    ConsoleLink& link;
    TextViewer& viewer;
    // Replaces the system by an empty document once the current modal step has ended.
    std::function<void()> postNewDocument;
    // How the dialogs opened from here run; empty: exec().
    std::function<int(QDialog&)> runModal;
    // Where the program's settings live (a demo run has its own).
    SettingsScope scope{};

    int RunModal(QDialog& dialog) const;
};

}  // namespace orvo::ui
