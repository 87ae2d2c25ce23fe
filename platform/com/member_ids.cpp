#include "platform/com/member_ids.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <typeinfo>

#include "platform/codepage/gbk_text.h"

namespace com {

namespace {

// Member names are short ASCII words; a longer name is resolved each time.
constexpr std::size_t k_longest_kept = 30;

// One resolved name: the class (its type, whose identity every object of
// the class shares), the name as the caller spelt it, and its id.
struct ResolvedName {
    std::type_info const* type = nullptr;
    DISPID id = 0;
    std::uint8_t length = 0;
    char name[k_longest_kept] = {};
};

// The store: each class and name has one place, found from both, so that a
// name kept is found at the first look. A name whose place another one took
// is resolved again and takes it back.
// Plain data, so that the thread's store needs no guard on each use.
struct ResolvedNames {
    std::array<ResolvedName, 64> entries;

    ResolvedName& place(std::type_info const* type, std::string_view name)
    {
        // The class, the length and the two ends tell a program's names
        // apart well enough, at a fraction of hashing the whole name.
        std::size_t hash = reinterpret_cast<std::uintptr_t>(type) >> 4;
        if (!name.empty())
            hash ^= name.size() * 7 ^ static_cast<unsigned char>(name.front()) * 13
                ^ static_cast<unsigned char>(name.back()) * 29;
        return entries[hash % entries.size()];
    }
};

thread_local ResolvedNames t_resolved;

// A plain loop: for names this short it beats a call of memcmp.
bool same_name(char const* kept, std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (kept[i] != name[i])
            return false;
    }
    return true;
}

// Asks the object, and keeps a success in `entry`.
[[gnu::noinline]] Result<DISPID> resolve_and_keep(Object& object, std::string_view name, std::type_info const* type,
    ResolvedName& entry)
{
    auto member = object.GetIDOfName(codepage::gbk_to_utf16(name));
    if (member.succeeded() && name.size() <= k_longest_kept) {
        entry.type = type;
        entry.id = member.value;
        entry.length = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), entry.name);
    }
    return member;
}

}

Result<DISPID> member_id(Object& object, std::string_view name)
{
    std::type_info const* type = &typeid(object);
    ResolvedName& entry = t_resolved.place(type, name);
    if (entry.type == type && entry.length == name.size() && same_name(entry.name, name))
        return { S_OK, entry.id };
    return resolve_and_keep(object, name, type, entry);
}

}
