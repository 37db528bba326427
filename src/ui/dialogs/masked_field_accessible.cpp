/*
 * Gives masked fields their own accessibility interface, so that a screen reader gets the
 * displayed text. Once the factory is installed, Qt asks it for an interface by class name, and it
 * answers for CMSMask alone. The value, text ranges, character count and character widths come
 * from Shown(), so offsets refer to one and the same displayed string.
 */
#include "ui/dialogs/masked_field_accessible.h"

#include "ui/dialogs/ms_mask.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace orvo::ui {

namespace {

class MaskedFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MaskedFieldAccessible(CMSMask* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the text interface only through this cast. The static_cast moves the pointer
        // to the right base, since the class has two.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) return Shown();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Field()->isReadOnly();
        state.readOnly = Field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // The text interface, over the text as shown.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // A line edit has at most one selection, index 0; in other cases both ends stay 0.
        if (index != 0 || !Field()->hasSelectedText()) return;
        *start = Field()->selectionStart();
        *end = Field()->selectionEnd();
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0) Field()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        // QLineEdit takes a start and a length: 2 to 5 selects three characters.
        if (index == 0) Field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
    // The end is exclusive: 0 to 3 of "2.049" gives "2.0".
    QString text(int start, int end) const override { return Shown().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    QRect characterRect(int offset) const override
    {
        const int old = Field()->cursorPosition();
        // The query answers for the cursor's place only, so the cursor visits the offset and is
        // put back afterwards.
        Field()->setCursorPosition(offset);
        QRect rect = Field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        Field()->setCursorPosition(old);
        const int width = Field()->fontMetrics().horizontalAdvance(Shown().mid(offset, 1));
        rect.setWidth(width);
        // Accessibility clients expect screen coordinates, not the field's own.
        return QRect(Field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { Field()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    CMSMask* Field() const { return static_cast<CMSMask*>(widget()); }
    // Bullets for a hidden password, as shown; never the digits behind them.
    QString Shown() const { return Field()->displayText(); }
};

QAccessibleInterface* MaskedFieldFactory(const QString& className, QObject* object)
{
    // The class name check is what makes the static_cast valid; for other objects the null result
    // lets Qt look further.
    if (className == QLatin1String("orvo::ui::CMSMask") && object != nullptr && object->isWidgetType())
        return new MaskedFieldAccessible(static_cast<CMSMask*>(object));
    return nullptr;
}

}  // namespace

void InstallMaskedFieldAccessible()
{
    // The static's initializer runs on the first call alone, so later fields do not add the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&MaskedFieldFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace orvo::ui
