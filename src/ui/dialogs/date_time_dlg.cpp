/*
 * Moves the date and the time between two pickers and the connected console, with the
 * configuration record as the halfway point. Setting writes the picker's value into the record and
 * then sends it; getting runs the read command and then fills the picker from the record. All four
 * handlers go through Run, which needs an open connection and keeps the dialog disabled while the
 * command runs on a worker thread. Nothing here calls Commit, so the document is not marked.
 */
#include "ui/dialogs/date_time_dlg.h"

#include "protocol/console_commands.h"
#include "ui/dialogs/busy_command.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orvo::ui {

namespace {

// The console keeps a two-digit year; a later date could not be sent.
const QDate kFirstDate(2000, 1, 1);
const QDate kLastDate(2099, 12, 31);
// Splits the year: 2024 goes into the record as 24, and 24 read back gives 2024.
constexpr int kCenturyBase = 2000;

QPushButton* MakeButton(QWidget* parent, const char* caption, const char* name)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons in a dialog are auto-default otherwise, and Enter in a picker could press one and
    // start a console command.
    button->setAutoDefault(false);
    return button;
}

// The console may answer on a 12-hour clock; the picker shows 24 hours.
int TwentyFourHour(std::uint16_t hour, std::uint8_t twelveHour, std::uint8_t pm)
{
    if (twelveHour == 0) return hour;
    // The remainder turns 12 into 0, so 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
    const int base = hour % 12;
    return pm != 0 ? base + 12 : base;
}

}  // namespace

// The link is kept by reference and asked for its connection at each command, so it must outlive
// the dialog.
CDateTimeDlg::CDateTimeDlg(COrvoConfigureDoc& doc, Messages& messages, const ConsoleLink& link, QWidget* parent)
    : CConfigDialog(doc, messages, parent), m_link(link)
{
    // Modal to the windows it came from only: the protocol trace stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Date and Time"));
    setObjectName(QStringLiteral("dateTimeDialog"));

    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("dateEdit"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Keeps the year minus kCenturyBase within 0 to 99 when the date is set.
    m_date->setDateRange(kFirstDate, kLastDate);
    m_time = new QTimeEdit(QTime::currentTime(), this);
    m_time->setObjectName(QStringLiteral("timeEdit"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));

    QPushButton* getDate = MakeButton(this, "&Get Date", "getDateButton");
    QPushButton* setDate = MakeButton(this, "&Set Date", "setDateButton");
    QPushButton* getTime = MakeButton(this, "G&et Time", "getTimeButton");
    QPushButton* setTime = MakeButton(this, "Set T&ime", "setTimeButton");
    QPushButton* close = MakeButton(this, "Close", "closeButton");

    auto* grid = new QGridLayout;
    auto* dateLabel = new QLabel(QStringLiteral("&Date:"), this);
    dateLabel->setBuddy(m_date);
    auto* timeLabel = new QLabel(QStringLiteral("&Time:"), this);
    timeLabel->setBuddy(m_time);
    grid->addWidget(dateLabel, 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(getDate, 0, 2);
    grid->addWidget(setDate, 0, 3);
    grid->addWidget(timeLabel, 1, 0);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(getTime, 1, 2);
    grid->addWidget(setTime, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    connect(getDate, &QPushButton::clicked, this, &CDateTimeDlg::OnGetDate);
    connect(setDate, &QPushButton::clicked, this, &CDateTimeDlg::OnSetDate);
    connect(getTime, &QPushButton::clicked, this, &CDateTimeDlg::OnGetTime);
    connect(setTime, &QPushButton::clicked, this, &CDateTimeDlg::OnSetTime);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Takes the command as a member pointer, so the four handlers share the connection check, the
// hooks and the wait. With no connection it shows the error itself, which is why the handlers
// return without a message on kNoConnection.
CommandResult CDateTimeDlg::Run(CommandResult (ConsoleCommands::*command)(Connection&))
{
    Connection* connection = m_link.connection();
    if (connection == nullptr) {
        Msg().Error(kNotConnectedMessage);
        return CommandResult::NotConnected();
    }
    // Capturing by reference holds because RunBusyCommand joins its thread before it returns.
    return RunBusyCommand(this, [&] {
        ConsoleCommands commands(Config());
        commands.hooks() = m_link.CommandHooks();
        return (commands.*command)(*connection);
    });
}

void CDateTimeDlg::OnSetDate()
{
    const QDate date = m_date->date();
    // WriteDate is given only the connection, so the record must hold the date first; 15 March
    // 2024 is stored as 3, 15, 24.
    Config().SetDate(static_cast<std::uint16_t>(date.month()), static_cast<std::uint16_t>(date.day()),
                     static_cast<std::uint16_t>(date.year() - kCenturyBase));
    const CommandResult result = Run(&ConsoleCommands::WriteDate);
    if (result.kind() == CommandResult::Kind::kNoConnection) return;
    if (!result.Ok()) {
        Msg().Error("Error! Unable to modify the date.");
    } else {
        Msg().Information("The date has been updated.");
    }
}

void CDateTimeDlg::OnSetTime()
{
    const QTime time = m_time->time();
    // The picker shows no seconds and counts 24 hours, so only the hour and the minute carry a
    // value.
    Config().SetTime(static_cast<std::uint16_t>(time.hour()), static_cast<std::uint16_t>(time.minute()), 0, 0, 0);
    const CommandResult result = Run(&ConsoleCommands::WriteTime);
    if (result.kind() == CommandResult::Kind::kNoConnection) return;
    if (!result.Ok()) {
        Msg().Error("Error! Unable to update the time.");
    } else {
        Msg().Information("The time has been updated.");
    }
}

void CDateTimeDlg::OnGetDate()
{
    const CommandResult result = Run(&ConsoleCommands::ReadDate);
    if (result.kind() == CommandResult::Kind::kNoConnection) return;
    if (!result.Ok()) {
        Msg().Error("Error! Unable to retrieve the date from the Orvo.");
        // The picker keeps its earlier date when the read fails.
        return;
    }
    std::uint16_t month = 0, day = 0, year = 0;
    Config().GetDate(month, day, year);
    m_date->setDate(QDate(kCenturyBase + year, month, day));
}

void CDateTimeDlg::OnGetTime()
{
    const CommandResult result = Run(&ConsoleCommands::ReadTime);
    if (result.kind() == CommandResult::Kind::kNoConnection) return;
    if (!result.Ok()) {
        Msg().Error("Error! Unable to retrieve the time from the Orvo.");
        return;
    }
    std::uint16_t hour = 0, minute = 0, second = 0;
    std::uint8_t twelveHour = 0, pm = 0;
    Config().GetTime(hour, minute, second, twelveHour, pm);
    // The seconds read are dropped, as the picker's format has no place for them.
    m_time->setTime(QTime(TwentyFourHour(hour, twelveHour, pm), minute));
}

}  // namespace orvo::ui
