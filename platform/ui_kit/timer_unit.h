#pragma once

// 时钟: the core timer. Raises k_event_tick every tick_interval milliseconds
// while that period is not 0. Draws nothing and has no window handle.

#include <QObject>
#include <QTimer>

#include "platform/ui_kit/unit.h"

namespace ui_kit {

class TimerUnit : public QObject, public Unit {
public:
    explicit TimerUnit(QObject* window);

    bool is_running() const { return m_timer.isActive(); }

    // Milliseconds until the next tick; -1 while stopped.
    int time_to_next_tick() const { return m_timer.remainingTime(); }

protected:
    runtime::UnitValue read_own_property(int index) const override;
    // tick_interval: a negative period is 0; the period it has already
    // changes nothing (the ticks keep their rhythm); 0 stops the timer; any
    // other period restarts it from now.
    void write_own_property(int index, runtime::UnitValue const& value) override;

private:
    QTimer m_timer;
    std::int32_t m_interval = 0;
};

}
