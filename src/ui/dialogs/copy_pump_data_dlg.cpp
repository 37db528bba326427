/*
 * Shows a check box for each of the sixteen pumps and turns the ticks into a list of 0-based
 * indexes. The pump on screen keeps its place in the grid but is disabled, and both the select-all
 * button and the result skip disabled boxes, so it cannot become a target. Nothing is copied here.
 */
#include "ui/dialogs/copy_pump_data_dlg.h"

#include "ui/dialogs/dialog_parts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

constexpr int kPumpsPerColumn = 8;

// Pumps 1 to 10 take their last digit as mnemonic; ten digits do not reach 11 to 16, which
// Tab reaches instead.
QString PumpCheckText(int number)
{
    if (number < 10) return QStringLiteral("Pump &%1").arg(number);
    if (number == 10) return QStringLiteral("Pump 1&0");
    return QStringLiteral("Pump %1").arg(number);
}

}  // namespace

CCopyPumpDataDlg::CCopyPumpDataDlg(int pumpOnScreen, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Copy Pump Data"));
    setObjectName(QStringLiteral("copyPumpDataDialog"));

    auto* prompt = new QLabel(QStringLiteral("Select the pumps to copy data to:"), this);

    auto* grid = new QGridLayout;
    for (int pump = 0; pump < kPumpCount; ++pump) {
        auto* check = new QCheckBox(PumpCheckText(pump + 1), this);
        check->setObjectName(QStringLiteral("pump%1Check").arg(pump + 1));
        check->setEnabled(pump != pumpOnScreen);
        // Fills the grid column by column: index 7 goes to row 7 of column 0, index 8 to row 0 of
        // column 1.
        grid->addWidget(check, pump % kPumpsPerColumn, pump / kPumpsPerColumn);
        m_pumpChecks[static_cast<std::size_t>(pump)] = check;
    }

    m_selectAllButton = new QPushButton(QString::fromLatin1(kSelectAllText), this);
    m_selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    // Without this, Enter would press this button instead of OK while it has the focus.
    m_selectAllButton->setAutoDefault(false);
    QBoxLayout* buttons = MakeOkCancel(*this, Qt::Vertical, [this] { accept(); }).layout;
    buttons->addSpacing(12);
    buttons->addWidget(m_selectAllButton);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(prompt);
    left->addLayout(grid);
    left->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(buttons);

    connect(m_selectAllButton, &QPushButton::clicked, this, &CCopyPumpDataDlg::ToggleAll);
}

void CCopyPumpDataDlg::ToggleAll()
{
    // The caption says what the next press does.
    const bool tick = m_selectAllButton->text() == QLatin1String(kSelectAllText);
    // The caption is the only state kept. Ticking boxes by hand does not change it, so after all
    // are ticked by hand the next press still ticks them and only then offers to clear.
    m_selectAllButton->setText(QString::fromLatin1(tick ? kClearAllText : kSelectAllText));
    for (QCheckBox* check : m_pumpChecks) {
        if (check->isEnabled()) check->setChecked(tick);
    }
}

std::vector<int> CCopyPumpDataDlg::SelectedPumps() const
{
    std::vector<int> pumps;
    // Walking the array upwards gives pump order; with no box ticked the result is empty.
    for (int pump = 0; pump < kPumpCount; ++pump) {
        const QCheckBox* check = m_pumpChecks[static_cast<std::size_t>(pump)];
        if (check->isEnabled() && check->isChecked()) pumps.push_back(pump);
    }
    return pumps;
}

}  // namespace orvo::ui
