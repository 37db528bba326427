#include "ui/stations_dlg.h"

#include "ui/station_scan.h"
#include "ui/station_table_model.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace orvo {

using ui::StationTableModel;

namespace {

// Filters on every column's text as shown, case-insensitively.
class StationFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetText(const QString& text)
    {
        m_text = text;
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        if (m_text.isEmpty()) return true;
        const auto& model = static_cast<const StationTableModel&>(*sourceModel());
        for (int column = 0; column < StationTableModel::kColumns; ++column) {
            if (model.Text(row, column).contains(m_text, Qt::CaseInsensitive)) return true;
        }
        return false;
    }

    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const auto& model = static_cast<const StationTableModel&>(*sourceModel());
        const int order = model.Text(left.row(), left.column())
                              .compare(model.Text(right.row(), right.column()), Qt::CaseInsensitive);
        // Equal texts keep the files' order, so the order shown never depends on the reading.
        if (order != 0) return order < 0;
        return model.Station(left.row()).path < model.Station(right.row()).path;
    }

private:
    QString m_text;
};

}  // namespace

CStationsDlg::CStationsDlg(const std::string& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("stationsDlg"));
    setWindowTitle(QStringLiteral("Stations"));
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("stationFilterEdit"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);

    m_model = new StationTableModel(this);
    m_proxy = new StationFilterProxy(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setDynamicSortFilter(true);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("stationTable"));
    m_table->setAccessibleName(QStringLiteral("Stations"));
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);
    m_table->setSortingEnabled(true);
    // By name, A first (the header's own default would be Z first).
    m_table->sortByColumn(StationTableModel::kName, Qt::AscendingOrder);
    m_table->installEventFilter(this);

    // The progress of the folder's reading, with its own Cancel; gone once the list is complete.
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("stationScanProgress"));
    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("stationScanLabel"));
    auto* cancelScan = new QPushButton(QStringLiteral("Cancel"));
    cancelScan->setObjectName(QStringLiteral("cancelScanButton"));
    cancelScan->setAutoDefault(false);
    cancelScan->setAccessibleDescription(
        QStringLiteral("Stops reading the folder; the stations read so far stay"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(m_progressText, 1);
    progressRow->addWidget(cancelScan);
    connect(cancelScan, &QPushButton::clicked, this, [this] {
        if (m_scan) m_scan->Stop();
        ScanFinished(false);
    });
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("stationCountLabel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    auto* reload = buttons->addButton(QStringLiteral("&Reload"), QDialogButtonBox::ActionRole);
    reload->setObjectName(QStringLiteral("reloadStationsButton"));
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
    m_audit = AddAction(QStringLiteral("A&udit..."), "auditStationsButton");
    for (QPushButton* button :
         {m_open, m_retrieve, m_compare, m_sendChanges, m_priceChange, m_openPriceChange, m_audit})
        actions->addWidget(button);
    actions->addStretch();
    connect(m_open, &QPushButton::clicked, this, &CStationsDlg::OpenSelected);
    const auto forSelected = [this](QPushButton* button,
                                    std::function<void(const QStringList&)> StationActions::*action) {
        connect(button, &QPushButton::clicked, this, [this, action] {
            const QStringList paths = SelectedPaths();
            if (!paths.isEmpty() && m_actions.*action) (m_actions.*action)(paths);
            Reload();
        });
    };
    forSelected(m_retrieve, &StationActions::retrieve);
    forSelected(m_compare, &StationActions::compare);
    forSelected(m_sendChanges, &StationActions::sendChanges);
    connect(m_priceChange, &QPushButton::clicked, this, [this] {
        const QStringList selected = SelectedPaths();
        if (m_actions.newPriceChange) m_actions.newPriceChange(selected.isEmpty() ? VisiblePaths() : selected);
        Reload();
    });
    connect(m_audit, &QPushButton::clicked, this, [this] {
        const QStringList selected = SelectedPaths();
        if (m_actions.audit) m_actions.audit(selected.isEmpty() ? VisiblePaths() : selected);
        Reload();
    });
    connect(m_openPriceChange, &QPushButton::clicked, this, [this] {
        if (m_actions.openPriceChange) m_actions.openPriceChange();
        Reload();
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CStationsDlg::UpdateButtons);
    connect(m_table, &QTableView::doubleClicked, this, &CStationsDlg::OpenSelected);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);
    layout->addWidget(m_table);
    layout->addWidget(m_progress);
    layout->addWidget(m_count);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(980, 480);
    Reload();
    UpdateButtons();
}

CStationsDlg::~CStationsDlg() = default;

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
    const int selected = static_cast<int>(m_table->selectionModel()->selectedRows().size());
    m_open->setEnabled(selected == 1 && m_actions.open);
    m_retrieve->setEnabled(selected > 0 && m_actions.retrieve);
    m_compare->setEnabled(selected > 0 && m_actions.compare);
    m_sendChanges->setEnabled(selected > 0 && m_actions.sendChanges);
    m_sendChanges->setToolTip(m_actions.sendChanges
                                  ? QStringLiteral("Sends each station only what differs from its console")
                                  : QStringLiteral("Not available in this version"));
    m_priceChange->setEnabled(static_cast<bool>(m_actions.newPriceChange));
    m_openPriceChange->setEnabled(static_cast<bool>(m_actions.openPriceChange));
    m_audit->setEnabled(static_cast<bool>(m_actions.audit));
}

void CStationsDlg::OpenSelected()
{
    const QStringList paths = SelectedPaths();
    if (paths.size() == 1 && m_actions.open) m_actions.open(paths.first());
}

bool CStationsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a station opens it; the dialog's own Enter would close the window.
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The row the keyboard is on counts when none is selected yet.
            const QModelIndex current = m_table->currentIndex();
            if (!m_table->selectionModel()->hasSelection() && current.isValid())
                m_table->selectionModel()->select(current,
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (m_open->isEnabled()) m_open->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CStationsDlg::Scanning() const { return m_scanning; }

void CStationsDlg::Reload()
{
    m_scan.reset();
    m_scanning = true;
    m_files = 0;
    m_read = 0;
    m_model->BeginReading();
    m_progressText->setText(QStringLiteral("Looking for station files..."));
    m_progress->show();
    m_count->hide();
    bool sized = m_model->rowCount() > 0;
    ui::StationScan::Callbacks callbacks;
    callbacks.listed = [this](std::size_t files) {
        m_files = files;
        m_progressText->setText(
            QStringLiteral("Reading station files: 0 of %1...").arg(QLocale().toString(qulonglong(files))));
    };
    callbacks.batch = [this, sized](std::vector<campaign::StationInfo> stations, std::size_t read) mutable {
        m_read = read;
        m_model->Merge(std::move(stations));
        m_progressText->setText(
            QStringLiteral("Reading station files: %1 of %2...")
                .arg(QLocale().toString(qulonglong(read)), QLocale().toString(qulonglong(m_files))));
        // The columns are fitted to the first rows that come; later ones do not make them jump.
        if (!sized) {
            m_table->resizeColumnsToContents();
            sized = true;
        }
    };
    callbacks.finished = [this](bool complete) { ScanFinished(complete); };
    m_scan = std::make_unique<ui::StationScan>(m_folder, std::move(callbacks));
}

void CStationsDlg::ScanFinished(bool complete)
{
    if (!m_scanning) return;
    m_scanning = false;
    m_progress->hide();
    // A reading that was stopped leaves the rows it did not come to as they were.
    if (complete) m_model->DropUnread();
    const int rows = m_model->rowCount();
    const QString count = rows == 1 ? QStringLiteral("1 station")
                                    : QStringLiteral("%1 stations").arg(QLocale().toString(rows));
    m_count->setText(complete ? count + QLatin1Char('.')
                              : QStringLiteral("Stopped after %1 of %2 station files; %3 shown.")
                                    .arg(QLocale().toString(qulonglong(m_read)),
                                         QLocale().toString(qulonglong(m_files)), count));
    m_count->show();
    UpdateButtons();
}

void CStationsDlg::ApplyFilter()
{
    static_cast<StationFilterProxy*>(m_proxy)->SetText(m_filter->text().trimmed());
}

QStringList CStationsDlg::SelectedPaths() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex& row : rows) paths << m_model->Path(m_proxy->mapToSource(row).row());
    return paths;
}

QStringList CStationsDlg::VisiblePaths() const
{
    QStringList paths;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        paths << m_model->Path(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
    return paths;
}

}  // namespace orvo
