#pragma once

// The web request routine: fetches one URL over HTTP or HTTPS on a worker
// thread of its own while the calling thread goes on handling its window
// messages, and returns the reply body.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/kernel32/thread.h"
#include "platform/runtime/types.h"

namespace web {

// The most body bytes that one request keeps (16 MiB). A longer reply ends
// the exchange as a failed one, so that no server can make the program hold
// more; no real reply comes near it (a playlist of 10,000 songs is under
// 3 MB).
constexpr std::size_t k_reply_body_limit = 16 * 1024 * 1024;

// Returned, as its 94 GBK bytes, in place of the body when the time limit
// passes.
extern runtime::Text const k_web_request_timeout_text;

// Fetches `url` and returns the reply body as received, whatever its status;
// empty when the URL is empty or only spaces, when the exchange fails (a body
// longer than k_reply_body_limit fails it), or when no worker thread can be
// started; the time-out text when `timeout_s` seconds (60 when omitted) pass
// first, at once for 0 or less.
//
// A `url` that begins with neither "http://" nor "https://" (case-sensitive)
// gets "http://" in front, in the caller's variable. `method` 1 is POST, any
// other GET. `proxy` (host:port or http://host:port) serves http URLs only.
// `headers` are extra header lines, each ended by CR LF; `body` is the POST
// data; `cookies` is sent as one Cookie header value. `forbid_redirect`
// returns a redirect reply instead of following it; `skip_cookie_store` keeps
// the reply's cookies out of the cookie store; `no_auto_cookies` neither
// sends stored cookies nor stores received ones automatically.
//
// While it waits, the calling thread's events are dispatched, so any handler
// (a timer tick, a click) may run inside the call, and may call web_request
// again. The call ends within its limit, except for the time that handlers
// run inside it take. A worker that is given up at the limit runs on with its
// transfer aborted and ends by itself; nothing of it reaches the caller or a
// later request. Any thread.
runtime::ByteSet web_request(runtime::Text& url, std::optional<int> method = std::nullopt,
    std::optional<runtime::Text> const& proxy = std::nullopt, std::optional<runtime::Text> const& headers = std::nullopt,
    std::optional<runtime::ByteSet> const& body = std::nullopt,
    std::optional<runtime::Text> const& cookies = std::nullopt, std::optional<int> timeout_s = std::nullopt,
    std::optional<bool> forbid_redirect = std::nullopt, std::optional<bool> skip_cookie_store = std::nullopt,
    std::optional<bool> no_auto_cookies = std::nullopt);

// Starts the worker of the request block in memory file `file` on a thread
// of its own (web_request_thread_entry) and keeps it as a worker that
// kill_thread gives up: web_request's own start of its worker. The thread's
// handle, or null, with nothing kept, when no thread can be started. The
// file belongs to the worker until the thread has ended or kill_thread has
// given it up.
kernel32::HANDLE start_worker(int file);

// Starts `routine(param)` (param 0 when omitted) on a new thread at once;
// `thread_id` receives its id. The thread's handle, or null when no thread
// can be started.
kernel32::HANDLE start_thread(kernel32::LPTHREAD_START_ROUTINE routine, std::optional<std::intptr_t> param,
    std::uint32_t* thread_id);

// Ends web_request's use of the worker running on `thread_handle`: threads
// are never ended by force, so the worker is given up instead (its write-back
// is switched off and its transfer aborted; it ends by itself). True when the
// handle belongs to a worker that web_request is waiting for.
bool kill_thread(kernel32::HANDLE thread_handle);

// The thread routine of every worker: runs web_request_worker on the memory
// file whose number is `param`. Its exit code means nothing.
std::uint32_t web_request_thread_entry(std::intptr_t param);

}
