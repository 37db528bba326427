#pragma once
// Shows a text file (the configuration report) in the user's text viewer without waiting for
// it: the program of "Settings"/"Text Viewer" when one is set, otherwise the desktop's own
// handler for the file. The path always travels as one argument, never through a shell.

#include "settings/settings_scope.h"

#include <QString>

namespace orvo::ui {

inline constexpr const char* kTextViewerKey = "Text Viewer";

class TextViewer {
public:
    virtual ~TextViewer() = default;
    // False when no viewer could be started.
    virtual bool Show(const QString& path) = 0;
};

class DesktopTextViewer : public TextViewer {
public:
    explicit DesktopTextViewer(SettingsScope scope = {}) : m_scope(std::move(scope)) {}
    bool Show(const QString& path) override;

    // The configured viewer program; empty when none is set.
    QString Program() const;

private:
    SettingsScope m_scope;
};

}  // namespace orvo::ui
