#pragma once
// The pieces every dialog is built from: one OK and Cancel pair, and one way to say the order
// in which Tab walks the controls.

#include <Qt>

#include <functional>
#include <initializer_list>
#include <span>

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace orvo::ui {

struct OkCancelButtons {
    // Where the pair sits; a dialog adds its own buttons beside or below it.
    QBoxLayout* layout = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// OK, the default button, runs onOk; Cancel closes without storing. Named okButton and
// cancelButton for the tests. Across the foot of a dialog (Qt::Horizontal) the pair is the
// desktop's button box in the desktop's order; down its side (Qt::Vertical) it is a column, OK
// above Cancel, where Enter presses OK even while Cancel has the focus.
OkCancelButtons MakeOkCancel(QDialog& dialog, Qt::Orientation orientation, std::function<void()> onOk);

// Tab walks the widgets in the order given; from the last it goes on as before.
void SetTabChain(std::span<QWidget* const> chain);
void SetTabChain(std::initializer_list<QWidget*> chain);

}  // namespace orvo::ui
