#pragma once
// A label that counts down to a moment: "Waiting until 2027-01-05 05:00:00 CET (in 01:59:12).",
// once a second, until stopped.

#include <QObject>

#include <cstdint>

class QLabel;
class QTimer;

namespace orvo::ui {

class CCountdown : public QObject {
    Q_OBJECT
public:
    CCountdown(QLabel* label, QObject* parent = nullptr);
    void Start(std::int64_t untilMs);
    void Stop();
    bool Running() const;

private:
    void Tick();

    QLabel* m_label;
    QTimer* m_timer;
    std::int64_t m_untilMs = 0;
};

}  // namespace orvo::ui
