#pragma once
// "Console Setup": edits the console setup item of the open system in place. OK checks the
// maximum preset first and stores nothing when it is refused; Cancel changes nothing.

#include "ui/dialogs/config_dialog.h"

class QCheckBox;
class QLineEdit;

namespace orvo::ui {

class ConsoleDomainBox;

class CConsoleSetupDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPresetDigits = 5;
    static constexpr const char* kPresetZeroMessage = "Maximum preset must be greater than 0.";
    static constexpr const char* kPresetRangeMessage = "Maximum preset must be between 1 and 65535.";

    CConsoleSetupDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent);

private:
    // The constructor's steps, in this order.
    void BuildControls();
    void LayOut();
    void Load();
    void OnOk();

    ConsoleDomainBox* m_consoleType = nullptr;
    ConsoleDomainBox* m_pumpMaker = nullptr;
    QLineEdit* m_maxPreset = nullptr;
    ConsoleDomainBox* m_audioCollect = nullptr;
    ConsoleDomainBox* m_audioCall = nullptr;
    ConsoleDomainBox* m_cardReaderBaud = nullptr;
    QCheckBox* m_autoPrint = nullptr;
    QCheckBox* m_prepayOnly = nullptr;
    QCheckBox* m_forcePaymentSelection = nullptr;
    QCheckBox* m_debitSales = nullptr;
    QCheckBox* m_stackedSales = nullptr;
    QCheckBox* m_discount = nullptr;
    QCheckBox* m_autoAuthorize = nullptr;
    QCheckBox* m_useKestrelPrinter = nullptr;
};

}  // namespace orvo::ui
