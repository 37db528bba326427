#pragma once
// The time window and the clock setting of a new price change: "Not before" and "Deadline",
// each a ticked date and time in local time, and whether the consoles' clocks are set.

#include "campaign/campaign_schedule.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

namespace orvo::ui {

class CScheduleFields : public QWidget {
    Q_OBJECT
public:
    explicit CScheduleFields(QWidget* parent = nullptr);

    // The schedule the fields say; false with the reason when the deadline has passed or is
    // not after the start.
    bool Schedule(std::int64_t nowMs, campaign::CampaignSchedule& schedule, QString& problem) const;

private:
    QCheckBox* m_useNotBefore = nullptr;
    QDateTimeEdit* m_notBefore = nullptr;
    QCheckBox* m_useDeadline = nullptr;
    QDateTimeEdit* m_deadline = nullptr;
    QCheckBox* m_setClock = nullptr;
};

}  // namespace orvo::ui
