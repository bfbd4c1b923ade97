// The kit's timers, multiplexed onto the one host timer.
#include "docview/kit/dpkit.h"

#include <QElapsedTimer>

#include <vector>

namespace dptimer {

namespace {
// Not owned. It is set by setTimerProvider and cleared when the provider it points to is
// destroyed.
MultiplexedTimerProvider *installed = nullptr;

// The time base of every due value: milliseconds since the first call, which starts the clock.
QElapsedTimer &clock()
{
    static QElapsedTimer c;
    if (!c.isValid())
        c.start();
    return c;
}
} // namespace

struct MultiplexedTimerProvider::Entry
{
    struct Item
    {
        int id;
        qint64 due;
        // Not owned: the task must stay alive until it has run or been cancelled.
        TimerTask *task;
    };
    std::vector<Item> items;
};

MultiplexedTimerProvider::MultiplexedTimerProvider(Timer *host)
    : m_host(host)
    , m_entries(new Entry)
{
}

MultiplexedTimerProvider::~MultiplexedTimerProvider()
{
    if (installed == this)
        installed = nullptr;
    delete m_entries;
}

int MultiplexedTimerProvider::schedule(TimerTask *task, int ms)
{
    const int id = m_nextId++;
    // A negative delay counts as 0. Even then the task waits for the host timer and never runs
    // inside schedule().
    m_entries->items.push_back({id, clock().elapsed() + qMax(0, ms), task});
    rearm();
    return id;
}

void MultiplexedTimerProvider::cancel(int id)
{
    auto &items = m_entries->items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id) {
            items.erase(it);
            break;
        }
    }
    rearm();
}

int MultiplexedTimerProvider::pending() const
{
    return int(m_entries->items.size());
}

void MultiplexedTimerProvider::hostTimerFired()
{
    if (m_running)
        return;
    m_running = true;
    // Run what is due now; tasks that schedule new ones get them on the next
    // firing, so a task that reschedules itself cannot starve the loop.
    const qint64 now = clock().elapsed();
    std::vector<int> due;
    for (const auto &item : m_entries->items)
        if (item.due <= now)
            due.push_back(item.id);
    // Ids are looked up afresh each round, because a task may cancel a later one or grow the
    // vector, which would leave iterators dangling. An id no longer found is skipped.
    for (int id : due) {
        auto &items = m_entries->items;
        TimerTask *task = nullptr;
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->id == id) {
                task = it->task;
                // Removed before it runs, so run() may schedule the same task again under a new
                // id.
                items.erase(it);
                break;
            }
        }
        if (task)
            task->run();
    }
    m_running = false;
    rearm();
}

void MultiplexedTimerProvider::rearm()
{
    // While tasks run, schedule() and cancel() set no timeout; hostTimerFired() does it once at
    // the end.
    if (m_running || !m_host)
        return;
    if (m_entries->items.empty()) {
        m_host->cancel();
        return;
    }
    qint64 first = m_entries->items.front().due;
    for (const auto &item : m_entries->items)
        first = qMin(first, item.due);
    // With items due at 200 and 500 and the clock at 150, the timeout is 50; an overdue item gives
    // 0.
    m_host->setTimeout(int(qMax<qint64>(0, first - clock().elapsed())));
}

MultiplexedTimerProvider *timerProvider()
{
    return installed;
}

void setTimerProvider(MultiplexedTimerProvider *provider)
{
    installed = provider;
}

} // namespace dptimer
