#include "ui/dialogs/pump_reference_box.h"

namespace orvo::ui {

namespace {

constexpr int kNumberRole = Qt::UserRole;
constexpr int kStandInRole = Qt::UserRole + 1;

}  // namespace

PumpReferenceBox::PumpReferenceBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SetItems({});
}

void PumpReferenceBox::SetItems(const std::vector<Item>& items)
{
    clear();
    addItem(QString::fromLatin1(kUnassignedText), 0);
    for (const Item& item : items) addItem(item.text, item.number);
    setCurrentIndex(-1);
}

void PumpReferenceBox::RemoveStandIns()
{
    // Backwards, because removing an item shifts the ones after it.
    for (int i = count() - 1; i >= 0; --i) {
        if (itemData(i, kStandInRole).toBool()) removeItem(i);
    }
}

void PumpReferenceBox::SetNumber(int number)
{
    RemoveStandIns();
    int index = findData(number, kNumberRole);
    if (index < 0 && number >= 1 && number <= kHighestNumber) {
        // Keep the items in number order so the stand-in sits where its real item would.
        index = count();
        // With items 0, 1, 3 and 5, number 4 goes in at position 3, before 5; number 7 goes to the
        // end.
        for (int i = 1; i < count(); ++i) {
            if (itemData(i, kNumberRole).toInt() > number) {
                index = i;
                break;
            }
        }
        insertItem(index, QStringLiteral("%1: (not defined)").arg(number), number);
        setItemData(index, true, kStandInRole);
    }
    setCurrentIndex(index);
}

int PumpReferenceBox::Number() const
{
    const int index = currentIndex();
    return index < 0 ? 0 : itemData(index, kNumberRole).toInt();
}

}  // namespace orvo::ui
