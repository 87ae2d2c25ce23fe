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

// Whether the worker of `file` has been given up. With g_mutex held.
bool given_up(int file)
{
    auto found = g_links.find(file);
    return found != g_links.end() && found->second.given_up;
}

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

bool WorkerLink::store_cookie(char const* url, char const* name, char const* data)
{
    // Held while the cookie is stored, so that no give-up slips in between
    // the look and the store. The store is quick and in memory only.
    std::lock_guard lock(g_mutex);
    if (given_up(m_file))
        return false;
    wininet::InternetSetCookieA(url, name, data);
    return true;
}

bool WorkerLink::write_back(WebRequestBlock const& block)
{
    std::lock_guard lock(g_mutex);
    if (given_up(m_file))
        return false;
    return write_request_block(m_file, block);
}

}
