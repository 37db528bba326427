#pragma once
// "Product Names": the names of products 1..8, chosen from the product name list or typed
// (at most 16 characters), checked against duplicates. Names are stored with an empty code.
// "Blend Ratios" opens the blend ratio dialog for the makers whose consoles keep them.

#include "ui/dialogs/config_dialog.h"

#include <QStringList>

#include <array>

class QComboBox;
class QPushButton;

namespace orvo::ui {

class CProductNamesDlg : public CConfigDialog {
    Q_OBJECT
public:
    static constexpr const char* kNoneText = "NONE";
    static constexpr const char* kDuplicateMessage =
        "Duplicate product name detected. Please select a different name for one of the products.";

    // listFolders: where "product names.txt" is looked for, in order.
    CProductNamesDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent = nullptr);
    CProductNamesDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent, const QStringList& listFolders);

    // Makers whose consoles keep blend ratios, and None for an offline system.
    static bool HasBlendRatios(int pumpMaker);

private:
    void Load(const QStringList& listFolders);
    void OnOK();
    void OnBlendRatios();

    std::array<QComboBox*, kProductCount> m_name{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_blendRatios = nullptr;
};

}  // namespace orvo::ui
