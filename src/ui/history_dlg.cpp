#include "ui/history_dlg.h"

#include "messages/messages.h"
#include "model/config_diff.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

// Leaves out the editable flag, so the cell can be selected but not changed. The table takes
// ownership of the item once it is set.
QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Kinds other than the two named here are shown as "Retrieved".
QString KindText(HistoryKind kind)
{
    switch (kind) {
    case HistoryKind::kSent: return QStringLiteral("Sent");
    case HistoryKind::kBeforeSend: return QStringLiteral("Before send");
    default: return QStringLiteral("Retrieved");
    }
}

}  // namespace

CHistoryDlg::CHistoryDlg(const COrvoConfigureDoc& current, const std::string& systemPath, Messages& messages,
                         QWidget* parent)
    : QDialog(parent), m_current(current), m_messages(messages), m_entries(ListHistory(systemPath))
{
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QString::fromLatin1(kHistoryTitle));

    auto* summary = new QLabel(m_entries.empty()
                                   ? QString::fromLatin1(kNoHistoryText)
                                   : QStringLiteral("Copies kept at each retrieve and send, newest first:"));
    summary->setObjectName(QStringLiteral("historySummaryLabel"));

    // Sorting stays off: a sorted table would move rows away from their index in m_entries, and
    // the buttons would act on the wrong entry.
    m_table = new QTableWidget(static_cast<int>(m_entries.size()), 3);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setAccessibleName(QStringLiteral("History entries"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Date and time"), QStringLiteral("Kind"),
                                        QStringLiteral("Compared with the current system")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const HistoryEntry& entry = m_entries[i];
        COrvoConfigureDoc kept;
        const bool readable = LoadHistoryEntry(entry.path, kept).ok;
        // An unreadable entry still adds an empty list; without it, the lists of all later entries
        // would shift up by one row.
        m_entryDifferences.push_back(readable ? DiffSystems(kept, m_current) : std::vector<FieldDifference>{});
        const std::size_t count = m_entryDifferences.back().size();
        // Readability is tested first because the empty list of an unreadable entry also has a
        // count of 0. Otherwise 0 gives "Same", 1 gives "1 difference" and 3 gives "3
        // differences".
        const QString compared = !readable    ? QStringLiteral("Cannot be read")
                                 : count == 0 ? QStringLiteral("Same")
                                 : count == 1 ? QStringLiteral("1 difference")
                                              : QStringLiteral("%1 differences").arg(count);
        const int row = static_cast<int>(i);
        m_table->setItem(row, 0, Cell(QString::fromStdString(entry.When())));
        m_table->setItem(row, 1, Cell(KindText(entry.kind)));
        m_table->setItem(row, 2, Cell(compared));
    }
    m_table->resizeColumnsToContents();

    m_differences = new QPlainTextEdit;
    m_differences->setObjectName(QStringLiteral("historyDifferencesText"));
    m_differences->setAccessibleName(QStringLiteral("Differences of the chosen entry from the current system"));
    m_differences->setReadOnly(true);
    m_differences->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* buttons = new QDialogButtonBox;
    // The box's accepted signal is not connected, so the accept role alone does not close the
    // dialog. OnLoad decides that after the question and the read.
    m_load = buttons->addButton(QStringLiteral("&Load"), QDialogButtonBox::AcceptRole);
    m_load->setObjectName(QStringLiteral("loadButton"));
    m_load->setEnabled(false);
    m_sendVersion = buttons->addButton(QStringLiteral("&Send This Version..."), QDialogButtonBox::ActionRole);
    m_sendVersion->setObjectName(QStringLiteral("sendVersionButton"));
    m_sendVersion->setEnabled(false);
    connect(m_sendVersion, &QPushButton::clicked, this, &CHistoryDlg::OnSendVersion);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(m_load, &QPushButton::clicked, this, &CHistoryDlg::OnLoad);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CHistoryDlg::ShowDifferences);

    // The widgets created above without a parent become children of the dialog when this layout
    // takes them in, and are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_differences, 1);
    layout->addWidget(buttons);
    m_table->setVisible(!m_entries.empty());
    m_differences->setVisible(!m_entries.empty());
    resize(640, m_entries.empty() ? 100 : 480);
    // Must come after the itemSelectionChanged connection: selecting the first row is what fills
    // the difference text and enables both buttons.
    if (!m_entries.empty()) m_table->selectRow(0);
}

void CHistoryDlg::ShowDifferences()
{
    const int row = m_table->currentRow();
    // The current row can outlast the selection, so the selected items are checked as well.
    // Without that, the buttons would stay enabled with nothing highlighted.
    const bool chosen = row >= 0 && static_cast<std::size_t>(row) < m_entries.size() &&
                        !m_table->selectedItems().isEmpty();
    m_load->setEnabled(chosen);
    m_sendVersion->setEnabled(chosen);
    if (!chosen) {
        m_differences->clear();
        return;
    }
    const std::vector<FieldDifference>& differences = m_entryDifferences[static_cast<std::size_t>(row)];
    QStringList lines;
    for (const FieldDifference& d : differences) {
        // The side names follow the argument order of DiffSystems in the constructor, kept entry
        // first and current system second. Swap both or neither.
        lines << QString::fromStdString(FormatComparison(d, "entry", "current"));
    }
    m_differences->setPlainText(lines.isEmpty() ? QStringLiteral("Same as the current system.")
                                                : lines.join(QLatin1Char('\n')));
}

void CHistoryDlg::OnLoad()
{
    const int row = m_table->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size()) return;
    const HistoryEntry& entry = m_entries[static_cast<std::size_t>(row)];
    const std::string question = "Load the configuration " + std::string(HistoryKindText(entry.kind)) + " on " +
                                 entry.When() + " as the working configuration? The current one is replaced.";
    // No is the preselected answer, since going on replaces the working configuration.
    if (!m_messages.AskYesNo(question, MessageAnswer::kNo)) return;
    COrvoConfigureDoc loaded;
    // The constructor did not keep the documents it read, and the file may have changed or
    // vanished since then. Reading into a local leaves m_loaded untouched on failure, and the
    // dialog stays open.
    const DocResult read = LoadHistoryEntry(entry.path, loaded);
    if (!read.ok) {
        m_messages.Error(read.message, read.detail);
        return;
    }
    // Set before accept, so that the result is in place when the dialog closes.
    m_loaded = std::move(loaded);
    accept();
}

void CHistoryDlg::OnSendVersion()
{
    const int row = m_table->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size()) return;
    // No question here: the send shows what differs on the console and asks then.
    COrvoConfigureDoc loaded;
    const DocResult read = LoadHistoryEntry(m_entries[static_cast<std::size_t>(row)].path, loaded);
    if (!read.ok) {
        m_messages.Error(read.message, read.detail);
        return;
    }
    m_loaded = std::move(loaded);
    // Set only after a successful read, so a failed attempt followed by Load is not taken for a
    // send.
    m_sendRequested = true;
    accept();
}

}  // namespace orvo::ui
