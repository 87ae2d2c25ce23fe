#pragma once

// The objects behind HINTERNET handles and the process-wide table that maps
// handle numbers to them. Internal to platform/wininet.
//
// Sessions own connections, connections own requests: closing one closes
// everything opened under it. A call in progress holds its object, so an
// object lives until it is closed and no call uses it any more.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wininet/http_transfer.h"
#include "platform/wininet/wininet.h"

namespace wininet {

class InternetObject {
public:
    virtual ~InternetObject() = default;
    InternetObject(InternetObject const&) = delete;
    InternetObject& operator=(InternetObject const&) = delete;

    HINTERNET handle() const { return m_handle; }

protected:
    InternetObject() = default;
    // Runs once, on the closing thread, when the object is closed.
    virtual void on_close() { }

private:
    friend HINTERNET register_object(std::shared_ptr<InternetObject>, std::shared_ptr<InternetObject> const&);
    friend bool close_object(HINTERNET);
    friend void close_tree(std::shared_ptr<InternetObject> const&);

    HINTERNET m_handle = nullptr;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<std::weak_ptr<InternetObject>> m_children;
};

struct Session final : InternetObject {
    std::string agent;
    std::uint32_t access_type = INTERNET_OPEN_TYPE_DIRECT;
    std::string proxy_list;
};

struct Connection final : InternetObject {
    std::shared_ptr<Session> session;
    std::string host;
    std::uint16_t port = 80;
};

struct Request final : InternetObject {
    explicit Request(HttpTransferSettings settings)
        : transfer(std::move(settings))
    {
    }
    HttpTransfer transfer;

private:
    void on_close() override { transfer.abort(); }
};

// Gives `object` a new handle, under `parent` when given. Null when the
// parent has been closed.
HINTERNET register_object(std::shared_ptr<InternetObject> object, std::shared_ptr<InternetObject> const& parent);

// The open object of `handle`, when it is of type T.
template <typename T>
std::shared_ptr<T> find_object(HINTERNET handle);
std::shared_ptr<InternetObject> find_any_object(HINTERNET handle);

// Closes the object of `handle` and everything under it. False when the
// handle is not open.
bool close_object(HINTERNET handle);

template <typename T>
std::shared_ptr<T> find_object(HINTERNET handle)
{
    return std::dynamic_pointer_cast<T>(find_any_object(handle));
}

}
