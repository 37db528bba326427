/*
 * Lists field differences in a table and, before a send, turns the same window into a question.
 * CCompareDlg builds the summary, the table and a Close button. ConfirmChanges creates such a
 * dialog, lets OfferSend swap Close for Send and Cancel, and turns the modal result into a bool.
 * The differences are read only during construction and their texts are copied into the cells, so
 * the vector need not outlive it.
 */
#include "ui/compare_dlg.h"

#include "protocol/console_compare.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

// A new item is editable by default; these flags leave it selectable, so its text can be marked
// but not changed.
QTableWidgetItem* Cell(const std::string& text)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

CCompareDlg::CCompareDlg(const std::vector<FieldDifference>& differences, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("compareDialog"));
    setWindowTitle(QString::fromLatin1(kCompareTitle));

    const bool none = differences.empty();
    m_summary = new QLabel(
        none ? QString::fromLatin1(kNoDifferencesText)
        : differences.size() == 1
            ? QStringLiteral("1 field differs between the console and the file.")
            : QStringLiteral("%1 fields differ between the console and the file.").arg(differences.size()));
    m_summary->setObjectName(QStringLiteral("compareSummaryLabel"));

    m_table = new QTableWidget(static_cast<int>(differences.size()), 4);
    m_table->setObjectName(QStringLiteral("compareTable"));
    m_table->setAccessibleName(QStringLiteral("Differences between the console and the file"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Field"), QStringLiteral("Console"), QStringLiteral("File")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The table was created with exactly one row per difference, so each setItem finds its row.
    // The table takes ownership of the items.
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const FieldDifference& d = differences[i];
        const int row = static_cast<int>(i);
        m_table->setItem(row, 0, Cell(d.item));
        m_table->setItem(row, 1, Cell(d.field));
        // Left is the console and right the file, in the order of the header labels; the two must
        // change together.
        m_table->setItem(row, 2, Cell(DisplayValue(d, d.left)));
        m_table->setItem(row, 3, Cell(DisplayValue(d, d.right)));
    }
    // Widths are taken from the contents, so this has to follow the filling of the rows.
    m_table->resizeColumnsToContents();
    m_table->setVisible(!none);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    // The connection is made on the box and not on the button, so it also serves the Cancel button
    // that OfferSend puts in later.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_buttons = buttons;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(none ? 320 : 640, none ? 100 : 420);
}

bool ConfirmChanges(const std::vector<FieldDifference>& differences, const std::function<int(QDialog&)>& runModal,
                    QWidget* parent, const QString& title)
{
    CCompareDlg dialog(differences, parent);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    dialog.OfferSend(differences.size());
    // Escape and the close box end the dialog as rejected, so they count as a refusal just like
    // Cancel.
    return (runModal ? runModal(dialog) : dialog.exec()) == QDialog::Accepted;
}

// Clearing the box deletes the Close button but keeps the box's own signal connections, so only
// accepted needs connecting here. Call it once per dialog, as each call adds another such
// connection.
void CCompareDlg::OfferSend(std::size_t changes)
{
    m_buttons->clear();
    QPushButton* send = m_buttons->addButton(
        changes == 1 ? QStringLiteral("Send 1 Change") : QStringLiteral("Send %1 Changes").arg(changes),
        QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("confirmSendButton"));
    // Push buttons in a dialog are auto-default, so Enter would press Send whenever it had the
    // focus. Turning that off is needed beside making Cancel the default.
    send->setAutoDefault(false);
    QPushButton* cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

}  // namespace orvo::ui
