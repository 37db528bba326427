/*
 * Builds the widgets for an optional start, an optional deadline and the clock setting, and reads
 * them into a campaign schedule. Each check box enables its own date field, and Schedule ignores
 * the field of an unticked box whatever it shows. Times are entered in local time and stored as
 * milliseconds since the epoch, with 0 counting as not set; the zone name is stored beside them.
 */
#include "ui/schedule_fields.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGridLayout>

#include <ctime>

namespace orvo::ui {

namespace {
// The abbreviation in force at that moment, not today's: where summer time is kept, a January and
// a July time can give different names. "local" stands in when the time cannot be converted or has
// no zone name.
QString ZoneName(std::int64_t ms)
{
    const auto when = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_zone == nullptr) return QStringLiteral("local");
    return QString::fromUtf8(local.tm_zone);
}
}  // namespace

CScheduleFields::CScheduleFields(QWidget* parent) : QWidget(parent)
{
    const QDateTime nextHour = QDateTime::currentDateTime().addSecs(3600);
    const auto edit = [&](const char* name, const QString& accessible) {
        // Starts at the next full hour: 14:25 plus an hour is 15:25, cut to 15:00. The date comes
        // from the same sum, so 23:40 gives 00:00 of the following day.
        auto* field = new QDateTimeEdit(QDateTime(nextHour.date(), QTime(nextHour.time().hour(), 0)));
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(accessible);
        field->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        field->setCalendarPopup(true);
        field->setEnabled(false);
        return field;
    };
    m_useNotBefore = new QCheckBox(QStringLiteral("N&ot before:"));
    m_useNotBefore->setObjectName(QStringLiteral("notBeforeCheck"));
    m_notBefore = edit("notBeforeEdit", QStringLiteral("Not before"));
    m_useDeadline = new QCheckBox(QStringLiteral("&Deadline:"));
    m_useDeadline->setObjectName(QStringLiteral("deadlineCheck"));
    m_deadline = edit("deadlineEdit", QStringLiteral("Deadline"));
    // Starts an hour after the other field, so ticking both boxes without editing gives a valid
    // window, such as 15:00 to 16:00.
    m_deadline->setDateTime(m_notBefore->dateTime().addSecs(3600));
    m_setClock = new QCheckBox(QStringLiteral("Set the consoles' &clocks to this computer's"));
    m_setClock->setObjectName(QStringLiteral("setClockCheck"));
    connect(m_useNotBefore, &QCheckBox::toggled, m_notBefore, &QWidget::setEnabled);
    connect(m_useDeadline, &QCheckBox::toggled, m_deadline, &QWidget::setEnabled);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_useNotBefore, 0, 0);
    layout->addWidget(m_notBefore, 0, 1);
    layout->addWidget(m_useDeadline, 0, 2);
    layout->addWidget(m_deadline, 0, 3);
    layout->addWidget(m_setClock, 1, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
}

bool CScheduleFields::Schedule(std::int64_t nowMs, campaign::CampaignSchedule& schedule, QString& problem) const
{
    // Cleared first, so nothing from an earlier call remains. The caller's schedule is overwritten
    // even when the result is false; problem is written only then.
    schedule = {};
    if (m_useNotBefore->isChecked()) schedule.notBeforeMs = m_notBefore->dateTime().toMSecsSinceEpoch();
    if (m_useDeadline->isChecked()) schedule.deadlineMs = m_deadline->dateTime().toMSecsSinceEpoch();
    // The start decides the zone name when both times are set, even if the deadline falls under
    // another one.
    if (schedule.notBeforeMs != 0) {
        schedule.zone = ZoneName(schedule.notBeforeMs).toStdString();
    } else if (schedule.deadlineMs != 0) {
        schedule.zone = ZoneName(schedule.deadlineMs).toStdString();
    }
    schedule.setClock = m_setClock->isChecked();
    // A deadline equal to the current time counts as passed. A start in the past is accepted.
    if (schedule.deadlineMs != 0 && schedule.deadlineMs <= nowMs) {
        problem = QStringLiteral("The deadline has passed; give a later one.");
        return false;
    }
    // Equal times are refused too, as they would leave a window of no length.
    if (schedule.deadlineMs != 0 && schedule.notBeforeMs != 0 && schedule.deadlineMs <= schedule.notBeforeMs) {
        problem = QStringLiteral("The deadline is not after the \"Not before\" time.");
        return false;
    }
    return true;
}

}  // namespace orvo::ui
