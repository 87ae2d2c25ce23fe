#pragma once

// Runs a cpp-httplib server (plain or TLS) on 127.0.0.1 on a port of its own
// choice while the object lives.

#include <thread>

namespace test_support {

template <typename Server>
class RunningServer {
public:
    explicit RunningServer(Server& server)
        : m_server(server)
        , m_port(server.bind_to_any_port("127.0.0.1"))
        , m_thread([this] { m_server.listen_after_bind(); })
    {
    }
    ~RunningServer()
    {
        m_server.stop();
        m_thread.join();
    }
    RunningServer(RunningServer const&) = delete;
    RunningServer& operator=(RunningServer const&) = delete;

    int port() const { return m_port; }

private:
    Server& m_server;
    int m_port;
    std::thread m_thread;
};

}
