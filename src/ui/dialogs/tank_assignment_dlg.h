#pragma once
// "Tank Assignment": the product and volume of tanks 1..8. A grade box offers "Unassigned" and
// the grade labels; a volume field shows the volume in whole units with three decimals.

#include "ui/dialogs/config_dialog.h"

#include <array>

class QComboBox;
class QPushButton;

namespace orvo::ui {

class CMSMask;

class CTankAssignmentDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr const char* kVolumeMask = "######.###";
    static constexpr int kVolumeIntegerDigits = 6;

    CTankAssignmentDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);

private:
    void Load();
    void OnOK();

    std::array<QComboBox*, kTankCount> m_grade{};
    std::array<CMSMask*, kTankCount> m_volume{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace orvo::ui
