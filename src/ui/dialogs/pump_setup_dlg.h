#pragma once
// "Pump Setup": edits the pump and hose setup of all 16 pumps of the open system. The pumps
// live in a working copy while the dialog is open; the screen shows one of them and is saved
// into it (after the hose check) before another pump is shown or copied. OK writes the
// working copy into the record; Cancel drops it.

#include "model/console_config.h"
#include "ui/dialogs/config_dialog.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace orvo::ui {

class ConsoleDomainBox;
class PumpReferenceBox;

class CPumpSetupDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr const char* kProductWithoutTankMessage =
        "Error! If a hose is assigned a product, then it's first tank cannot be left unassigned.";
    static constexpr const char* kTankWithoutProductMessage =
        "Error! If a hose is not assigned a product, then it's first and second tanks must both "
        "be left unassigned.";
    static constexpr const char* kTokheimOnlyText =
        "-------------------------------------------------- Tokheim Only "
        "--------------------------------------------------";

    CPumpSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent);

private:
    struct HoseRow {
        PumpReferenceBox* product = nullptr;
        PumpReferenceBox* firstTank = nullptr;
        PumpReferenceBox* secondTank = nullptr;
    };

    // The constructor's steps, in this order.
    void LoadWorkingCopy();
    void BuildControls();
    void LayOut();
    void OpenFirstPump();
    void Wire();

    void BuildItems();
    void ShowPump(int pump);
    // Runs the hose check over hoses A..H on screen; shows the first failure.
    bool CheckHoses();
    // The screen's values over base: a type box without a selection keeps base's value, and
    // base's percent values stay.
    PumpSetup ScreenOver(const PumpSetup& base) const;
    bool SaveScreen(int pump);
    void CopyScreenTo(const std::vector<int>& pumps);

    void OnPumpChanged(int index);
    void OnCopyPumpData();
    void OnOk();

    std::array<PumpSetup, kPumpCount> m_work{};
    int m_onScreen = 0;

    QComboBox* m_pumpNumber = nullptr;
    ConsoleDomainBox* m_serviceType = nullptr;
    ConsoleDomainBox* m_selectType = nullptr;
    ConsoleDomainBox* m_tokheimPumpType = nullptr;
    QCheckBox* m_cardReader = nullptr;
    QGroupBox* m_hoseGroup = nullptr;
    std::array<HoseRow, kHoseCount> m_hoses{};
    QPushButton* m_copyButton = nullptr;
};

}  // namespace orvo::ui
