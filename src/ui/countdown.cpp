/*
 * Shows the time left until a moment in a label. Each tick works it out afresh from the system
 * clock, so a late or missed tick is made good by the next. Reaching the moment does not stop the
 * timer: the text stays at 00:00:00 until Stop is called.
 */
#include "ui/countdown.h"

#include "campaign/campaign_schedule.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace orvo::ui {

CCountdown::CCountdown(QLabel* label, QObject* parent) : QObject(parent), m_label(label), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CCountdown::Tick);
}

void CCountdown::Start(std::int64_t untilMs)
{
    m_untilMs = untilMs;
    m_timer->start();
    Tick();
}

void CCountdown::Stop() { m_timer->stop(); }

bool CCountdown::Running() const { return m_timer->isActive(); }

void CCountdown::Tick()
{
    // Rounds up to whole seconds: 1 ms left gives 1, 1000 ms gives 1 and 1001 ms gives 2. A moment
    // already past is held at 0.
    const std::int64_t left = std::max<std::int64_t>(
        0, (m_untilMs - QDateTime::currentMSecsSinceEpoch() + 999) / 1000);
    // For 7152 seconds the parts are 1, 119 % 60 = 59 and 12, shown as 01:59:12.
    const QString in = QStringLiteral("%1:%2:%3")
                           .arg(left / 3600, 2, 10, QLatin1Char('0'))
                           .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(left % 60, 2, 10, QLatin1Char('0'));
    m_label->setText(QStringLiteral("Waiting until %1 (in %2).")
                         .arg(QString::fromStdString(campaign::FormatScheduleTime(m_untilMs)), in));
}

}  // namespace orvo::ui
