#pragma once
// "Price Assignment": the Self, Mini and Full price of products 1..8, each in a masked field
// showing whole currency units with three decimals. Each row is labelled with its product.

#include "ui/dialogs/config_dialog.h"

#include <array>

class QLabel;
class QPushButton;

namespace orvo::ui {

class CMSMask;

class CPriceAssignmentDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr const char* kPriceMask = "#.###";
    static constexpr int kPriceIntegerDigits = 1;

    CPriceAssignmentDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);

private:
    // The columns, in the order of the record's prices.
    enum Column { kSelf, kMini, kFull, kColumnCount };

    void Load();
    void OnOK();

    std::array<std::array<CMSMask*, kColumnCount>, kProductCount> m_price{};
    std::array<QLabel*, kProductCount> m_label{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace orvo::ui
