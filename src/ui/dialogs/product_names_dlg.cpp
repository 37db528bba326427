#include "ui/dialogs/product_names_dlg.h"

#include "ui/dialogs/dialog_sizing.h"

#include "model/value_domains.h"
#include "ui/dialogs/blend_ratios_dlg.h"
#include "ui/dialogs/dialog_parts.h"
#include "ui/dialogs/product_name_list.h"
#include "ui/dialogs/record_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvo::ui {

CProductNamesDlg::CProductNamesDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent)
    : CProductNamesDlg(doc, messages, parent, ProductNameList::DefaultFolders())
{
}

CProductNamesDlg::CProductNamesDlg(COrvoConfigureDoc& doc, Messages& messages, QWidget* parent,
                                   const QStringList& listFolders)
    : CConfigDialog(doc, messages, parent)
{
    setWindowTitle(QStringLiteral("Product Names"));

    auto* grid = new QGridLayout;
    for (int product = 0; product < kProductCount; ++product) {
        const int number = product + 1;
        auto* label = new QLabel(QStringLiteral("Product &%1:").arg(number), this);
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("productBox%1").arg(number));
        box->setEditable(true);
        // The typed text is the name; the list only offers texts to pick.
        box->setInsertPolicy(QComboBox::NoInsert);
        // By default an editable box completes typed text from its items, which could turn a typed
        // name into a list entry.
        box->setCompleter(nullptr);
        // List entries may run to 59 characters; the edit line cuts a picked one to this width.
        box->lineEdit()->setMaxLength(kProductNameWidth);
        FitCharacters(*box, kProductNameWidth);
        label->setBuddy(box);
        grid->addWidget(label, product, 0);
        grid->addWidget(box, product, 1);
        m_name[static_cast<std::size_t>(product)] = box;
    }

    QBoxLayout* bottom = MakeOkCancel(Qt::Horizontal, [this] { OnOK(); });
    m_ok = OkButton();
    m_cancel = CancelButton();
    m_blendRatios = new QPushButton(QStringLiteral("&Blend Ratios"), this);
    m_blendRatios->setObjectName(QStringLiteral("blendRatiosButton"));
    m_blendRatios->setAutoDefault(false);
    connect(m_blendRatios, &QPushButton::clicked, this, &CProductNamesDlg::OnBlendRatios);

    bottom->insertWidget(0, m_blendRatios);
    bottom->insertStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    std::vector<QWidget*> chain(m_name.begin(), m_name.end());
    // Blend Ratios stands first in the bottom row but comes last in the tab order.
    chain.insert(chain.end(), {m_ok, m_cancel, m_blendRatios});
    SetTabChain(chain);

    Load(listFolders);
}

bool CProductNamesDlg::HasBlendRatios(int pumpMaker) { return FactsFor(pumpMaker).editsBlendRatios; }

void CProductNamesDlg::Load(const QStringList& listFolders)
{
    const QStringList names = ProductNameList::Load(listFolders);
    for (int product = 0; product < kProductCount; ++product) {
        QComboBox* box = m_name[static_cast<std::size_t>(product)];
        box->addItem(QString::fromLatin1(kNoneText));
        box->addItems(names);

        std::string_view code;
        std::string_view name;
        Config().GetProduct(static_cast<std::uint16_t>(product), code, name);
        QString text = FromRecord(std::string(name));
        while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
        // Must follow the adding of items: the first item added to an empty box becomes the
        // current one, so the box would otherwise show NONE.
        box->setEditText(text);
    }
    m_blendRatios->setEnabled(HasBlendRatios(Config().pumpMaker));
}

void CProductNamesDlg::OnOK()
{
    std::array<QString, kProductCount> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For an editable box this is the text of the edit line, so typed and picked names are
        // read alike. Blanks alone trim to nothing and are stored as NONE.
        names[i] = m_name[i]->currentText().trimmed();
        if (names[i].isEmpty()) {
            names[i] = QString::fromLatin1(kNoneText);
            m_name[i]->setEditText(names[i]);
        }
    }

    const QString none = QString::fromLatin1(kNoneText);
    // Compares each pair once, ignoring case: "Regular" for product 2 and "REGULAR" for product 5
    // refuse the box of product 5. NONE may repeat.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (names[i].compare(none, Qt::CaseInsensitive) == 0) continue;
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            if (names[i].compare(names[j], Qt::CaseInsensitive) == 0) {
                Refuse(m_name[j], kDuplicateMessage);
                m_name[j]->lineEdit()->selectAll();
                return;
            }
        }
    }

    std::array<std::string, kProductCount> bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::optional<std::string> record = ToRecord(names[i]);
        if (!record) {
            Refuse(m_name[i], kNotWindows1252Message);
            m_name[i]->lineEdit()->selectAll();
            return;
        }
        bytes[i] = *record;
    }

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Config().SetProduct(static_cast<std::uint16_t>(i), "", bytes[i].c_str());
    }
    Commit();
}

void CProductNamesDlg::OnBlendRatios()
{
    // Names typed here are not in the document until OK, so the nested dialog cannot find them
    // there.
    CBlendRatiosDlg dialog(Doc(), Msg(), this);
    // The system edit dialog hears of the blend ratio dialog's OK through this one.
    connect(&dialog, &CConfigDialog::configurationCommitted, this, &CConfigDialog::configurationCommitted);
    dialog.exec();
}

}  // namespace orvo::ui
