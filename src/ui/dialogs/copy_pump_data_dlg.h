#pragma once
// "Copy Pump Data": the user ticks the pumps that are to receive the settings on the Pump
// Setup screen. The dialog only chooses; Pump Setup copies into its working copy on OK.

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QPushButton;

namespace orvo::ui {

class CCopyPumpDataDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPumpCount = 16;
    static constexpr const char* kSelectAllText = "Select &All";
    static constexpr const char* kClearAllText = "Clear &All";

    // pumpOnScreen: 0-based index of the pump shown in Pump Setup; it cannot be a target.
    CCopyPumpDataDlg(int pumpOnScreen, QWidget* parent);

    // 0-based indexes of the ticked pumps, in pump order.
    std::vector<int> SelectedPumps() const;

private:
    void ToggleAll();

    std::array<QCheckBox*, kPumpCount> m_pumpChecks{};
    QPushButton* m_selectAllButton = nullptr;
};

}  // namespace orvo::ui
