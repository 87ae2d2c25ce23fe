/*
 * An acceptor thread polls a loopback listener and starts one thread per accepted connection. Each
 * such thread reads a single request up to the end of its head and announced body, records it,
 * asks the responder for a RawReply and plays it out: delay, bytes, pause, after_pause,
 * endless_piece, hold. The request list, the byte and close counts, the stop flag and the thread
 * list are all guarded by one mutex. The destructor sets the stop flag, which the accept and reply
 * loops look at between polls of 20 ms (reading a request waits up to k_io_limit_ms instead), and
 * then joins every thread.
 */
#include "tests/support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace test_support {

namespace {

// Every wait of the server is bounded, so that a test that goes wrong ends.
constexpr int k_io_limit_ms = 10000;

// Where the value of the first `name` line of `head` begins, whatever the
// case of its name; npos when there is none. `name` ends with its colon.
std::size_t value_at(std::string const& head, std::string const& name)
{
    // The search starts after each CR LF, so only header lines are compared, never the request
    // line; strncasecmp looks at name.size() bytes, and the colon in `name` keeps a longer header
    // name from matching.
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (strncasecmp(head.c_str() + at, name.c_str(), name.size()) == 0)
            return at + name.size();
    }
    return std::string::npos;
}

std::size_t content_length(std::string const& head)
{
    std::size_t const at = value_at(head, "Content-Length:");
    // strtoul skips the blanks after the colon; without the header the body counts as 0 bytes, so
    // the request ends with its head.
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at, nullptr, 10);
}

// A client that waits for a 100 holds its body back until it has an answer.
bool expects_continue(std::string const& head)
{
    std::size_t const at = value_at(head, "Expect:");
    // Only the Expect line itself is searched, case-insensitively, so "100-continue" elsewhere in
    // the head is not taken.
    return at != std::string::npos
        && strcasestr(head.substr(at, head.find("\r\n", at) - at).c_str(), "100-continue") != nullptr;
}

}

// The address's port is 0, so the system chooses one, and getsockname reads back which.
int open_loopback_listener(int& port)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 64);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

RawHttpServer::RawHttpServer(Responder respond)
    : m_respond(std::move(respond))
{
    m_listener = open_loopback_listener(m_port);
    // The thread starts only after the listener and port are set, since accept_loop reaches them
    // through this.
    m_acceptor = std::thread([this] { accept_loop(); });
}

RawHttpServer::~RawHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag under the mutex before notify_all keeps a waiter in
        // client_closes_during from checking it and then missing the wakeup.
        m_stop = true;
    }
    m_stopping.notify_all();
    // The acceptor is joined first so m_connections no longer grows while it is walked.
    m_acceptor.join();
    for (auto& connection : m_connections)
        connection.join();
    close(m_listener);
}

std::string RawHttpServer::url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> RawHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int RawHttpServer::closed_by_clients() const
{
    std::lock_guard lock(m_mutex);
    return m_closed_by_clients;
}

std::string RawHttpServer::last_request() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? std::string() : m_requests.back();
}

std::size_t RawHttpServer::bytes_sent() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes_sent;
}

bool RawHttpServer::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

void RawHttpServer::accept_loop()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd ready { m_listener, POLLIN, 0 };
        // Polling 20 ms at a time lets the loop see m_stop soon after the destructor sets it.
        if (poll(&ready, 1, 20) <= 0)
            continue;
        int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, connection] { serve(connection); });
    }
}

bool RawHttpServer::client_closes_during(int connection, int delay_ms)
{
    // Looks at the connection every few milliseconds; the delay ends early
    // when the server stops.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    // With delay_ms 0 the deadline is already reached at the first check, so nothing is polled and
    // false comes back.
    bool watching = true;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stop || std::chrono::steady_clock::now() >= deadline)
                return false;
            // Once the client has been seen sending, the rest of the delay is spent on m_stopping,
            // which only the destructor's stop cuts short.
            if (!watching)
                m_stopping.wait_until(lock, deadline, [this] { return m_stop; });
        }
        if (!watching)
            continue;
        pollfd readable { connection, POLLIN, 0 };
        if (poll(&readable, 1, 20) <= 0)
            continue;
        char byte;
        ssize_t const count = recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        // MSG_PEEK leaves the byte for later reads; 0 means the client closed its end, and an
        // error other than EAGAIN or EINTR counts as closed too.
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
            return true;
        // More bytes from the client: its end is open; only the delay is left.
        watching = count < 0;
    }
}

void RawHttpServer::serve(int connection)
{
    std::string request;
    // npos until the blank line ending the head has come; then the head's length plus the body's.
    std::size_t wanted = std::string::npos;
    char buffer[65536];
    while (request.size() < wanted) {
        pollfd ready { connection, POLLIN, 0 };
        // A client quiet for k_io_limit_ms, or a closed or failed socket, ends the read with
        // whatever has come so far.
        if (poll(&ready, 1, k_io_limit_ms) <= 0)
            break;
        ssize_t count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        request.append(buffer, count);
        std::size_t head_end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && head_end != std::string::npos) {
            // The head keeps the last header's CR LF so that expects_continue finds the end of
            // that line.
            std::string const head = request.substr(0, head_end + 2);
            // Example: a head whose blank line starts at offset 30 with Content-Length: 5 gives 30
            // + 4 + 5 = 39; with Expect: 100-continue it is 34, the head alone.
            wanted = head_end + 4 + (expects_continue(head) ? 0 : content_length(head));
        }
    }
    RawReply reply;
    // A connection closed before its first byte is neither recorded nor answered; the default
    // RawReply then sends nothing.
    if (!request.empty()) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }
        reply = m_respond(request);
    }
    if (client_closes_during(connection, reply.delay_ms)) {
        std::lock_guard lock(m_mutex);
        ++m_closed_by_clients;
        close(connection);
        return;
    }
    // Sends all of `bytes`; false once the client has gone away, the server
    // stops or the reply's time is up.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_io_limit_ms);
    // One deadline covers every send of the reply; it is what ends an endless_piece after
    // k_io_limit_ms.
    auto send_all = [&](std::string const& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (stopping() || std::chrono::steady_clock::now() >= deadline)
                return false;
            pollfd writable { connection, POLLOUT, 0 };
            if (poll(&writable, 1, 20) <= 0)
                continue;
            // MSG_NOSIGNAL turns a vanished client into an error instead of SIGPIPE, and
            // MSG_DONTWAIT keeps a full socket from blocking past the checks above.
            ssize_t count = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (count <= 0)
                return false;
            sent += count;
            std::lock_guard lock(m_mutex);
            // Counted send by send, so bytes_sent shows a reply still under way.
            m_bytes_sent += count;
        }
        return true;
    };
    bool open = send_all(reply.bytes);
    // The pause reuses client_closes_during, so a client closing during it ends the reply there.
    if (open && reply.pause_ms > 0)
        open = !client_closes_during(connection, reply.pause_ms) && !stopping();
    if (open)
        open = send_all(reply.after_pause);
    while (open && !reply.endless_piece.empty())
        open = send_all(reply.endless_piece);
    // Held open until the client closes its side (its reads then end), the
    // hold is over or the server stops.
    auto const held_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.hold_ms);
    // Whatever the client sends during the hold is read and dropped; a read of 0 or an error ends
    // the hold.
    while (open && !stopping() && std::chrono::steady_clock::now() < held_until) {
        pollfd readable { connection, POLLIN, 0 };
        if (poll(&readable, 1, 20) > 0 && recv(connection, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
            break;
    }
    // SHUT_WR sends the end of the stream before the descriptor is closed.
    shutdown(connection, SHUT_WR);
    close(connection);
}

}
