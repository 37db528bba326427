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
    m_table->setHorizontalHeaderLabels({QStringLiteral("System name"), QStringLiteral("Telephone"),
                                        QStringLiteral("Pump maker"), QStringLiteral("Connection"),
                                        QStringLiteral("Last synchronisation"), QStringLiteral("Needs synchronising"),
                                        QStringLiteral("Newest history"), QStringLiteral("File")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* reload = buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ActionRole);
    reload->setObjectName(QStringLiteral("reloadStationsButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reload, &QPushButton::clicked, this, &CStationsDlg::Reload);
    connect(m_filter, &QLineEdit::textChanged, this, &CStationsDlg::ApplyFilter);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(900, 480);
    Reload();
}

void CStationsDlg::Reload()
{
    m_stations = campaign::ScanStations(m_folder);
    m_table->setSortingEnabled(false);
    m_table->setRowCount(static_cast<int>(m_stations.size()));
    int row = 0;
    for (const campaign::StationInfo& station : m_stations) {
        const QString maker = QString::fromLatin1(DomainText(PumpMakerTable(), station.pumpMaker));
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
    m_table->setSortingEnabled(true);
    ApplyFilter();
}

void CStationsDlg::ApplyFilter()
{
    const QString text = m_filter->text().trimmed();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        bool match = text.isEmpty();
        for (int column = 0; column < kColumns && !match; ++column) {
            match = m_table->item(row, column)->text().contains(text, Qt::CaseInsensitive);
        }
        m_table->setRowHidden(row, !match);
    }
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
