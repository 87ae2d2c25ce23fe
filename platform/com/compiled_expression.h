#pragma once

// An ECMAScript pattern compiled by PCRE2 (JIT-compiled where the library can),
// and its runs over UTF-16 subjects. One expression is used by one thread at
// a time.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/pcre2_handles.h"

namespace com {

// Where the matches of one run lie, in UTF-16 units from 0.
class MatchList {
public:
    int count() const { return static_cast<int>(m_offsets.size() / stride()); }
    int capture_count() const { return m_capture_count; }

    // Start and end of group `group` (0: the whole match) of match `match`;
    // (-1, -1) for a group that took no part in the match.
    std::pair<std::int32_t, std::int32_t> span(int match, int group) const
    {
        std::size_t at = match * stride() + 2 * group;
        return { m_offsets[at], m_offsets[at + 1] };
    }

private:
    friend class CompiledExpression;
    std::size_t stride() const { return 2 * (m_capture_count + 1); }

    int m_capture_count = 0;
    std::vector<std::int32_t> m_offsets;
};

class CompiledExpression {
public:
    // Nothing when the pattern is no valid pattern or PCRE2 refuses it.
    static std::optional<CompiledExpression> compile(std::u16string_view pattern, bool ignore_case, bool multiline);

    int capture_count() const { return m_capture_count; }

    // The first match, or with `global` every match from left to right: the
    // next search starts where a match ends, one unit further after an empty
    // match. Nothing when a search runs into one of PCRE2's limits.
    std::optional<MatchList> find(std::u16string_view subject, bool global);

private:
    CompiledExpression() = default;

    int search(std::u16string_view subject, std::size_t start);

    Pcre2Code m_code;
    Pcre2MatchData m_match_data;
    Pcre2JitStack m_jit_stack;
    Pcre2MatchContext m_match_context;
    bool m_jit_compiled = false;
    int m_capture_count = 0;
};

}
