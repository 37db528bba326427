#include "ui/dialogs/dialog_sizing.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

namespace orvo::ui {

namespace {

// Icon, close box and the window manager's margins beside the caption text.
constexpr int kCaptionDecoration = 120;

// The widest letter stands for every character of a proportional font; in a fixed-pitch
// font all are the same.
int TextWidth(const QFontMetrics& metrics, int characters)
{
    return metrics.horizontalAdvance(QString(characters, QLatin1Char('W')));
}

}  // namespace

int TitleWidth(const QWidget& window)
{
    QFont caption = QApplication::font("QMdiSubWindowTitleBar");
    caption.setBold(true);
    return QFontMetrics(caption).horizontalAdvance(window.windowTitle()) + kCaptionDecoration;
}

void FitTitle(QWidget& window)
{
    const int needed = TitleWidth(window);
    if (window.minimumWidth() >= needed) return;
    window.setMinimumWidth(needed);
    if (window.width() < needed) window.resize(needed, window.height());
}

void FitCharacters(QLineEdit& field, int characters)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                                        : 0;
    const QMargins margins = field.textMargins();
    // The line edit's own side margins (two pixels each) and the caret come on top of the text.
    const QSize text(TextWidth(field.fontMetrics(), characters) + margins.left() + margins.right() + 6,
                     field.sizeHint().height());
    const QSize full = field.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &field);
    field.setMinimumWidth(full.width());
}

void FitCharacters(QComboBox& box, int characters)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    const QSize text(TextWidth(box.fontMetrics(), characters) + 4, box.sizeHint().height());
    const QSize full = box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, &box);
    box.setMinimumWidth(full.width());
}

void TitleFitter::Install()
{
    static TitleFitter* installed = nullptr;
    if (installed != nullptr || qApp == nullptr) return;
    installed = new TitleFitter(qApp);
    qApp->installEventFilter(installed);
}

bool TitleFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Before the first show, so the window is laid out and mapped at its final width.
    if (event->type() == QEvent::Polish) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow()) FitTitle(*dialog);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvo::ui
