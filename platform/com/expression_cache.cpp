#include "platform/com/expression_cache.h"

#include <algorithm>
#include <string>
#include <vector>

namespace com {

namespace {

// A few: a program runs few patterns, and each kept one holds its code and
// its JIT stack.
constexpr std::size_t k_kept = 4;

struct Entry {
    std::u16string pattern;
    bool ignore_case;
    bool multiline;
    CompiledExpression expression;
};

// The thread's expressions, the one used last first.
thread_local std::vector<Entry> t_entries;

}

CompiledExpression* thread_compiled_expression(std::u16string_view pattern, bool ignore_case, bool multiline)
{
    auto& entries = t_entries;
    auto found = std::find_if(entries.begin(), entries.end(), [&](Entry const& entry) {
        return entry.pattern == pattern && entry.ignore_case == ignore_case && entry.multiline == multiline;
    });
    if (found == entries.end()) {
        auto compiled = CompiledExpression::compile(pattern, ignore_case, multiline);
        if (!compiled)
            return nullptr;
        if (entries.size() == k_kept)
            entries.pop_back();
        entries.push_back({ std::u16string(pattern), ignore_case, multiline, std::move(*compiled) });
        found = entries.end() - 1;
    }
    std::rotate(entries.begin(), found, found + 1);
    return &entries.front().expression;
}

}
