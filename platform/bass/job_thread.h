#pragma once

// The library's own thread: runs the jobs posted to it one after another, in
// the order they were posted. Sync procedures run here, so that they never
// run on a thread of the caller nor on a GStreamer streaming thread (which a
// procedure that calls back into the library would deadlock).

#include <functional>
#include <memory>
#include <thread>

namespace bass {

class JobThread {
public:
    JobThread();
    // Ends the thread: jobs not yet started are dropped. Waits for the thread
    // when it is idle; a job that is running (a sync procedure may run for a
    // long time, or be the one that destroys this object) finishes on its
    // own and the thread ends after it.
    ~JobThread();

    JobThread(JobThread const&) = delete;
    JobThread& operator=(JobThread const&) = delete;

    // Queues the job; safe from any thread.
    void post(std::function<void()> job);

    // Whether the calling thread is this one.
    bool is_current() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}
