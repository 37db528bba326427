/*
 * Fills a combo box from a value domain and translates between its selection and the values.
 */
#include "ui/dialogs/console_domain_box.h"

#include <QString>

namespace orvo::ui {

ConsoleDomainBox::ConsoleDomainBox(std::span<const DomainEntry> domain, QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    for (const DomainEntry& entry : domain) addItem(QString::fromLatin1(entry.text), entry.value);
    // Adding the first item selects it, so the selection is cleared here.
    setCurrentIndex(-1);
}

// findData() gives -1 for an unknown value, which clears the selection.
void ConsoleDomainBox::SetValue(int value) { setCurrentIndex(findData(value)); }

std::optional<int> ConsoleDomainBox::Value() const
{
    const int index = currentIndex();
    if (index < 0) return std::nullopt;
    return itemData(index).toInt();
}

}  // namespace orvo::ui
