#pragma once
// "Blend Ratios - TOKHEIM ONLY": the blend ratio of products 1..8, 0% to 100% or "Not Used".
// Opened from the Product Names dialog; its OK stores into the record at once.

#include "ui/dialogs/config_dialog.h"

#include <array>

class QComboBox;
class QPushButton;

namespace orvo::ui {

class CBlendRatiosDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr int kHighestPercent = 100;
    static constexpr const char* kNotUsedText = "Not Used";

    CBlendRatiosDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);

private:
    void Load();
    void OnOK();

    std::array<QComboBox*, kProductCount> m_ratio{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace orvo::ui
