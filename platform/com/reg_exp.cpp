#include "platform/com/reg_exp.h"

#include <cmath>
#include <memory>
#include <optional>

#include "platform/com/variant.h"

namespace com {

namespace {

// What one Execute found: the subject and where its matches lie. Shared by
// the collection and its matches, which outlive the object that made them.
struct Execution {
    std::u16string subject;
    MatchList matches;
};

// An index from 0 to count - 1, rounded as the language rounds; nothing for
// any other value.
std::optional<int> index_in_range(Variant const& argument, int count)
{
    auto number = coerce_to_number(argument);
    if (!number)
        return std::nullopt;
    double index = std::nearbyint(*number);
    if (!(index >= 0 && index < count))
        return std::nullopt;
    return static_cast<int>(index);
}

// The answer of a collection to Count, or to Item(index), whose value
// `make_item` makes.
template <typename MakeItem>
InvokeResult collection_member(std::u16string_view name, InvokeKind kind, std::vector<Variant> const& arguments,
    int count, MakeItem make_item)
{
    if (names_equal(name, u"Count")) {
        if (kind != InvokeKind::property_get)
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        if (!arguments.empty())
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        return { S_OK, static_cast<double>(count) };
    }
    if (names_equal(name, u"Item")) {
        if (kind != InvokeKind::property_get)
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        if (arguments.size() != 1)
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        auto index = index_in_range(arguments[0], count);
        if (!index)
            return InvokeResult::failure(DISP_E_BADINDEX);
        return { S_OK, make_item(*index) };
    }
    return InvokeResult::failure(DISP_E_UNKNOWNNAME);
}

// What a match and its sub-matches stand on: the execution and the number
// of the match in it.
class MatchPart : public Object {
public:
    MatchPart(std::shared_ptr<Execution const> execution, int match)
        : m_execution(std::move(execution))
        , m_match(match)
    {
    }

protected:
    std::shared_ptr<Execution const> m_execution;
    int m_match;
};

class SubMatches final : public MatchPart {
public:
    using MatchPart::MatchPart;

    InvokeResult Invoke(std::u16string_view name, InvokeKind kind, std::vector<Variant> arguments) override
    {
        MatchList const& matches = m_execution->matches;
        return collection_member(name, kind, arguments, matches.capture_count(), [&](int index) -> Variant {
            auto [start, end] = matches.span(m_match, index + 1);
            if (start < 0)
                return std::monostate();
            return std::u16string(m_execution->subject, start, end - start);
        });
    }
};

class Match final : public MatchPart {
public:
    using MatchPart::MatchPart;

    InvokeResult Invoke(std::u16string_view name, InvokeKind kind, std::vector<Variant> arguments) override
    {
        if (kind != InvokeKind::property_get) {
            bool known = names_equal(name, u"Value") || names_equal(name, u"FirstIndex")
                || names_equal(name, u"SubMatches");
            return InvokeResult::failure(known ? DISP_E_MEMBERNOTFOUND : DISP_E_UNKNOWNNAME);
        }
        if (!arguments.empty())
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        auto [start, end] = m_execution->matches.span(m_match, 0);
        if (names_equal(name, u"Value"))
            return { S_OK, std::u16string(m_execution->subject, start, end - start) };
        if (names_equal(name, u"FirstIndex"))
            return { S_OK, static_cast<double>(start) };
        if (names_equal(name, u"SubMatches"))
            return { S_OK, Ref<Object>(make_object<SubMatches>(m_execution, m_match)) };
        return InvokeResult::failure(DISP_E_UNKNOWNNAME);
    }
};

class MatchCollection final : public Object {
public:
    explicit MatchCollection(std::shared_ptr<Execution const> execution)
        : m_execution(std::move(execution))
    {
    }

    InvokeResult Invoke(std::u16string_view name, InvokeKind kind, std::vector<Variant> arguments) override
    {
        return collection_member(name, kind, arguments, m_execution->matches.count(),
            [&](int index) -> Variant { return Ref<Object>(make_object<Match>(m_execution, index)); });
    }

private:
    std::shared_ptr<Execution const> m_execution;
};

class RegExp final : public Object {
public:
    InvokeResult Invoke(std::u16string_view name, InvokeKind kind, std::vector<Variant> arguments) override
    {
        if (names_equal(name, u"Pattern"))
            return property(m_pattern, kind, arguments, [](Variant&& value) { return coerce_to_string(std::move(value)); });
        if (names_equal(name, u"IgnoreCase"))
            return property(m_ignore_case, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        if (names_equal(name, u"Multiline"))
            return property(m_multiline, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        if (names_equal(name, u"Global"))
            return property(m_global, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        if (names_equal(name, u"Execute"))
            return method(kind, arguments, 1, [&](auto& texts) { return execute(std::move(texts[0])); });
        if (names_equal(name, u"Replace"))
            return method(kind, arguments, 2, [&](auto& texts) { return replace(texts[0], texts[1]); });
        return InvokeResult::failure(DISP_E_UNKNOWNNAME);
    }

private:
    // A property of type T: read, or written with a value that `coerce`
    // turns into a T.
    template <typename T, typename Coerce>
    InvokeResult property(T& value, InvokeKind kind, std::vector<Variant>& arguments, Coerce coerce)
    {
        if (kind == InvokeKind::method)
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        if (kind == InvokeKind::property_get)
            return arguments.empty() ? InvokeResult { S_OK, value } : InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        if (arguments.size() != 1)
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        std::optional<T> written = coerce(std::move(arguments[0]));
        if (!written)
            return InvokeResult::failure(DISP_E_TYPEMISMATCH);
        set_option(value, *written);
        return { S_OK, {} };
    }

    // A changed option that the compiled pattern depends on makes it stale.
    template <typename T>
    void set_option(T& property, T const& value)
    {
        if (property == value)
            return;
        property = value;
        m_compiled.reset();
    }

    template <typename Run>
    InvokeResult method(InvokeKind kind, std::vector<Variant>& arguments, std::size_t count, Run run)
    {
        if (kind != InvokeKind::method)
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        if (arguments.size() != count)
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        std::vector<std::u16string> texts;
        for (auto& argument : arguments) {
            auto text = coerce_to_string(std::move(argument));
            if (!text)
                return InvokeResult::failure(DISP_E_TYPEMISMATCH);
            texts.push_back(std::move(*text));
        }
        return run(texts);
    }

    // The matches of the pattern in `subject`, once or, with Global, all.
    Result<MatchList> find(std::u16string const& subject)
    {
        if (!m_compiled) {
            // Global changes no compiled pattern: it only says how often to
            // search.
            m_compiled = CompiledExpression::compile(m_pattern, m_ignore_case, m_multiline);
            if (!m_compiled)
                return Result<MatchList>::failure(E_INVALIDARG);
        }
        auto matches = m_compiled->find(subject, m_global);
        if (!matches)
            return Result<MatchList>::failure(DISP_E_EXCEPTION);
        return { S_OK, std::move(*matches) };
    }

    InvokeResult execute(std::u16string subject)
    {
        auto found = find(subject);
        if (!found.succeeded())
            return InvokeResult::failure(found.status);
        auto execution = std::make_shared<Execution const>(Execution { std::move(subject), std::move(found.value) });
        return { S_OK, Ref<Object>(make_object<MatchCollection>(std::move(execution))) };
    }

    InvokeResult replace(std::u16string const& subject, std::u16string const& replacement)
    {
        auto found = find(subject);
        if (!found.succeeded())
            return InvokeResult::failure(found.status);
        MatchList const& matches = found.value;
        std::u16string result;
        std::size_t copied = 0;
        for (int i = 0; i < matches.count(); ++i) {
            auto [start, end] = matches.span(i, 0);
            result.append(subject, copied, start - copied);
            result += expand_replacement(replacement, subject, matches, i);
            copied = end;
        }
        result.append(subject, copied);
        return { S_OK, std::move(result) };
    }

    std::u16string m_pattern;
    bool m_ignore_case = false;
    bool m_multiline = false;
    bool m_global = false;
    std::optional<CompiledExpression> m_compiled;
};

bool is_digit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}

Ref<Object> create_reg_exp() { return make_object<RegExp>(); }

std::u16string expand_replacement(std::u16string_view replacement, std::u16string_view subject,
    MatchList const& matches, int match)
{
    auto [start, end] = matches.span(match, 0);
    int const groups = matches.capture_count();
    std::u16string result;
    std::size_t i = 0;
    while (i < replacement.size()) {
        char16_t unit = replacement[i];
        if (unit != u'$' || i + 1 >= replacement.size()) {
            result += unit;
            ++i;
            continue;
        }
        char16_t next = replacement[i + 1];
        if (next == u'$') {
            result += u'$';
        } else if (next == u'&') {
            result += subject.substr(start, end - start);
        } else if (next == u'`') {
            result += subject.substr(0, start);
        } else if (next == u'\'') {
            result += subject.substr(end);
        } else if (is_digit(next)) {
            std::size_t digits = 1;
            int group = next - u'0';
            if (i + 2 < replacement.size() && is_digit(replacement[i + 2])) {
                int two_digit = group * 10 + (replacement[i + 2] - u'0');
                if (two_digit <= groups) {
                    group = two_digit;
                    digits = 2;
                }
            }
            if (group >= 1 && group <= groups) {
                auto [group_start, group_end] = matches.span(match, group);
                if (group_start >= 0)
                    result += subject.substr(group_start, group_end - group_start);
            } else {
                result += replacement.substr(i, 1 + digits); // no such group: the text itself
            }
            i += 1 + digits;
            continue;
        } else {
            result += u'$';
            ++i;
            continue;
        }
        i += 2;
    }
    return result;
}

}
