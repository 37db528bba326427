/*
 * Edits the product and volume of each tank. Load fills the grade boxes and volume fields from the
 * record, and OnOK takes them back in two passes: first every volume is checked, then all tanks
 * are written and committed. Product numbers travel as the item data of the grade boxes, with 0
 * for no product, because a box leaves out products without a usable label and its item positions
 * therefore do not match product numbers.
 */
#include "ui/dialogs/tank_assignment_dlg.h"

#include "ui/dialogs/dialog_parts.h"
#include "ui/dialogs/ms_mask.h"
#include "ui/dialogs/record_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvo::ui {

namespace {

// A stored volume beyond this cannot come back from the record's 32 bits.
constexpr std::uint64_t kLargestVolume = std::numeric_limits<std::uint32_t>::max();

// Strips blanks at the end only, so a label that starts with blanks keeps them in the grade box.
QString TrimmedRight(QString text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
    return text;
}

// An empty text counts as blank too, since the search then finds nothing.
bool HoldsNonBlank(std::string_view text) { return text.find_first_not_of(' ') != std::string_view::npos; }

}  // namespace

CTankAssignmentDlg::CTankAssignmentDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Tank Assignment"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Grade"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Volume"), this), 0, 2);
    for (int tank = 0; tank < kTankCount; ++tank) {
        const int number = tank + 1;
        auto* label = new QLabel(QStringLiteral("Tank &%1:").arg(number), this);
        auto* grade = new QComboBox(this);
        grade->setObjectName(QStringLiteral("gradeBox%1").arg(number));
        label->setBuddy(grade);
        auto* volume = new CMSMask(QString::fromLatin1(kVolumeMask), this);
        volume->setObjectName(QStringLiteral("volumeEdit%1").arg(number));
        volume->setAccessibleName(QStringLiteral("Tank %1 volume").arg(number));
        volume->setAccessibleDescription(QStringLiteral("Tank %1 volume").arg(number));
        grid->addWidget(label, number, 0);
        grid->addWidget(grade, number, 1);
        grid->addWidget(volume, number, 2);
        m_grade[static_cast<std::size_t>(tank)] = grade;
        m_volume[static_cast<std::size_t>(tank)] = volume;
    }

    QBoxLayout* buttons = MakeOkCancel(Qt::Horizontal, [this] { OnOK(); });
    m_ok = OkButton();
    m_cancel = CancelButton();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Tab runs across each row before going down: grade 1, volume 1, grade 2, volume 2 and so on,
    // then OK and Cancel.
    std::vector<QWidget*> chain;
    for (int tank = 0; tank < kTankCount; ++tank) {
        chain.push_back(m_grade[static_cast<std::size_t>(tank)]);
        chain.push_back(m_volume[static_cast<std::size_t>(tank)]);
    }
    chain.insert(chain.end(), {m_ok, m_cancel});
    SetTabChain(chain);

    // Comes last because it fills the boxes and fields created above.
    Load();
}

void CTankAssignmentDlg::Load()
{
    for (int tank = 0; tank < kTankCount; ++tank) {
        QComboBox* grade = m_grade[static_cast<std::size_t>(tank)];
        // The item data is the product number the item stands for.
        grade->addItem(QStringLiteral("Unassigned"), 0);
        // Labels are indexed from 0 while product numbers start at 1, hence the + 1 in the item
        // data. If only products 1 and 3 have labels, product 3 sits at item index 2 but carries
        // the data 3.
        for (int product = 0; product < kProductCount; ++product) {
            std::string_view label;
            if (Config().GetGradeLabel(static_cast<std::uint16_t>(product), label) != 0) continue;
            // A blank label would give an item the user cannot recognise. A tank that already
            // holds such a product gets no selection, and OnOK then keeps its number.
            if (!HoldsNonBlank(label)) continue;
            grade->addItem(TrimmedRight(FromRecord(std::string(label))), product + 1);
        }

        int product = 0;
        std::uint32_t volume = 0;
        Config().GetTank(static_cast<std::uint16_t>(tank), product, volume);
        // A product number the boxes do not offer leaves the box without a selection.
        grade->setCurrentIndex(grade->findData(product));
        m_volume[static_cast<std::size_t>(tank)]->SetText(ThousandthsText(volume, kVolumeIntegerDigits));
    }
}

void CTankAssignmentDlg::OnOK()
{
    // Volumes are collected here first, so that a refusal at a later tank leaves the earlier ones
    // unwritten.
    std::array<std::uint32_t, kTankCount> volumes{};
    for (int tank = 0; tank < kTankCount; ++tank) {
        CMSMask* field = m_volume[static_cast<std::size_t>(tank)];
        // The value counts thousandths. The normal mask ends at 999999.999, which is 999999999 and
        // fits into 32 bits; the limit itself is 4294967295, or 4294967.295 in whole units.
        const std::optional<std::uint64_t> volume = MaskedValue(field->GetText());
        // Only a field widened for a large stored volume can hold more than the record keeps.
        if (!volume || *volume > kLargestVolume) {
            Refuse(field, QStringLiteral("The volume of tank %1 is too large. The largest volume is %2.")
                              .arg(tank + 1)
                              .arg(ThousandthsText(kLargestVolume, 1))
                              .toStdString());
            return;
        }
        // The narrowing loses nothing, as the check above has already turned away larger values.
        volumes[static_cast<std::size_t>(tank)] = static_cast<std::uint32_t>(*volume);
    }

    for (int tank = 0; tank < kTankCount; ++tank) {
        const auto index = static_cast<std::uint16_t>(tank);
        int stored = 0;
        std::uint32_t ignored = 0;
        // Read before SetTank overwrites the tank, because the stored product is needed when the
        // box has no selection.
        Config().GetTank(index, stored, ignored);
        const QComboBox* grade = m_grade[static_cast<std::size_t>(tank)];
        // A box without a selection keeps the stored product rather than inventing one.
        const int product = grade->currentIndex() < 0 ? stored : grade->currentData().toInt();
        Config().SetTank(index, static_cast<std::uint8_t>(product), volumes[static_cast<std::size_t>(tank)]);
    }
    Commit();
}

}  // namespace orvo::ui
