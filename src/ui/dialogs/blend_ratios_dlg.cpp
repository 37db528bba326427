/*
 * Shows one combo box per product and copies the ratios between the boxes and the configuration.
 * Load() fills the boxes during construction; OnOK() writes all of them back and ends with
 * Commit(), so nothing is stored while the user is still choosing.
 */
#include "ui/dialogs/blend_ratios_dlg.h"

#include "ui/dialogs/dialog_parts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <vector>

namespace orvo::ui {

CBlendRatiosDlg::CBlendRatiosDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Blend Ratios - TOKHEIM ONLY"));

    auto* grid = new QGridLayout;
    for (int product = 0; product < kProductCount; ++product) {
        const int number = product + 1;
        auto* label = new QLabel(QStringLiteral("Product &%1:").arg(number), this);
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("blendBox%1").arg(number));
        label->setBuddy(box);
        grid->addWidget(label, product, 0);
        grid->addWidget(box, product, 1);
        m_ratio[static_cast<std::size_t>(product)] = box;
    }

    // OkButton() and CancelButton() return null until this call has made the buttons, so it must
    // precede the two lines below and the tab chain.
    QBoxLayout* buttons = MakeOkCancel(Qt::Horizontal, [this] { OnOK(); });
    m_ok = OkButton();
    m_cancel = CancelButton();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    std::vector<QWidget*> chain(m_ratio.begin(), m_ratio.end());
    chain.insert(chain.end(), {m_ok, m_cancel});
    SetTabChain(chain);

    Load();
}

void CBlendRatiosDlg::Load()
{
    for (int product = 0; product < kProductCount; ++product) {
        QComboBox* box = m_ratio[static_cast<std::size_t>(product)];
        // The item data is the blend ratio the item stands for.
        for (int percent = 0; percent <= kHighestPercent; ++percent) {
            box->addItem(QStringLiteral("%1%").arg(percent), percent);
        }
        box->addItem(QString::fromLatin1(kNotUsedText), static_cast<int>(kBlendRatioNotUsed));

        // Starts as not used, so the box has a defined choice even if the call below leaves the
        // value alone.
        std::uint8_t ratio = kBlendRatioNotUsed;
        Config().GetBlendRatio(static_cast<std::uint16_t>(product), ratio);
        // Anything above 100 percent, 255 or not, is shown as not used.
        box->setCurrentIndex(ratio > kHighestPercent ? box->count() - 1 : box->findData(static_cast<int>(ratio)));
    }
}

// Reads the item data, not the text. A stored 50 comes back as 50, but a stored 120 was shown as
// "Not Used" and is replaced by kBlendRatioNotUsed, even if the user touched nothing.
void CBlendRatiosDlg::OnOK()
{
    for (int product = 0; product < kProductCount; ++product) {
        const QComboBox* box = m_ratio[static_cast<std::size_t>(product)];
        const int ratio = box->currentIndex() < 0 ? kBlendRatioNotUsed : box->currentData().toInt();
        Config().SetBlendRatio(static_cast<std::uint16_t>(product), static_cast<std::uint8_t>(ratio));
    }
    Commit();
}

}  // namespace orvo::ui
