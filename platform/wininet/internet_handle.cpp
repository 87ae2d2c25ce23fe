/*
 * Keeps the process-wide map from handle numbers to objects and the links from each object to the
 * objects opened under it. register_object takes the next number under the table lock, then links
 * the object under its parent, and closes it again at once when that parent has already closed.
 * close_tree marks an object closed, removes it from the table, runs its on_close and then closes
 * the children it held. A caller that looked an object up keeps it alive through the returned
 * shared pointer even after it leaves the table.
 */
#include "platform/wininet/internet_handle.h"

#include <unordered_map>

namespace wininet {

namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<InternetObject>> objects;
    // Starts at 1 so that no handle is null, and only ever grows, so a number is not handed out
    // twice within a run.
    std::uintptr_t next_number = 1;
};

HandleTable& table()
{
    // Never freed: handles of requests given up by their callers may still be
    // closed while the process ends.
    static HandleTable* handles = new HandleTable;
    return *handles;
}

std::uintptr_t number_of(HINTERNET handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}

void close_tree(std::shared_ptr<InternetObject> const& object)
{
    std::vector<std::weak_ptr<InternetObject>> children;
    {
        std::lock_guard lock(object->m_mutex);
        // m_closed is set under the object's own lock, so a second or concurrent close returns
        // here and on_close runs once.
        if (object->m_closed)
            return;
        object->m_closed = true;
        children.swap(object->m_children);
    }
    {
        std::lock_guard lock(table().mutex);
        table().objects.erase(number_of(object->m_handle));
    }
    // on_close and the children's closes run with no lock held: a request's on_close aborts its
    // transfer, and each child's close takes the table lock again.
    object->on_close();
    for (auto const& weak_child : children) {
        if (auto child = weak_child.lock())
            close_tree(child);
    }
}

HINTERNET register_object(std::shared_ptr<InternetObject> object, std::shared_ptr<InternetObject> const& parent)
{
    HandleTable& handles = table();
    {
        std::lock_guard lock(handles.mutex);
        object->m_handle = reinterpret_cast<HINTERNET>(handles.next_number++);
        handles.objects.emplace(number_of(object->m_handle), object);
    }
    if (parent) {
        std::lock_guard lock(parent->m_mutex);
        if (!parent->m_closed) {
            // Forget children that are gone, so that a long-lived parent does not grow.
            std::erase_if(parent->m_children, [](auto const& child) { return child.expired(); });
            parent->m_children.push_back(object);
            return object->m_handle;
        }
    } else {
        return object->m_handle;
    }
    // The parent closed between the caller's lookup and this link; closing the new object removes
    // it from the table, where no parent would ever close it.
    close_tree(object);
    return nullptr;
}

std::shared_ptr<InternetObject> find_any_object(HINTERNET handle)
{
    std::lock_guard lock(table().mutex);
    auto found = table().objects.find(number_of(handle));
    return found == table().objects.end() ? nullptr : found->second;
}

bool close_object(HINTERNET handle)
{
    std::shared_ptr<InternetObject> object = find_any_object(handle);
    if (!object)
        return false;
    close_tree(object);
    return true;
}

}
