#pragma once

// A bounded HTTP server on 127.0.0.1 for tests that look at the exact bytes
// of a request: it keeps every request as received (headers and the body
// that Content-Length announces; only the headers of one that waits for a
// 100 before its body) and answers each with scripted bytes, one request per
// connection, each connection on its own thread. Every reply ends within a
// few seconds, also one that never ends by itself.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_message.h"

namespace test_support {

struct RawReply {
    std::string bytes;              // sent as they are, then the connection is closed
    int delay_ms = 0;               // before answering; cut short when the server stops,
                                    // and when the client closes its end (then nothing is sent)
    std::string endless_piece = {}; // when given, sent again and again after `bytes` until the client goes away
    int hold_ms = 0;                // the connection is kept open this long after the last byte, unless the client goes away
    int pause_ms = 0;               // between `bytes` and `after_pause`, cut short as `delay_ms` is
    std::string after_pause = {};   // sent after the pause, before `endless_piece`
};

// A socket listening on 127.0.0.1 at a port of the system's choice, which
// `port` receives; connections wait in its backlog until accepted.
int open_loopback_listener(int& port);

class RawHttpServer {
public:
    using Responder = std::function<RawReply(std::string const& request)>;

    explicit RawHttpServer(Responder respond);
    ~RawHttpServer();
    RawHttpServer(RawHttpServer const&) = delete;
    RawHttpServer& operator=(RawHttpServer const&) = delete;

    int port() const { return m_port; }
    std::string url(std::string const& path) const;

    // Every request received so far, in order of arrival.
    std::vector<std::string> requests() const;
    std::string last_request() const;

    // The bytes of all replies sent so far.
    std::size_t bytes_sent() const;

    // How many clients closed their end while their reply was delayed.
    int closed_by_clients() const;

private:
    bool stopping() const;
    void accept_loop();
    void serve(int connection);
    // Waits `delay_ms`; true as soon as the client has closed `connection`.
    bool client_closes_during(int connection, int delay_ms);

    Responder m_respond;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stop = false;
    std::vector<std::string> m_requests;
    std::size_t m_bytes_sent = 0;
    int m_closed_by_clients = 0;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}
