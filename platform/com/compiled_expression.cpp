#include "platform/com/compiled_expression.h"

#include "platform/com/ecmascript_pattern.h"

namespace com {

namespace {

constexpr std::size_t k_jit_stack_start = 32 * 1024;
constexpr std::size_t k_jit_stack_most = 1024 * 1024;

PCRE2_SPTR units_of(std::u16string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

}

std::optional<CompiledExpression> CompiledExpression::compile(std::u16string_view pattern, bool ignore_case,
    bool multiline)
{
    auto translated = translate_ecmascript_pattern(pattern, ignore_case, multiline);
    if (!translated)
        return std::nullopt;

    std::uint32_t options = PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
    if (ignore_case)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    CompiledExpression expression;
    expression.m_code = Pcre2Code(pcre2_compile(units_of(*translated), translated->size(), options, &error,
        &error_offset, nullptr));
    if (!expression.m_code)
        return std::nullopt;

    std::uint32_t capture_count = 0;
    pcre2_pattern_info(expression.m_code.get(), PCRE2_INFO_CAPTURECOUNT, &capture_count);
    expression.m_capture_count = static_cast<int>(capture_count);
    expression.m_match_data = Pcre2MatchData(pcre2_match_data_create_from_pattern(expression.m_code.get(), nullptr));
    if (!expression.m_match_data)
        return std::nullopt;

    // Without JIT (a library built without it, or no executable memory)
    // the interpreter runs the same pattern.
    expression.m_jit_compiled = pcre2_jit_compile(expression.m_code.get(), PCRE2_JIT_COMPLETE) == 0;
    if (expression.m_jit_compiled) {
        expression.m_jit_stack = Pcre2JitStack(pcre2_jit_stack_create(k_jit_stack_start, k_jit_stack_most, nullptr));
        expression.m_match_context = Pcre2MatchContext(pcre2_match_context_create(nullptr));
        if (expression.m_jit_stack && expression.m_match_context)
            pcre2_jit_stack_assign(expression.m_match_context.get(), nullptr, expression.m_jit_stack.get());
    }
    return expression;
}

int CompiledExpression::search(std::u16string_view subject, std::size_t start)
{
    // The JIT's own entry: it skips the checks of its arguments that
    // pcre2_match makes on every call.
    int result = m_jit_compiled
        ? pcre2_jit_match(m_code.get(), units_of(subject), subject.size(), start, 0, m_match_data.get(),
              m_match_context.get())
        : pcre2_match(m_code.get(), units_of(subject), subject.size(), start, 0, m_match_data.get(),
              m_match_context.get());
    // A pattern that needs more stack than the JIT's runs again in the
    // interpreter, which keeps its backtracking on the heap.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT)
        result = pcre2_match(m_code.get(), units_of(subject), subject.size(), start, PCRE2_NO_JIT,
            m_match_data.get(), m_match_context.get());
    return result;
}

std::optional<MatchList> CompiledExpression::find(std::u16string_view subject, bool global)
{
    MatchList matches;
    matches.m_capture_count = m_capture_count;
    std::size_t const groups = static_cast<std::size_t>(m_capture_count) + 1;
    std::size_t start = 0;
    while (start <= subject.size()) {
        int result = search(subject, start);
        if (result == PCRE2_ERROR_NOMATCH)
            break;
        if (result < 0)
            return std::nullopt;
        PCRE2_SIZE const* vector = pcre2_get_ovector_pointer(m_match_data.get());
        // Groups past the highest one that took part are left unset by PCRE2
        // (result tells how many were set).
        std::size_t const set = 2 * static_cast<std::size_t>(result);
        for (std::size_t i = 0; i < 2 * groups; ++i) {
            PCRE2_SIZE offset = i < set ? vector[i] : PCRE2_UNSET;
            matches.m_offsets.push_back(offset == PCRE2_UNSET ? -1 : static_cast<std::int32_t>(offset));
        }
        if (!global)
            break;
        std::size_t end = vector[1];
        start = end == vector[0] ? end + 1 : end;
    }
    return matches;
}

}
