#pragma once
// Finding a dialog's controls by object name, and walking the tab order, for the Qt tests.

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace orvo::test {

// The child of that name; a missing one ends the test run with its name.
template <typename T>
T* Child(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no control named %s", name);
    return child;
}

// A button's or label's text as the user reads it: the mnemonic marks gone, "&&" as "&".
inline QString Caption(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) ++i;
        plain += text.at(i);
    }
    return plain;
}

// Whether the field shows `text` whole, without scrolling it: the field is given the text and
// the caret walks from its end to its start; a field too narrow scrolls on the way.
inline bool ShowsWhole(QLineEdit& field, const QString& text)
{
    field.setText(text);
    field.setCursorPosition(static_cast<int>(text.size()));
    const int end = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    field.setCursorPosition(0);
    const int start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int width = field.fontMetrics().horizontalAdvance(text);
    return end - start >= width - 1 && end < field.width();
}

// The next widget the Tab key reaches: labels and a box's own inner parts are passed over.
inline QWidget* NextTabStop(QWidget* from)
{
    QWidget* next = from->nextInFocusChain();
    while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || from->isAncestorOf(next))) {
        next = next->nextInFocusChain();
    }
    return next;
}

}  // namespace orvo::test
