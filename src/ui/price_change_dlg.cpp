/*
 * Lets the user put together a price campaign, preview it and store it. The table is the one
 * source of prices: typed cells and an imported CSV both end up there, Rows reads them back, and
 * Preview plans them against each ticked station file. Station files are opened anew at each
 * preview and again while storing, so no plan is kept between calls. Store stops at flagged input
 * unless the check box lets it pass, then leaves the new campaign in m_store for TakeStore;
 * OnStart closes the dialog only when that worked.
 */
#include "ui/price_change_dlg.h"

#include "campaign/campaign_runner.h"
#include "campaign/campaign_store.h"
#include "campaign/pg_campaign_store.h"
#include "campaign/pg_connection.h"
#include "campaign/shown_text.h"
#include "campaign/station_list.h"
#include "campaign/station_set.h"
#include "model/cp1252.h"
#include "model/orvo_configure_doc.h"
#include "ui/database_field.h"
#include "ui/database_work.h"
#include "ui/schedule_fields.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <filesystem>

namespace orvo::ui {

using namespace orvo::campaign;

namespace {

// The three price columns must stay adjacent and in the order of the price kinds, because Rows and
// ImportCsv reach them as kSelf + kind: kind 0 is column 2, kind 2 is column 4. kColumns stands
// last and so equals the number of columns, 5.
enum Column { kStation, kProduct, kSelf, kMini, kFull, kColumns };
constexpr int kInitialRows = kProducts;

// A cell without an item reads as empty, like one that holds only blanks, so callers need no null
// check.
QString Cell(const QTableWidgetItem* item) { return item != nullptr ? item->text().trimmed() : QString(); }

QString Cell(const QTableWidget* table, int row, int column) { return Cell(table->item(row, column)); }

// A name typed or imported, as system files hold names (Windows-1252); as typed when it has a
// character they cannot hold, so it matches nothing and is flagged.
std::string NameCell(const QTableWidget* table, int row, int column)
{
    const std::string text = Cell(table, row, column).toStdString();
    return Utf8ToCp1252(text).value_or(text);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// Adds up the row errors, the same-console lines, the plan flags of each station and one more for
// each station that could not be read. With 1 row error, one unreadable file and another station
// with 2 flags the result is 4. The leftOut lines are shown but do not count, so a file given
// twice does not hold up a start.
int CampaignPreview::Flags() const
{
    int flags = static_cast<int>(errors.size() + sameConsole.size());
    for (const StationPreview& s : stations)
        flags += static_cast<int>(s.plan.flags.size()) + (s.error.empty() ? 0 : 1);
    return flags;
}

std::string CampaignPreview::Text() const
{
    // Each entry that Flags counts gets a line marked with "!" here, and the other lines go
    // without; a new kind of flag has to be added in both methods.
    std::string text = std::string(kPreviewNote) + "\n";
    for (const std::string& line : leftOut) text += line + "\n";
    for (const StationPreview& s : stations) {
        text += NameText(s.systemName) + " (" + s.path + ")\n";
        if (!s.error.empty()) text += "  ! " + s.error + "\n";
        for (const std::string& line : s.plan.ChangeLines()) text += "  " + line + "\n";
        for (const std::string& line : s.plan.HeldLines()) text += "  " + line + "\n";
        for (const std::string& flag : s.plan.flags) text += "  ! " + flag + "\n";
        // Needs both conditions: an unreadable station has an empty plan too, but its error line
        // has already said why.
        if (s.error.empty() && s.plan.prices.empty()) text += "  no change; left out\n";
    }
    for (const std::string& error : errors) text += "! " + error + "\n";
    for (const std::string& line : sameConsole) text += "! " + line + "\n";
    return text;
}

CPriceChangeDlg::CPriceChangeDlg(const QStringList& stations, PriceLimits limits, std::string folder,
                                 QWidget* parent)
    : QDialog(parent), m_ownMessages(this), m_limits(std::move(limits)), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("priceChangeDlg"));
    setWindowTitle(QStringLiteral("New Price Change"));

    // The quoted part of the format is taken literally and the rest is the current time, so a
    // dialog opened at 09:05 proposes a name that ends in "-0905".
    m_name = new QLineEdit(QDateTime::currentDateTime().toString(QStringLiteral("'prices-'yyyyMMdd-HHmm")));
    m_name->setObjectName(QStringLiteral("campaignNameEdit"));
    // The proposed name is there to be typed over: focus selects it all.
    m_name->installEventFilter(this);
    m_stations = new QListWidget;
    m_stations->setObjectName(QStringLiteral("campaignStationList"));
    m_stations->setAccessibleName(QStringLiteral("Stations to change"));
    // Each station file once, whatever names it came by (a folder stands for its system files).
    std::vector<std::string> given;
    for (const QString& path : stations) given.push_back(QFile::encodeName(path).toStdString());
    const DistinctFiles distinct = GivenStationFiles(given);
    for (const LeftOutFile& same : distinct.leftOut) m_leftOut.push_back(LeftOutLine(same));
    // Told from the event loop and not from here, so that a caller can still hand over its own
    // service with SetMessages after construction. With the dialog as context object, the call is
    // dropped if the dialog is destroyed first.
    if (!m_leftOut.empty()) QTimer::singleShot(0, this, [this] { TellLeftOut(); });
    for (const std::string& kept : distinct.kept) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(kept));
        // By system name, the file beside it; the path stays the item's data.
        COrvoConfigureDoc doc;
        // A file that cannot be read, or that has no system name, is still listed, under its file
        // name without the last extension; Preview reports the read error later.
        const QString name = doc.OnOpenDocument(path.toStdString()).ok && !doc.m_strSystemName.empty()
                                 ? QString::fromStdString(doc.m_strSystemName)
                                 : QFileInfo(path).completeBaseName();
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(name, path), m_stations);
        // ChosenStations reads the path back from this role, so the item's text can change without
        // affecting which file is opened.
        item->setData(Qt::UserRole, path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }

    m_prices = new QTableWidget(0, kColumns);
    m_prices->setObjectName(QStringLiteral("priceTable"));
    m_prices->setAccessibleName(QStringLiteral("New prices"));
    m_prices->setHorizontalHeaderLabels({QStringLiteral("Station (empty: all)"),
                                         QStringLiteral("Product (number or name)"), QStringLiteral("Self"),
                                         QStringLiteral("Mini"), QStringLiteral("Full")});
    m_prices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // These two calls must follow the one for all sections, which would otherwise set the columns
    // back to stretching.
    m_prices->horizontalHeader()->setSectionResizeMode(kStation, QHeaderView::ResizeToContents);
    m_prices->horizontalHeader()->setSectionResizeMode(kProduct, QHeaderView::ResizeToContents);
    m_prices->verticalHeader()->setVisible(false);
    SetRowCount(kInitialRows);

    m_preview = new QPlainTextEdit;
    m_preview->setObjectName(QStringLiteral("pricePreview"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_leaveOutFlagged = new QCheckBox(QStringLiteral("&Leave flagged prices out and start anyway"));
    m_leaveOutFlagged->setObjectName(QStringLiteral("leaveOutFlaggedCheck"));
    m_schedule = new CScheduleFields;
    m_database = new CDatabaseField;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    auto* import = new QPushButton(QStringLiteral("&Import CSV..."));
    import->setObjectName(QStringLiteral("importCsvButton"));
    import->setAutoDefault(false);
    auto* preview = new QPushButton(QStringLiteral("Pre&view"));
    preview->setObjectName(QStringLiteral("previewButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, which would let Enter press
    // this one in place of Start.
    preview->setAutoDefault(false);
    auto* start = buttons->addButton(QStringLiteral("&Start"), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("startCampaignButton"));
    connect(import, &QPushButton::clicked, this, &CPriceChangeDlg::OnImport);
    connect(preview, &QPushButton::clicked, this, &CPriceChangeDlg::UpdatePreview);
    // Start is wired by its click and the box's accepted signal stays unconnected, so the dialog
    // does not close by itself: OnStart accepts it once Store has succeeded.
    connect(start, &QPushButton::clicked, this, &CPriceChangeDlg::OnStart);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Campaign &name:"), m_name);
    form->addRow(QStringLiteral("Campaign data&base:"), m_database);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* stationsLabel = new QLabel(QStringLiteral("S&tations:"));
    stationsLabel->setBuddy(m_stations);
    layout->addWidget(stationsLabel);
    layout->addWidget(m_stations, 1);
    auto* pricesLabel = new QLabel(QStringLiteral("New &prices (empty cell: the price stays):"));
    pricesLabel->setBuddy(m_prices);
    auto* pricesRow = new QHBoxLayout;
    pricesRow->addWidget(pricesLabel, 1);
    pricesRow->addWidget(import);
    layout->addLayout(pricesRow);
    layout->addWidget(m_prices, 2);
    auto* previewLabel = new QLabel(QStringLiteral("Preview:"));
    previewLabel->setBuddy(m_preview);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(previewLabel, 1);
    previewRow->addWidget(preview);
    layout->addLayout(previewRow);
    layout->addWidget(m_preview, 2);
    layout->addWidget(m_leaveOutFlagged);
    layout->addWidget(m_schedule);
    layout->addWidget(buttons);
    resize(760, 680);
}

CPriceChangeDlg::~CPriceChangeDlg() = default;

// Gives every cell an item, because ImportCsv writes through item() without a null check. Existing
// items are kept, so growing the table loses no typed text.
void CPriceChangeDlg::SetRowCount(int rows)
{
    m_prices->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            if (m_prices->item(row, column) == nullptr) m_prices->setItem(row, column, new QTableWidgetItem);
        }
    }
}

// Turns the table into the same structure that the CSV parser returns, so both sources share the
// later steps. Bad cells are collected as errors and do not end the loop, which lets the user see
// all of them at once.
PriceImport CPriceChangeDlg::Rows() const
{
    PriceImport import;
    for (int row = 0; row < m_prices->rowCount(); ++row) {
        const std::string product = NameCell(m_prices, row, kProduct);
        bool anyPrice = false;
        for (int column = kSelf; column <= kFull; ++column)
            anyPrice = anyPrice || !Cell(m_prices, row, column).isEmpty();
        // A row without a product is skipped quietly as long as it has no price either, even if a
        // station is filled in. With a price it is an error, since the price would otherwise
        // vanish unnoticed.
        if (product.empty()) {
            if (anyPrice) import.errors.push_back("row " + std::to_string(row + 1) + ": no product");
            continue;
        }
        PriceRow price;
        // Counts from 1, as the error texts do, and means the row in this table. After an import
        // that is the position in the table, not the line in the CSV file.
        price.line = row + 1;
        price.station = NameCell(m_prices, row, kStation);
        int number = 0;
        const auto [end, failure] = std::from_chars(product.data(), product.data() + product.size(), number);
        // The whole text must be a number to count as one. "12" gives product number 12, while
        // "12a" stops early at the "a" and is taken as a name, as is a number too large for an
        // int. "0" and "-1" do parse, and the range check refuses them.
        if (failure == std::errc() && end == product.data() + product.size()) {
            if (number < 1 || number > kProducts) {
                import.errors.push_back("row " + std::to_string(row + 1) + ": there is no product " + product);
                continue;
            }
            price.productNumber = number;
        } else {
            price.productName = product;
        }
        for (int kind = 0; kind < kPriceKinds; ++kind) {
            const std::string text = Cell(m_prices, row, kSelf + kind).toStdString();
            // An empty cell leaves this kind of price unset, which stands for "the price stays";
            // it is not an error.
            if (text.empty()) continue;
            price.prices[static_cast<std::size_t>(kind)] = ParsePrice(text);
            // The row is still added after a bad price, with that one kind unset, so its good
            // prices appear in the preview beside the error.
            if (!price.prices[static_cast<std::size_t>(kind)]) {
                import.errors.push_back("row " + std::to_string(row + 1) + ": the " +
                                        kPriceKindNames[static_cast<std::size_t>(kind)] + " price \"" + text +
                                        "\" is not a price");
            }
        }
        import.rows.push_back(price);
    }
    return import;
}

// All or nothing: the text is parsed first, and with any error the table keeps what it had.
bool CPriceChangeDlg::ImportCsv(const std::string& text)
{
    const PriceImport import = ParsePriceCsv(text);
    if (!import.Ok()) {
        std::string shown = "The CSV file was not imported:\n";
        for (const std::string& error : import.errors) shown += "  " + error + "\n";
        m_preview->setPlainText(QString::fromStdString(shown));
        return false;
    }
    // Deletes the items, not just their text, so SetRowCount has to run before the loop below uses
    // item() again.
    m_prices->clearContents();
    // Never fewer rows than a new dialog has, so a short import leaves blank rows to type in; Rows
    // skips those.
    SetRowCount(std::max(kInitialRows, static_cast<int>(import.rows.size())));
    int row = 0;
    for (const PriceRow& price : import.rows) {
        m_prices->item(row, kStation)->setText(QString::fromStdString(NameText(price.station)));
        // A product number wins over a name; a value of 0 or less means that the row names its
        // product.
        m_prices->item(row, kProduct)
            ->setText(price.productNumber > 0 ? QString::number(price.productNumber)
                                              : QString::fromStdString(NameText(price.productName)));
        for (int kind = 0; kind < kPriceKinds; ++kind) {
            const auto& value = price.prices[static_cast<std::size_t>(kind)];
            m_prices->item(row, kSelf + kind)
                ->setText(value ? QString::fromStdString(FormatPrice(*value)) : QString());
        }
        ++row;
    }
    // Replaces whatever an earlier refused import left in the pane. The result is ignored on
    // purpose: the import counts as done even when the limits flag some of its prices.
    UpdatePreview();
    return true;
}

void CPriceChangeDlg::OnImport()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Import Prices"),
                                                      QString::fromStdString(m_folder),
                                                      QStringLiteral("Prices (*.csv);;All files (*)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_preview->setPlainText(QStringLiteral("Cannot read %1").arg(path));
        return;
    }
    // The result needs no handling, since ImportCsv has already put either the errors or the new
    // preview in the pane.
    ImportCsv(file.readAll().toStdString());
}

QStringList CPriceChangeDlg::ChosenStations() const
{
    QStringList chosen;
    for (int row = 0; row < m_stations->count(); ++row) {
        if (m_stations->item(row)->checkState() == Qt::Checked)
            chosen << m_stations->item(row)->data(Qt::UserRole).toString();
    }
    return chosen;
}

// Changes nothing in the dialog, and reads the table once so that all stations are planned from
// the same rows. The station files are read from disk at each call, so a file edited meanwhile
// shows its new contents.
CampaignPreview CPriceChangeDlg::Preview() const
{
    CampaignPreview preview;
    preview.leftOut = m_leftOut;
    const PriceImport rows = Rows();
    preview.errors = rows.errors;
    std::vector<std::pair<std::string, std::string>> names;
    std::vector<NewStation> planned;  // the stations that would be stored
    for (const QString& path : ChosenStations()) {
        StationPreview station;
        station.path = path.toStdString();
        COrvoConfigureDoc doc;
        const DocResult opened = doc.OnOpenDocument(station.path);
        if (!opened.ok) {
            // An unreadable file keeps its place in the preview under its file stem, where its
            // error counts as a flag. It does not enter names, so rows are matched only against
            // stations that were opened.
            station.systemName = StationStem(station.path);
            station.error = opened.message;
        } else {
            station.systemName = doc.m_strSystemName;
            const std::string stem = StationStem(station.path);
            names.emplace_back(doc.m_strSystemName, stem);
            station.plan = PlanStation(doc, stem, rows.rows, m_limits);
            // Same condition as in Store: a station without a price within the limits would not be
            // stored, so it must not raise a same-console flag against one that is. The price list
            // stays empty here.
            if (!station.plan.WithinLimits().empty())
                planned.push_back(
                    {station.path, doc.m_strSystemName, doc.m_strTelephone, doc.m_bDirectConnection != 0, {}});
        }
        preview.stations.push_back(std::move(station));
    }
    for (const std::string& line : UnmatchedStationRows(rows.rows, names)) preview.errors.push_back(line);
    // Both would end "done" on the one console while the other is never called.
    preview.sameConsole = SameConsoleStations(planned);
    return preview;
}

// Overwrites the pane, so messages meant to stand below the preview have to be appended after this
// call.
bool CPriceChangeDlg::UpdatePreview()
{
    const CampaignPreview preview = Preview();
    std::string text = preview.Text();
    if (preview.Flags() > 0) text += "\n" + std::to_string(preview.Flags()) + " flag(s).\n";
    m_preview->setPlainText(QString::fromStdString(text));
    return preview.Flags() == 0;
}

void CPriceChangeDlg::SetDatabase(const std::string& conninfo) { m_database->SetConninfo(conninfo); }

// Checks run from cheap to costly: name, schedule, preview, then the store itself. Each failure
// writes its reason to the pane and returns an empty string, and m_store is set only on the two
// success paths.
std::string CPriceChangeDlg::Store()
{
    const QString name = m_name->text().trimmed();
    // The name becomes a file name in the folder: no folder parts of its own.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        m_preview->setPlainText(QStringLiteral("Give the campaign a name (no \"/\")."));
        return {};
    }
    CampaignSchedule schedule;
    // Gets the current time, and on failure fills problem with the text for the user.
    if (QString problem; !m_schedule->Schedule(CampaignRunner::NowMs(), schedule, problem)) {
        m_preview->setPlainText(problem);
        return {};
    }
    const CampaignPreview preview = Preview();
    const bool clean = UpdatePreview();
    // Shown before the flags are judged, so the user gets this warning even when the check box
    // lets the campaign go on; both stations are then still stored.
    if (!preview.sameConsole.empty()) m_messages->Warning(Joined(preview.sameConsole));
    if (!clean && !m_leaveOutFlagged->isChecked()) {
        m_preview->appendPlainText(
            QStringLiteral("Correct the prices, or leave the flagged ones out; nothing was stored."));
        return {};
    }
    std::vector<NewStation> stations;
    // Takes only prices within the limits, which is how flagged ones are left out once the check
    // box is ticked. A station left with none is dropped whole.
    for (const StationPreview& s : preview.stations) {
        const std::vector<PlannedPrice> prices = s.plan.WithinLimits();
        if (!s.error.empty() || prices.empty()) continue;
        COrvoConfigureDoc doc;
        // Opened once more because StationPreview carries neither the telephone number nor the
        // kind of connection. A file that has become unreadable since the preview is passed over.
        if (!doc.OnOpenDocument(s.path).ok) continue;
        stations.push_back({std::filesystem::absolute(s.path).string(), doc.m_strSystemName, doc.m_strTelephone,
                            doc.m_bDirectConnection != 0, prices});
    }
    // Reached, for example, when every new price is flagged and the box is ticked, or when no
    // station is ticked.
    if (stations.empty()) {
        m_preview->appendPlainText(QStringLiteral("No station has a price to change; nothing was stored."));
        return {};
    }
    const std::string database = m_database->Conninfo();
    if (!database.empty()) {
        // The name is the campaign's key in the database; the runs read each station's file
        // where they run, so the path kept is the absolute one.
        const std::string shown = campaign::RedactConninfo(database);
        // Off the GUI thread: a server that does not answer holds only the wait, which the user
        // may give up while connecting; once the campaign is being written, it is waited for.
        auto made = std::make_shared<std::unique_ptr<PgCampaignStore>>();
        // The work gets copies of all it needs and shares the result holder by shared_ptr, so it
        // touches neither this function's locals nor the widgets from its own thread.
        const DatabaseWorkResult stored = RunDatabaseWork(
            this, "Storing the campaign " + name.toStdString() + " in " + shown,
            [made, database, name = name.toStdString(), stations, schedule](DatabaseWork& work) {
                auto db = std::make_unique<PgConnection>(database, work.Connecting());
                // Creation hangs on Commit: when that returns false nothing is created and the
                // holder stays empty.
                if (work.Commit()) *made = PgCampaignStore::Create(std::move(db), name, stations, schedule);
            });
        if (stored.end == DatabaseWorkEnd::kCancelled) {
            m_preview->appendPlainText(QStringLiteral("Cancelled; nothing was stored."));
            return {};
        }
        // The work's own error text is shown, and m_store stays as it was.
        if (stored.end == DatabaseWorkEnd::kFailed) {
            m_preview->appendPlainText(
                QStringLiteral("The campaign was not stored in %1: %2")
                    .arg(QString::fromStdString(shown), QString::fromStdString(stored.error)));
            return {};
        }
        m_store = std::move(*made);
        return name.toStdString() + " in " + shown;
    }
    const std::string path =
        (std::filesystem::path(m_folder) / (name.toStdString() + kCampaignExtension)).string();
    std::error_code exists;
    // The overload with an error code does not throw. If the check itself fails, it gives false
    // and the attempt goes on to Create.
    if (std::filesystem::exists(path, exists)) {
        m_preview->appendPlainText(QStringLiteral("%1 already exists; give the campaign a name of its own.")
                                       .arg(QString::fromStdString(path)));
        return {};
    }
    try {
        m_store = CampaignStore::Create(path, name.toStdString(), stations, CampaignRunner::NowMs(), schedule);
    } catch (const CampaignStoreError& error) {
        // The dialog stays open after this, so the user can change the name or try again.
        m_preview->appendPlainText(QString::fromStdString(error.what()));
        return {};
    }
    return path;
}

void CPriceChangeDlg::TellLeftOut() { m_messages->Information(Joined(m_leftOut)); }

// Only watches: the event is passed on to the base class, so the name field still handles its own
// focus.
bool CPriceChangeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // After the focus has settled, or the click that gave it would place the caret again.
    if (watched == m_name && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_name, [this] { m_name->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void CPriceChangeDlg::OnStart()
{
    // An empty result keeps the dialog open with the reason in the preview pane.
    if (!Store().empty()) accept();
}

}  // namespace orvo::ui
