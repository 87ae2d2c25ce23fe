#include "web/web_request_worker_link.h"

#include <mutex>
#include <unordered_map>

namespace web {

namespace {

struct Link {
    bool given_up = false;
    wininet::HINTERNET session = nullptr;
};

std::mutex g_mutex;
std::unordered_map<int, Link> g_links;

}

void expect_worker(int file)
{
    std::lock_guard lock(g_mutex);
    g_links[file] = Link {};
}

void forget_worker(int file)
{
    std::lock_guard lock(g_mutex);
    g_links.erase(file);
}

void give_up_worker(int file)
{
    std::lock_guard lock(g_mutex);
    auto found = g_links.find(file);
    if (found == g_links.end())
        return;
    found->second.given_up = true;
    if (found->second.session) {
        // Closing the session from here aborts the worker's blocked calls;
        // its own close of the same handle later fails harmlessly.
        wininet::InternetCloseHandle(found->second.session);
        found->second.session = nullptr;
    }
}

WorkerLink::WorkerLink(int file)
    : m_file(file)
{
}

WorkerLink::~WorkerLink() { forget_worker(m_file); }

bool WorkerLink::attach_session(wininet::HINTERNET session)
{
    std::lock_guard lock(g_mutex);
    auto found = g_links.find(m_file);
    if (found == g_links.end())
        return true;
    if (found->second.given_up)
        return false;
    found->second.session = session;
    return true;
}

void WorkerLink::detach_session()
{
    std::lock_guard lock(g_mutex);
    auto found = g_links.find(m_file);
    if (found != g_links.end())
        found->second.session = nullptr;
}

bool WorkerLink::given_up() const
{
    std::lock_guard lock(g_mutex);
    auto found = g_links.find(m_file);
    return found != g_links.end() && found->second.given_up;
}

bool WorkerLink::write_back(WebRequestBlock const& block)
{
    std::lock_guard lock(g_mutex);
    auto found = g_links.find(m_file);
    if (found != g_links.end() && found->second.given_up)
        return false;
    return write_request_block(m_file, block);
}

}
