#pragma once

// What web_request and the worker of one of its requests share beside the
// request block: whether the caller has given the worker up, and the
// worker's internet session, whose closing aborts its transfer. A request is
// known by the number of its memory file (never reused within a run).
//
// Giving up excludes writing back and storing cookies: once give_up_worker
// has returned, the worker writes nothing into its file, stores no cookie
// and its transfer is aborted; a write back or a cookie's store that began
// before has ended by then.

#include "platform/wininet/wininet.h"
#include "web/request_block.h"

namespace web {

// Called by web_request before the worker of `file` starts; the worker
// forgets the link when it ends.
void expect_worker(int file);

// Forgets the link of a worker that could not be started.
void forget_worker(int file);

// Gives the worker of `file` up. Does nothing when that worker has ended or
// was never expected. Any thread.
void give_up_worker(int file);

// The worker's side, for the run of one worker on its own thread. A worker
// that web_request did not announce (run directly) is never given up.
class WorkerLink {
public:
    explicit WorkerLink(int file);
    // The worker has ended: the link is forgotten.
    ~WorkerLink();
    WorkerLink(WorkerLink const&) = delete;
    WorkerLink& operator=(WorkerLink const&) = delete;

    // Lets a give-up close `session` from outside. False, with nothing
    // recorded, when the worker has been given up already.
    bool attach_session(wininet::HINTERNET session);
    // The worker is about to close the session itself.
    void detach_session();

    // Hands the cookie to the cookie store (InternetSetCookieA), unless the
    // worker has been given up. The look and the store are one step: a
    // give-up that comes meanwhile waits for the store to end. False, with
    // nothing stored, when the worker has been given up.
    bool store_cookie(char const* url, char const* name, char const* data);

    // Writes the block back into the file from offset 0, unless the worker
    // has been given up. False when nothing was written.
    bool write_back(WebRequestBlock const& block);

private:
    int m_file;
};

}
