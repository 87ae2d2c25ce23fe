/*
 * Drives the timer unit with a QTimer that the unit owns: each timeout raises the tick event, and
 * writing the interval stops the timer, restarts it or leaves it alone, depending on the stored
 * period.
 */
#include "platform/ui_kit/timer_unit.h"

#include <algorithm>

namespace ui_kit {

TimerUnit::TimerUnit(QObject* window)
    : QObject(window)
    , Unit(UnitKind::timer, nullptr, ElementRole::kit_element)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { raise_event(k_event_tick); });
}

runtime::UnitValue TimerUnit::read_own_property(int index) const
{
    if (index == k_tick_interval)
        return m_interval;
    return {};
}

void TimerUnit::write_own_property(int index, runtime::UnitValue const& value)
{
    if (index != k_tick_interval)
        return;
    std::int32_t interval = std::max(value.to_int(), 0);
    if (interval == m_interval)
        return;
    m_interval = interval;
    if (interval == 0)
        m_timer.stop();
    else
        m_timer.start(interval);
}

}
