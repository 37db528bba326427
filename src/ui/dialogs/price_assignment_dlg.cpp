/*
 * Edits the three prices of each product in a grid of masked fields and writes them back as
 * thousandths. The constructor builds one row per product, then Load fills the fields and row
 * labels from the configuration. OnOK goes the other way: it reads the fields into a local table
 * and stores that table only when every price fits 16 bits. ThousandthsText and MaskedValue
 * convert between text and number, so 1.259 on screen is 1259 in the record.
 */
#include "ui/dialogs/price_assignment_dlg.h"

#include "ui/dialogs/dialog_parts.h"
#include "ui/dialogs/ms_mask.h"
#include "ui/dialogs/record_text.h"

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

// Both arrays are indexed by Column, so their order must follow kSelf, kMini, kFull.
constexpr std::array<const char*, 3> kColumnName = {"Self", "Mini", "Full"};
constexpr std::array<const char*, 3> kColumnObject = {"selfPriceEdit", "miniPriceEdit", "fullPriceEdit"};

// A stored price beyond this cannot come back from the record's 16 bits.
constexpr std::uint64_t kLargestPrice = std::numeric_limits<std::uint16_t>::max();

}  // namespace

CPriceAssignmentDlg::CPriceAssignmentDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Price Assignment"));

    auto* grid = new QGridLayout;
    for (int column = 0; column < kColumnCount; ++column) {
        grid->addWidget(new QLabel(QString::fromLatin1(kColumnName[static_cast<std::size_t>(column)]), this), 0,
                        column + 1);
    }
    for (int product = 0; product < kProductCount; ++product) {
        // Products count from 0 in the arrays and the record but from 1 on screen. Grid row 0
        // holds the column headings, so product number and grid row coincide.
        const int number = product + 1;
        const auto row = static_cast<std::size_t>(product);
        auto* label = new QLabel(QStringLiteral("%1:").arg(number), this);
        label->setObjectName(QStringLiteral("productLabel%1").arg(number));
        grid->addWidget(label, number, 0);
        m_label[row] = label;
        for (int column = 0; column < kColumnCount; ++column) {
            const auto col = static_cast<std::size_t>(column);
            auto* field = new CMSMask(QString::fromLatin1(kPriceMask), this);
            field->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(kColumnObject[col])).arg(number));
            const QString what =
                QStringLiteral("Product %1 %2 price").arg(number).arg(QString::fromLatin1(kColumnName[col]));
            field->setAccessibleName(what);
            field->setAccessibleDescription(what);
            grid->addWidget(field, number, column + 1);
            m_price[row][col] = field;
        }
        // The mnemonic that Load puts in the label jumps to the first price of the row.
        label->setBuddy(m_price[row][kSelf]);
    }

    QBoxLayout* buttons = MakeOkCancel(Qt::Horizontal, [this] { OnOK(); });
    m_ok = OkButton();
    m_cancel = CancelButton();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Tab runs through a row's three prices before the next product, then to OK and Cancel.
    std::vector<QWidget*> chain;
    for (const auto& row : m_price) chain.insert(chain.end(), row.begin(), row.end());
    chain.insert(chain.end(), {m_ok, m_cancel});
    SetTabChain(chain);

    Load();
}

void CPriceAssignmentDlg::Load()
{
    for (int product = 0; product < kProductCount; ++product) {
        const auto index = static_cast<std::uint16_t>(product);
        const auto row = static_cast<std::size_t>(product);
        std::array<std::uint16_t, kColumnCount> prices{};
        Config().GetPrices(index, prices[kSelf], prices[kMini], prices[kFull]);
        for (std::size_t col = 0; col < prices.size(); ++col) {
            // A stored 2500 shows as 2.500. A stored 12345 becomes 12.345, which widens this one
            // field instead of losing the leading 1.
            m_price[row][col]->SetText(ThousandthsText(prices[col], kPriceIntegerDigits));
        }

        std::string_view code;
        std::string_view name;
        Config().GetProduct(index, code, name);
        const bool blank = name.find_first_not_of(' ') == std::string_view::npos;
        // The row's number is its mnemonic; an "&" in a name is shown as itself.
        QString shown = blank ? QStringLiteral("NONE") : FromRecord(std::string(name));
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The name goes in last, so a percent sign followed by a digit in it is not taken for a
        // place marker.
        m_label[row]->setText(QStringLiteral("&%1: %2").arg(product + 1).arg(shown));
    }
}

// Checking and storing are separate passes: a refusal at any field returns before the first
// SetPrices, so the configuration is not left with half of the new prices.
void CPriceAssignmentDlg::OnOK()
{
    std::array<std::array<std::uint16_t, kColumnCount>, kProductCount> prices{};
    for (std::size_t row = 0; row < prices.size(); ++row) {
        for (std::size_t col = 0; col < prices[row].size(); ++col) {
            CMSMask* field = m_price[row][col];
            // An unwidened field reaches 9.999 at most, read as 9999. One widened to two whole
            // digits can hold 99.999, read as 99999 and above the limit of 65535.
            const std::optional<std::uint64_t> price = MaskedValue(field->GetText());
            // Only a field widened for a large stored price can hold more than the record keeps.
            if (!price || *price > kLargestPrice) {
                Refuse(field, QStringLiteral("The %1 price of product %2 is too large. The largest price is %3.")
                                  .arg(QString::fromLatin1(kColumnName[col]))
                                  .arg(row + 1)
                                  .arg(ThousandthsText(kLargestPrice, kPriceIntegerDigits))
                                  .toStdString());
                return;
            }
            // The check above makes this narrowing exact.
            prices[row][col] = static_cast<std::uint16_t>(*price);
        }
    }

    for (std::size_t row = 0; row < prices.size(); ++row) {
        Config().SetPrices(static_cast<std::uint16_t>(row), prices[row][kSelf], prices[row][kMini],
                           prices[row][kFull]);
    }
    Commit();
}

}  // namespace orvo::ui
