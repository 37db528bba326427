#pragma once
// Sizes that follow what a window holds: a text field as wide as its longest text in its
// own font, and a dialog at least as wide as its title, so nothing the user must read is cut.

#include <QObject>

class QComboBox;
class QLineEdit;
class QWidget;

namespace orvo::ui {

// What a window needs to show its whole title: the title in the caption's (bold) font plus
// room for the window manager's icon and buttons.
int TitleWidth(const QWidget& window);

// Widens a window to its title; the minimum width keeps it so.
void FitTitle(QWidget& window);

// A field wide enough for `characters` of its widest letters in its own font.
void FitCharacters(QLineEdit& field, int characters);
void FitCharacters(QComboBox& box, int characters);

// Installed on the application: every dialog and message box gets FitTitle before it is
// first shown.
class TitleFitter : public QObject {
public:
    using QObject::QObject;
    // Installs one filter on the application, once.
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvo::ui
