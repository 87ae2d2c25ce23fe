/*
 * Carries the runtime's object commands over to the object layer. Each command turns GBK names and
 * values into UTF-16 variants, looks up the member by name, invokes it, and turns the result back
 * into an object reference, a GBK text or a number. Every property and method call goes through
 * `invoke`, which fails early on a null object or an unknown member. Each command then maps any
 * failure to its own empty result.
 */
#include "platform/com/com_commands.h"

#include <span>
#include <vector>

#include "platform/codepage/gbk_text.h"
#include "platform/com/com_library.h"
#include "platform/com/member_ids.h"
#include "platform/com/variant.h"

namespace com {

using runtime::Text;

namespace {

// The runtime's texts end at their first NUL. Only U+0000 gives a zero byte
// in GBK, so the text is cut after its conversion, where the search is fast.
Text text_of(std::u16string_view units)
{
    Text text = codepage::utf16_to_gbk(units);
    // Example: the units "ab", U+0000, "c" convert to the bytes "ab\0c"; find gives 2, and the
    // text becomes "ab".
    if (auto end = text.find('\0'); end != Text::npos)
        text.resize(end);
    return text;
}

struct ToVariant {
    Variant operator()(bool value) const { return value; }
    // An int crosses as a double, so 3 is passed as 3.0.
    Variant operator()(int value) const { return static_cast<double>(value); }
    Variant operator()(double value) const { return value; }
    Variant operator()(std::string_view text) const { return codepage::gbk_to_utf16(text); }
};

Variant to_variant(CommandValue const& value) { return std::visit(ToVariant {}, value); }

// The arguments of one call as values of the object layer: on the stack for
// the one that most calls have.
class Arguments {
public:
    Arguments() = default;

    explicit Arguments(CommandValue const& value)
        : m_first(to_variant(value))
        , m_count(1)
    {
    }

    explicit Arguments(std::optional<CommandValue> const& value)
        : m_first(value ? to_variant(*value) : Variant())
        , m_count(value ? 1 : 0)
    {
    }

    // A single value goes into m_first, as with the other constructors. Two or more values all go
    // into m_more, leaving m_first empty and m_count 0. An empty list gives no arguments.
    explicit Arguments(std::initializer_list<CommandValue> values)
        : m_first(values.size() == 1 ? to_variant(*values.begin()) : Variant())
        , m_count(values.size() == 1 ? 1 : 0)
    {
        if (values.size() > 1) {
            m_more.reserve(values.size());
            for (auto const& value : values)
                m_more.push_back(to_variant(value));
        }
    }

    // m_count is 0 or 1, so the span over m_first is either empty or holds the one value; a
    // non-empty m_more takes its place. The span points into this object and is valid only while
    // it lives.
    std::span<Variant> values() { return m_more.empty() ? std::span(&m_first, m_count) : std::span(m_more); }

private:
    Variant m_first;
    std::size_t m_count = 0;
    std::vector<Variant> m_more;
};

// The arguments are taken by value, so the storage behind the span lives until Invoke returns.
InvokeResult invoke(ObjectReference const& object, std::string_view name, InvokeKind kind, Arguments arguments = {})
{
    if (!object)
        return InvokeResult::failure(E_INVALIDARG);
    auto member = member_id(*object, name);
    if (!member.succeeded())
        return InvokeResult::failure(member.status);
    return object->Invoke(member.value, kind, arguments.values());
}

// Only a result that holds an object yields a reference; a value of any other kind gives an empty
// one, as a failure does.
ObjectReference object_of(InvokeResult&& result)
{
    if (!result.succeeded())
        return {};
    if (auto* object = std::get_if<Ref<Object>>(&result.value))
        return std::move(*object);
    return {};
}

Text text_of(InvokeResult const& result)
{
    if (!result.succeeded())
        return {};
    return variant_to_text(result.value);
}

}

bool com_create_object(ObjectReference& variable, Text const& prog_id)
{
    auto created = create_object(codepage::gbk_to_utf16(prog_id));
    if (!created.succeeded())
        return false;
    // The variable is written only after success, so a failed creation leaves its old reference in
    // place.
    variable = std::move(created.value);
    return true;
}

bool com_set_property(ObjectReference const& object, std::string_view name, CommandValue const& value)
{
    return invoke(object, name, InvokeKind::property_put, Arguments(value)).succeeded();
}

ObjectReference com_call_object(ObjectReference const& object, std::string_view method,
    std::initializer_list<CommandValue> arguments)
{
    return object_of(invoke(object, method, InvokeKind::method, Arguments(arguments)));
}

Text com_call_text(ObjectReference const& object, std::string_view method, std::initializer_list<CommandValue> arguments)
{
    return text_of(invoke(object, method, InvokeKind::method, Arguments(arguments)));
}

Text com_get_text(ObjectReference const& object, std::string_view name)
{
    return text_of(invoke(object, name, InvokeKind::property_get));
}

double com_get_number(ObjectReference const& object, std::string_view name)
{
    auto result = invoke(object, name, InvokeKind::property_get);
    if (!result.succeeded())
        return 0;
    // A value that cannot be coerced to a number reads as 0, the same as a failed call.
    return coerce_to_number(result.value).value_or(0);
}

ObjectReference com_get_object(ObjectReference const& object, std::string_view name,
    std::optional<CommandValue> const& index)
{
    return object_of(invoke(object, name, InvokeKind::property_get, Arguments(index)));
}

Variant com_get_variant(ObjectReference const& object, std::string_view name, std::optional<CommandValue> const& index)
{
    auto result = invoke(object, name, InvokeKind::property_get, Arguments(index));
    if (!result.succeeded())
        return {};
    return std::move(result.value);
}

Text variant_to_text(Variant const& value)
{
    // A string is converted directly. Other kinds go through coerce_to_string, and where that
    // gives nothing, the text is empty.
    if (auto const* units = std::get_if<std::u16string>(&value))
        return text_of(*units);
    auto units = coerce_to_string(value);
    return units ? text_of(*units) : Text();
}

void clear_variant(Variant& value) { value = std::monostate(); }

void com_copy_reference(ObjectReference& target, ObjectReference const& source) { target = source; }

void com_release(ObjectReference& variable) { variable.reset(); }

bool com_is_null(ObjectReference const& variable) { return !variable; }

}
