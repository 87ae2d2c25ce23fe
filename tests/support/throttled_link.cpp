#include "tests/support/throttled_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes a direction holds before it stops reading from its sender: about
// what a TCP window lets a sender get ahead of a slow link.
constexpr std::size_t k_window = 64 * 1024;

// Every wait looks at the link's stop this often.
constexpr int k_poll_ms = 50;

struct Piece {
    Clock::time_point due; // when its last byte arrives at the far end
    std::string bytes;
};

// One direction of a relayed connection.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Piece> pieces;
    // Bytes in pieces not yet written on; reading from the sender pauses once this reaches
    // k_window.
    std::size_t queued = 0;
    // The link carries one piece at a time: a new piece starts only when the one before it is
    // through.
    Clock::time_point link_free_at {}; // when the link has carried what it was given
    bool ended = false;                // the sender has closed its side
    bool shut = false;                 // ... and that has been passed on
};

// SO_REUSEADDR lets a fixed port be bound again while connections of an earlier run linger in
// TIME_WAIT; port 0 lets the system choose. -1 when bind or listen fails.
int listen_on(int port)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

// A blocking connect; -1, with the socket closed, when the server cannot be reached.
int connect_to(int port)
{
    int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(connection);
        return -1;
    }
    return connection;
}

// Blocks until every byte is written; MSG_NOSIGNAL turns a closed peer into a false return instead
// of SIGPIPE.
bool send_all(int socket, std::string const& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

}

// Everything the threads use lives here, and they reach it through a pointer to it.
struct ThrottledLink::Inner {
    int server_port = 0;
    LinkSpeed speed;
    int listener = -1;
    int port = 0;
    // Read by the acceptor and relay threads without taking the mutex.
    std::atomic<bool> stop { false };
    std::mutex mutex; // guards the sockets and threads below
    std::vector<int> sockets;
    std::vector<std::thread> relays;
    std::thread acceptor;

    // Time the link takes to carry `size` bytes.
    Clock::duration carrying(std::size_t size) const
    {
        // Example: 1000 bytes at 100000 bytes per second take 0.01 s.
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(size) / static_cast<double>(speed.bytes_per_second)));
    }

    // Pieces small enough that the link's pace shows within a hundredth of a second.
    std::size_t piece_size() const { return std::max<std::size_t>(1, speed.bytes_per_second / 100); }

    void take_in(Direction& direction, char const* data, std::size_t size)
    {
        Clock::time_point const now = Clock::now();
        // piece_size() is a hundredth of a second's bytes, at least 1: at 1000 bytes per second,
        // 25 bytes read on an idle link become pieces of 10, 10 and 5 bytes whose carrying ends
        // 10, 20 and 25 ms from now, each due `latency` later.
        for (std::size_t offset = 0; offset < size; offset += piece_size()) {
            std::size_t const length = std::min(piece_size(), size - offset);
            // A piece waits behind earlier pieces but never starts in the past, so time the link
            // sat idle is not credited.
            Clock::time_point const start = std::max(now, direction.link_free_at);
            direction.link_free_at = start + carrying(length);
            direction.pieces.push_back({ direction.link_free_at + speed.latency, std::string(data + offset, length) });
            direction.queued += length;
        }
    }

    void relay(int client, int server)
    {
        // directions[0] carries client to server, directions[1] server to client.
        Direction directions[2];
        directions[0].from = client;
        directions[0].to = server;
        directions[1].from = server;
        directions[1].to = client;
        char buffer[16 * 1024];
        bool broken = false;
        // Ends on stop, on a failed write, or once both directions have passed on their sender's
        // end.
        while (!stop && !broken && !(directions[0].shut && directions[1].shut)) {
            pollfd waits[2];
            Direction* waiting[2];
            nfds_t count = 0;
            // Wakes no later than k_poll_ms to look at stop, and sooner when a piece falls due.
            Clock::time_point next = Clock::now() + std::chrono::milliseconds(k_poll_ms);
            for (auto& direction : directions) {
                if (!direction.pieces.empty())
                    next = std::min(next, direction.pieces.front().due);
                // A direction whose sender has ended or whose queue is full is not polled, so its
                // sender is left waiting on its own socket buffer.
                if (!direction.ended && direction.queued < k_window) {
                    waits[count] = { direction.from, POLLIN, 0 };
                    waiting[count++] = &direction;
                }
            }
            // Rounding up keeps the wake from coming before the due time; a due time already past
            // gives 0.
            auto const timeout = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            // With no socket to watch, poll only sleeps for the timeout.
            poll(waits, count, static_cast<int>(std::max<long>(0, timeout)));
            for (nfds_t i = 0; i < count; ++i) {
                // POLLHUP and POLLERR are read too, so that recv reports the end or the error.
                if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t got = recv(waits[i].fd, buffer, sizeof buffer, 0);
                // A failed read counts as the sender's end, like a read of 0.
                if (got <= 0)
                    waiting[i]->ended = true;
                else
                    take_in(*waiting[i], buffer, static_cast<std::size_t>(got));
            }
            Clock::time_point const now = Clock::now();
            for (auto& direction : directions) {
                // Pieces go out in order of arrival; once a write fails, broken ends the loop
                // after this pass.
                while (!broken && !direction.pieces.empty() && direction.pieces.front().due <= now) {
                    broken = !send_all(direction.to, direction.pieces.front().bytes);
                    direction.queued -= direction.pieces.front().bytes.size();
                    direction.pieces.pop_front();
                }
                // A sender's end is passed on only after its last piece, so the far end reads
                // every byte first; the other direction keeps running.
                if (direction.ended && direction.pieces.empty() && !direction.shut) {
                    shutdown(direction.to, SHUT_WR);
                    direction.shut = true;
                }
            }
        }
        // Both peers see the connection end; the descriptors stay open until the destructor closes
        // them.
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
    }

    void accept_loop()
    {
        while (!stop) {
            pollfd wait { listener, POLLIN, 0 };
            if (poll(&wait, 1, k_poll_ms) <= 0)
                continue;
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The server connection is made on the acceptor thread, so a slow connect holds up
            // further accepts.
            int server = connect_to(server_port);
            std::lock_guard lock(mutex);
            // The client socket is kept even when the server cannot be reached, so the destructor
            // closes it.
            sockets.push_back(client);
            if (server < 0) {
                // The client sees its connection end at once.
                shutdown(client, SHUT_RDWR);
                continue;
            }
            sockets.push_back(server);
            relays.emplace_back([this, client, server] { relay(client, server); });
        }
    }
};

ThrottledLink::ThrottledLink(int server_port, LinkSpeed speed, int port)
    : m_inner(std::make_unique<Inner>())
{
    m_inner->server_port = server_port;
    m_inner->speed = speed;
    // When listening fails, port stays 0 and no acceptor thread starts.
    m_inner->listener = listen_on(port);
    if (m_inner->listener < 0)
        return;
    sockaddr_in address {};
    socklen_t length = sizeof address;
    // getsockname gives the port the system chose when `port` was 0.
    getsockname(m_inner->listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_inner->port = ntohs(address.sin_port);
    m_inner->acceptor = std::thread([inner = m_inner.get()] { inner->accept_loop(); });
}

// Joining the acceptor first means no relay is added afterwards; the descriptors are closed only
// after every relay has been joined, so none is closed while a thread still uses it.
ThrottledLink::~ThrottledLink()
{
    m_inner->stop = true;
    // Without a listener the acceptor thread was never started.
    if (m_inner->acceptor.joinable())
        m_inner->acceptor.join();
    {
        // A relay blocked in a send to an end that reads no more returns.
        std::lock_guard lock(m_inner->mutex);
        for (int socket : m_inner->sockets)
            shutdown(socket, SHUT_RDWR);
    }
    for (auto& relay : m_inner->relays)
        relay.join();
    for (int socket : m_inner->sockets)
        close(socket);
    if (m_inner->listener >= 0)
        close(m_inner->listener);
}

int ThrottledLink::port() const { return m_inner->port; }

std::string ThrottledLink::url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_inner->port) + path;
}

}
