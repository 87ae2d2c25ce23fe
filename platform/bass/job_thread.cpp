/*
 * Runs posted jobs one at a time, in the order they were posted, on one thread of its own. Its
 * state sits behind a shared pointer that the thread also holds, so a detached thread keeps it.
 * Destruction drops the queued jobs, joins an idle thread, and detaches a thread that is running a
 * job or is the caller.
 */
#include "platform/bass/job_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace bass {

// Shared with the thread, so that a thread left to finish its last job on
// its own still has it.
struct JobThread::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool running_job = false;
};

JobThread::JobThread()
    : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->stopping)
                return;
            auto job = std::move(state->jobs.front());
            state->jobs.pop_front();
            state->running_job = true;
            // The lock is let go while the job runs, so that post and the destructor never wait
            // for a job.
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            state->running_job = false;
        }
    });
}

JobThread::~JobThread()
{
    bool idle;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        m_state->jobs.clear();
        idle = !m_state->running_job;
    }
    m_state->wake.notify_all();
    // A thread cannot join itself, and a job that is still running is not waited for.
    if (idle && !is_current())
        m_thread.join();
    else
        m_thread.detach();
}

void JobThread::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}

bool JobThread::is_current() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

}
