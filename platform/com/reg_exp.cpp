#include "platform/com/reg_exp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "platform/com/expression_cache.h"
#include "platform/com/variant.h"

namespace com {

namespace {

// An index from 0 to count - 1, rounded as the language rounds; -1 for any
// other value.
int index_in_range(Variant const& argument, int count)
{
    // The runtime passes whole numbers, which need no rounding.
    if (auto const* given = std::get_if<double>(&argument); given && *given >= 0 && *given < count) {
        int index = static_cast<int>(*given);
        if (index == *given)
            return index;
    }
    auto number = coerce_to_number(argument);
    if (!number)
        return -1;
    double index = std::nearbyint(*number);
    if (!(index >= 0 && index < count))
        return -1;
    return static_cast<int>(index);
}

// The members of a collection.
enum CollectionMember : DISPID { collection_count, collection_item };
constexpr std::u16string_view k_collection_members[] = { u"Count", u"Item" };

// The answer of a collection to Count, or to Item(index), whose value
// `make_item` makes.
template <typename MakeItem>
InvokeResult collection_member(DISPID member, InvokeKind kind, std::span<Variant> arguments, int count,
    MakeItem make_item)
{
    if ((member != collection_count && member != collection_item) || kind != InvokeKind::property_get)
        return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
    if (member == collection_count) {
        if (!arguments.empty())
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        return { S_OK, static_cast<double>(count) };
    }
    if (arguments.size() != 1)
        return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
    int index = index_in_range(arguments[0], count);
    if (index < 0)
        return InvokeResult::failure(DISP_E_BADINDEX);
    return { S_OK, make_item(index) };
}

class MatchCollection;

// A match's object, or the object of its sub-matches: a part of the
// collection that found the match, living as long as it does. A part keeps
// no count of its own: a reference to it is one to the collection.
class MatchPart : public Object {
public:
    void attach(MatchCollection* collection, int match)
    {
        m_collection = collection;
        m_match = match;
    }

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

protected:
    MatchCollection* m_collection = nullptr;
    int m_match = 0;
};

class SubMatches final : public MatchPart {
public:
    Result<DISPID> GetIDOfName(std::u16string_view name) override { return find_member(k_collection_members, name); }
    InvokeResult Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments) override;
};

class Match final : public MatchPart {
public:
    Result<DISPID> GetIDOfName(std::u16string_view name) override { return find_member(k_members, name); }
    InvokeResult Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments) override;

private:
    enum Member : DISPID { value, first_index, submatches };
    static constexpr std::u16string_view k_members[] = { u"Value", u"FirstIndex", u"SubMatches" };
};

// What one Execute found: the subject, where its matches lie, and the
// objects of each match, which live as long as the collection, so that
// handing one out again costs nothing more than a reference.
class MatchCollection final : public Object {
public:
    MatchCollection(std::u16string subject, MatchList matches)
        : m_subject(std::move(subject))
        , m_matches(std::move(matches))
        , m_part_blocks((m_matches.count() + k_parts_per_block - 1) / k_parts_per_block)
    {
    }

    Result<DISPID> GetIDOfName(std::u16string_view name) override { return find_member(k_collection_members, name); }

    InvokeResult Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments) override
    {
        return collection_member(member, kind, arguments, m_matches.count(),
            [&](int index) -> Variant { return Ref<Object>::share(&parts(index).match); });
    }

    MatchList const& matches() const { return m_matches; }
    Object* submatches(int match) { return &parts(match).submatches; }

    // Group `group` (0: the whole match) of match `match`; nothing for a
    // group that took no part in it.
    std::optional<std::u16string> text(int match, int group) const
    {
        auto [start, end] = m_matches.span(match, group);
        if (start < 0)
            return std::nullopt;
        return std::u16string(m_subject, start, end - start);
    }

private:
    struct Parts {
        Match match;
        SubMatches submatches;
    };

    // The objects of a match are made when one of them is first handed out,
    // for a block of matches at a time: a subject of millions of tiny
    // matches, of which a caller reads a few, costs no objects for the rest.
    // A block holds only the matches there are, so that a collection of a
    // few matches makes a few objects.
    static constexpr int k_parts_per_block = 1024;

    Parts& parts(int match)
    {
        std::unique_ptr<Parts[]>& block = m_part_blocks[match / k_parts_per_block];
        if (!block) {
            int const first = match - match % k_parts_per_block;
            int const size = std::min(k_parts_per_block, m_matches.count() - first);
            block = std::make_unique<Parts[]>(size);
            for (int i = 0; i < size; ++i) {
                block[i].match.attach(this, first + i);
                block[i].submatches.attach(this, first + i);
            }
        }
        return block[match % k_parts_per_block];
    }

    std::u16string m_subject;
    MatchList m_matches;
    std::vector<std::unique_ptr<Parts[]>> m_part_blocks;
};

std::uint32_t MatchPart::AddRef() { return m_collection->AddRef(); }

// The collection may go with this reference, and the part with it.
std::uint32_t MatchPart::Release() { return m_collection->Release(); }

InvokeResult SubMatches::Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments)
{
    MatchList const& matches = m_collection->matches();
    return collection_member(member, kind, arguments, matches.capture_count(), [&](int index) -> Variant {
        auto text = m_collection->text(m_match, index + 1);
        if (!text)
            return std::monostate();
        return std::move(*text);
    });
}

InvokeResult Match::Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments)
{
    if (member < value || member > submatches || kind != InvokeKind::property_get)
        return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
    if (!arguments.empty())
        return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
    switch (member) {
    case value:
        return { S_OK, *m_collection->text(m_match, 0) };
    case first_index:
        return { S_OK, static_cast<double>(m_collection->matches().span(m_match, 0).first) };
    default:
        return { S_OK, Ref<Object>::share(m_collection->submatches(m_match)) };
    }
}

class RegExp final : public Object {
public:
    Result<DISPID> GetIDOfName(std::u16string_view name) override { return find_member(k_members, name); }

    InvokeResult Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments) override
    {
        switch (member) {
        case pattern:
            return property(m_pattern, kind, arguments, [](Variant&& value) { return coerce_to_string(std::move(value)); });
        case ignore_case:
            return property(m_ignore_case, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        case multiline:
            return property(m_multiline, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        case global:
            return property(m_global, kind, arguments, [](Variant&& value) { return coerce_to_boolean(value); });
        case execute_method:
            return method<1>(kind, arguments, [&](auto& texts) { return execute(std::move(texts[0])); });
        case replace_method:
            return method<2>(kind, arguments, [&](auto& texts) { return replace(texts[0], texts[1]); });
        default:
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        }
    }

private:
    enum Member : DISPID { pattern, ignore_case, multiline, global, execute_method, replace_method };
    static constexpr std::u16string_view k_members[] = { u"Pattern", u"IgnoreCase", u"Multiline", u"Global",
        u"Execute", u"Replace" };

    // A property of type T: read, or written with a value that `coerce`
    // turns into a T.
    template <typename T, typename Coerce>
    InvokeResult property(T& value, InvokeKind kind, std::span<Variant> arguments, Coerce coerce)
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
        value = std::move(*written);
        return { S_OK, {} };
    }

    // A method of `count` text arguments.
    template <std::size_t count, typename Run>
    InvokeResult method(InvokeKind kind, std::span<Variant> arguments, Run run)
    {
        if (kind != InvokeKind::method)
            return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
        if (arguments.size() != count)
            return InvokeResult::failure(DISP_E_BADPARAMCOUNT);
        std::array<std::u16string, count> texts;
        for (std::size_t i = 0; i < count; ++i) {
            auto text = coerce_to_string(std::move(arguments[i]));
            if (!text)
                return InvokeResult::failure(DISP_E_TYPEMISMATCH);
            texts[i] = std::move(*text);
        }
        return run(texts);
    }

    // The matches of the pattern in `subject`, once or, with Global, all.
    // The pattern is compiled once for the thread, whichever object asks.
    Result<MatchList> find(std::u16string_view subject)
    {
        // Global changes no compiled pattern: it only says how often to
        // search.
        CompiledExpression* compiled = thread_compiled_expression(m_pattern, m_ignore_case, m_multiline);
        if (!compiled)
            return Result<MatchList>::failure(E_INVALIDARG);
        auto matches = compiled->find(subject, m_global);
        if (!matches)
            return Result<MatchList>::failure(DISP_E_EXCEPTION);
        return { S_OK, std::move(*matches) };
    }

    InvokeResult execute(std::u16string subject)
    {
        auto found = find(subject);
        if (!found.succeeded())
            return InvokeResult::failure(found.status);
        return { S_OK, Ref<Object>(make_object<MatchCollection>(std::move(subject), std::move(found.value))) };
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
