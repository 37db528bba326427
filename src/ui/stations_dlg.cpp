/*
 * Shows the stations found in one folder as a table that can be sorted and filtered, and hands the
 * file paths of its rows to callbacks supplied from outside. The constructor builds and wires the
 * widgets, then fills the table through Reload, which ends by applying the filter. After that a
 * row is known by the text in its file column and not by its number, because sorting moves rows
 * away from the order of m_stations. The action buttons stay disabled until SetActions brings the
 * callbacks and UpdateButtons runs.
 */
#include "ui/stations_dlg.h"

#include "model/value_domains.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvo {

namespace {

// The order here must match both the header labels in the constructor and the cells list in
// Reload, which is indexed by these values. kColumns comes last, so its value, 8, is the number of
// columns.
enum Column { kName, kTelephone, kMaker, kConnection, kLastSync, kNeedsSync, kHistory, kFile, kColumns };

}  // namespace

CStationsDlg::CStationsDlg(const std::string& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("stationsDlg"));
    setWindowTitle(QStringLiteral("Stations"));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("stationFilterEdit"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);

    m_table = new QTableWidget(0, kColumns);
    m_table->setObjectName(QStringLiteral("stationTable"));
    m_table->setAccessibleName(QStringLiteral("Stations"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("System name"), QStringLiteral("Telephone"), QStringLiteral("Pump maker"),
         QStringLiteral("Connection"), QStringLiteral("Last synchronisation"),
         QStringLiteral("Needs synchronising"), QStringLiteral("Newest history"), QStringLiteral("File")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    // By name, A first (the header's own default would be Z first).
    m_table->horizontalHeader()->setSortIndicator(kName, Qt::AscendingOrder);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* reload = buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ActionRole);
    reload->setObjectName(QStringLiteral("reloadStationsButton"));
    // Close has the reject role, so pressing it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reload, &QPushButton::clicked, this, &CStationsDlg::Reload);
    connect(m_filter, &QLineEdit::textChanged, this, &CStationsDlg::ApplyFilter);

    auto* actions = new QHBoxLayout;
    m_open = AddAction(QStringLiteral("&Open"), "openStationButton");
    m_retrieve = AddAction(QStringLiteral("Re&trieve"), "retrieveStationsButton");
    m_compare = AddAction(QStringLiteral("Co&mpare"), "compareStationsButton");
    m_sendChanges = AddAction(QStringLiteral("Send &Changes"), "sendChangesStationsButton");
    m_priceChange = AddAction(QStringLiteral("&New Price Change..."), "newPriceChangeButton");
    m_openPriceChange = AddAction(QStringLiteral("Open &Price Change..."), "openPriceChangeButton");
    for (QPushButton* button : {m_open, m_retrieve, m_compare, m_sendChanges, m_priceChange, m_openPriceChange})
        actions->addWidget(button);
    actions->addStretch();
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QStringList paths = SelectedPaths();
        if (!paths.isEmpty() && m_actions.open) m_actions.open(paths.first());
    });
    // Takes a pointer to the member and not the callback itself, so m_actions is read at each
    // click. That lets the buttons be wired here, before SetActions has filled it.
    const auto forSelected = [this](QPushButton* button,
                                    std::function<void(const QStringList&)> StationActions::*action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            const QStringList paths = SelectedPaths();
            // Hidden rows do not count as selected, so the list can be empty at the click; the
            // callback is then skipped, but the folder is still read again.
            if (!paths.isEmpty() && m_actions.*action) (m_actions.*action)(paths);
            Reload();
        });
    };
    forSelected(m_retrieve, &StationActions::retrieve);
    forSelected(m_compare, &StationActions::compare);
    forSelected(m_sendChanges, &StationActions::sendChanges);
    connect(m_priceChange, &QPushButton::clicked, this, [this] {
        const QStringList selected = SelectedPaths();
        // With 40 stations and a filter that leaves 5, no selection passes those 5, while
        // selecting 2 of them passes just the 2. If no row is visible the callback gets an empty
        // list.
        if (m_actions.newPriceChange) m_actions.newPriceChange(selected.isEmpty() ? VisiblePaths() : selected);
        Reload();
    });
    connect(m_openPriceChange, &QPushButton::clicked, this, [this] {
        if (m_actions.openPriceChange) m_actions.openPriceChange();
        Reload();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CStationsDlg::UpdateButtons);
    // Going through click() keeps the button's own conditions: a disabled Open button ignores it,
    // so a double click does nothing until an open action is set.
    connect(m_table, &QTableWidget::cellDoubleClicked, m_open, &QPushButton::click);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);
    layout->addWidget(m_table);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(980, 480);
    Reload();
    UpdateButtons();
}

QPushButton* CStationsDlg::AddAction(const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so without this Enter in the filter field could
    // press an action.
    button->setAutoDefault(false);
    return button;
}

void CStationsDlg::SetActions(StationActions actions)
{
    m_actions = std::move(actions);
    UpdateButtons();
}

void CStationsDlg::UpdateButtons()
{
    // Counts through SelectedPaths, so a selected row hidden by the filter does not enable
    // anything.
    const int selected = static_cast<int>(SelectedPaths().size());
    m_open->setEnabled(selected == 1 && m_actions.open);
    m_retrieve->setEnabled(selected > 0 && m_actions.retrieve);
    m_compare->setEnabled(selected > 0 && m_actions.compare);
    m_sendChanges->setEnabled(selected > 0 && m_actions.sendChanges);
    m_sendChanges->setToolTip(m_actions.sendChanges
                                  ? QStringLiteral("Sends each station only what differs from its console")
                                  : QStringLiteral("Not available in this version"));
    // Needs no selection, since the click falls back to the visible rows. The cast is needed
    // because the conversion of std::function to bool is explicit; the && in the lines above
    // converts by itself.
    m_priceChange->setEnabled(static_cast<bool>(m_actions.newPriceChange));
    m_openPriceChange->setEnabled(static_cast<bool>(m_actions.openPriceChange));
}

void CStationsDlg::Reload()
{
    m_stations = campaign::ScanStations(m_folder);
    // Sorting must be off while the cells are filled. Otherwise setting the cell of the sort
    // column could move the row at once, and its remaining cells would land in another station's
    // row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(static_cast<int>(m_stations.size()));
    int row = 0;
    for (const campaign::StationInfo& station : m_stations) {
        const QString maker = QString::fromLatin1(DomainText(PumpMakerTable(), station.pumpMaker));
        // A station with an error shows the error text in place of its name, so it keeps a row and
        // can still be found by the filter.
        const QStringList cells = {
            QString::fromStdString(station.error.empty() ? station.systemName : station.error),
            QString::fromStdString(station.telephone),
            maker,
            station.direct ? QStringLiteral("Direct") : QStringLiteral("Modem"),
            QString::fromStdString(station.lastSync),
            station.needsSync ? QStringLiteral("Yes") : QStringLiteral("No"),
            QString::fromStdString(station.newestHistory),
            QString::fromStdString(station.path)};
        for (int column = 0; column < kColumns; ++column) {
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        ++row;
    }
    // Switching sorting on again sorts at once by the column and direction the header shows, so a
    // reload keeps the user's choice. The cells hold text and are compared as text.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // Runs last, so the filter text still typed is applied to the new rows in their sorted places.
    ApplyFilter();
}

void CStationsDlg::ApplyFilter()
{
    const QString text = m_filter->text().trimmed();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // A blank filter shows all rows. Otherwise the first matching column decides: "mod" finds
        // "Modem" in the connection column and keeps that row visible. The lookup relies on Reload
        // having put an item into every cell.
        bool match = text.isEmpty();
        for (int column = 0; column < kColumns && !match; ++column) {
            match = m_table->item(row, column)->text().contains(text, Qt::CaseInsensitive);
        }
        m_table->setRowHidden(row, !match);
    }
}

QStringList CStationsDlg::SelectedPaths() const
{
    QStringList paths;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Rows are selected whole, so the file cell stands for its row. The hidden check is needed
        // because hiding a row does not deselect it.
        if (!m_table->isRowHidden(row) && m_table->item(row, kFile)->isSelected())
            paths << m_table->item(row, kFile)->text();
    }
    return paths;
}

QStringList CStationsDlg::VisiblePaths() const
{
    QStringList paths;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (!m_table->isRowHidden(row)) paths << m_table->item(row, kFile)->text();
    }
    return paths;
}

}  // namespace orvo
