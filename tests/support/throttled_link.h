#pragma once

// A slow network between two ends on 127.0.0.1: a TCP relay that listens on
// a port of its own and carries each connection to a server, every byte
// arriving `latency` after it was sent, each direction at most
// `bytes_per_second`. What a listener on a weak mobile link or a far server
// sees, without touching the machine's network settings.
//
// Each connection is relayed on threads of its own; every wait is bounded,
// and all of it stops when the object is destroyed.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace test_support {

struct LinkSpeed {
    std::size_t bytes_per_second = 48 * 1024;
    std::chrono::milliseconds latency { 50 };
};

class ThrottledLink {
public:
    // Relays to 127.0.0.1:`server_port`, listening on 127.0.0.1:`port` (0: a
    // free port of the system's choice). A port that cannot be bound leaves
    // the link without one (port() is 0).
    ThrottledLink(int server_port, LinkSpeed speed, int port = 0);
    ~ThrottledLink();
    ThrottledLink(ThrottledLink const&) = delete;
    ThrottledLink& operator=(ThrottledLink const&) = delete;

    int port() const;
    // "http://127.0.0.1:<port><path>": `path` on the server, through the link.
    std::string url(std::string const& path) const;

private:
    struct Inner;
    std::unique_ptr<Inner> m_inner;
};

}
