/*
 * Keeps a per-thread count of CoInitialize calls and one process-wide table that maps ProgIDs to
 * factories. CoInitialize and CoUninitialize raise and lower the calling thread's count.
 * create_object refuses to work while that count is zero; otherwise it looks the name up in the
 * table and calls the factory it finds.
 */
#include "platform/com/com_library.h"

#include <mutex>
#include <vector>

#include "platform/com/reg_exp.h"

namespace com {

namespace {

// Because the count is thread_local, each thread starts at zero and must call CoInitialize itself
// before create_object can succeed there.
thread_local int t_initialization_count = 0;

struct ClassEntry {
    std::u16string prog_id;
    ClassFactory factory;
};

class ClassTable {
public:
    ClassTable()
        : m_entries { { u"VBScript.RegExp", [] { return Ref<Object>(create_reg_exp()); } } }
    {
    }

    void insert(std::u16string prog_id, ClassFactory factory)
    {
        std::lock_guard lock(m_mutex);
        for (auto& entry : m_entries) {
            // Names compare without ASCII case, so registering "vbscript.regexp" replaces the
            // built-in entry rather than adding a second one.
            if (names_equal(entry.prog_id, prog_id)) {
                entry.factory = std::move(factory);
                return;
            }
        }
        m_entries.push_back({ std::move(prog_id), std::move(factory) });
    }

    ClassFactory find(std::u16string_view prog_id) const
    {
        // The factory is returned as a copy, so the lock is released before create_object runs it.
        // A factory that itself calls register_class therefore does not block on this mutex.
        std::lock_guard lock(m_mutex);
        for (auto const& entry : m_entries) {
            if (names_equal(entry.prog_id, prog_id))
                return entry.factory;
        }
        return {};
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ClassEntry> m_entries;
};

ClassTable& class_table()
{
    // The table is built on first use, and a function-local static is initialised only once even
    // when several threads reach it together.
    static ClassTable table;
    return table;
}

}

HRESULT CoInitialize(void* reserved)
{
    if (reserved)
        return E_INVALIDARG;
    // Every call raises the count, so a second call returns S_FALSE and needs its own
    // CoUninitialize.
    return t_initialization_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initialization_count > 0)
        --t_initialization_count;
}

int initialization_count() { return t_initialization_count; }

void register_class(std::u16string prog_id, ClassFactory factory)
{
    class_table().insert(std::move(prog_id), std::move(factory));
}

Result<Ref<Object>> create_object(std::u16string_view prog_id)
{
    if (t_initialization_count == 0)
        return Result<Ref<Object>>::failure(CO_E_NOTINITIALIZED);
    ClassFactory factory = class_table().find(prog_id);
    if (!factory)
        return Result<Ref<Object>>::failure(CO_E_CLASSSTRING);
    Ref<Object> object = factory();
    if (!object)
        return Result<Ref<Object>>::failure(E_FAIL);
    return { S_OK, std::move(object) };
}

}
