#pragma once
// A selection list of product or tank numbers for one hose field: "Unassigned" stands for 0,
// every further item for the number written at its front. A stored number 1..8 that has no
// item any more (its product was renamed "NONE", its tank emptied) is shown as an item of its
// own, "n: (not defined)", so that looking at a pump and pressing OK never changes it.

#include <QComboBox>
#include <QString>

#include <vector>

namespace orvo::ui {

class PumpReferenceBox : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        int number;  // 1..8
        QString text;
    };

    static constexpr int kHighestNumber = 8;
    static constexpr const char* kUnassignedText = "Unassigned";

    explicit PumpReferenceBox(QWidget* parent = nullptr);

    // Replaces the items after "Unassigned"; the selection is cleared.
    void SetItems(const std::vector<Item>& items);
    // Selects the item for number (0 = "Unassigned"). A number above 8 cannot be a reference
    // and leaves the box without a selection.
    void SetNumber(int number);
    // The number of the selected item; 0 for "Unassigned" or no selection.
    int Number() const;

private:
    void RemoveStandIns();
};

}  // namespace orvo::ui
