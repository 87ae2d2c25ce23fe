#pragma once

// Owners of PCRE2's handles (16-bit library): each frees its handle when it
// is destroyed; they move, they do not copy.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace com {

template <typename Handle, void (*free_handle)(Handle*)>
class Pcre2Handle {
public:
    Pcre2Handle() = default;
    explicit Pcre2Handle(Handle* handle)
        : m_handle(handle)
    {
    }

    Handle* get() const { return m_handle.get(); }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    struct Free {
        void operator()(Handle* handle) const { free_handle(handle); }
    };
    std::unique_ptr<Handle, Free> m_handle;
};

using Pcre2Code = Pcre2Handle<pcre2_code, pcre2_code_free>;
using Pcre2MatchData = Pcre2Handle<pcre2_match_data, pcre2_match_data_free>;
using Pcre2MatchContext = Pcre2Handle<pcre2_match_context, pcre2_match_context_free>;
using Pcre2JitStack = Pcre2Handle<pcre2_jit_stack, pcre2_jit_stack_free>;

}
