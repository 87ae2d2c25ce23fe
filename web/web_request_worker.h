#pragma once

// The worker of a web request: one HTTP or HTTPS exchange, run on the
// request's own thread, in blocking calls.

namespace web {

// Carries out the request held in the memory file `file` (a request block)
// and writes the block back once, from offset 0, with item 1 replaced by the
// reply body: every byte received, whatever the reply's status; empty when
// the exchange could not be opened, no reply came or the body is longer than
// k_reply_body_limit (the exchange then ends as soon as that is known).
// Cookies that the reply sets go to the cookie store for "http://" and the
// host, unless the block says to skip the store. The URL goes out with its
// blanks and control bytes percent-encoded.
//
// Writes nothing when the file does not hold a complete block, and nothing
// (and stores no cookie) once web_request has given the worker up; after the
// write back it only closes its handles. Any thread; one call per file.
void web_request_worker(int file);

}
