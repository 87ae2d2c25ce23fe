#include "platform/com/com_commands.h"

#include <algorithm>
#include <vector>

#include "platform/codepage/gbk_text.h"
#include "platform/com/com_library.h"
#include "platform/com/variant.h"

namespace com {

using runtime::Text;

namespace {

// The runtime's texts end at their first NUL. Only U+0000 gives a zero byte
// in GBK, so the text is cut after its conversion, where the search is fast.
Text text_of(std::u16string_view units)
{
    Text text = codepage::utf16_to_gbk(units);
    if (auto end = text.find('\0'); end != Text::npos)
        text.resize(end);
    return text;
}

struct ToVariant {
    Variant operator()(bool value) const { return value; }
    Variant operator()(int value) const { return static_cast<double>(value); }
    Variant operator()(double value) const { return value; }
    Variant operator()(std::string_view text) const { return codepage::gbk_to_utf16(text); }
};

Variant to_variant(CommandValue const& value) { return std::visit(ToVariant {}, value); }

InvokeResult invoke(ObjectReference const& object, Text const& name, InvokeKind kind, std::vector<Variant> arguments)
{
    if (!object)
        return InvokeResult::failure(E_INVALIDARG);
    // Member names are short ASCII words: widened on the stack, they cost
    // no conversion and no allocation on every call.
    constexpr std::size_t k_short_name = 32;
    if (name.size() <= k_short_name && std::all_of(name.begin(), name.end(), [](char c) { return c > 0; })) {
        char16_t units[k_short_name];
        std::copy(name.begin(), name.end(), units);
        return object->Invoke(std::u16string_view(units, name.size()), kind, std::move(arguments));
    }
    return object->Invoke(codepage::gbk_to_utf16(name), kind, std::move(arguments));
}

std::vector<Variant> to_variants(std::initializer_list<CommandValue> values)
{
    std::vector<Variant> variants;
    variants.reserve(values.size());
    for (auto const& value : values)
        variants.push_back(to_variant(value));
    return variants;
}

std::vector<Variant> index_arguments(std::optional<CommandValue> const& index)
{
    if (!index)
        return {};
    return { to_variant(*index) };
}

ObjectReference object_of(InvokeResult const& result)
{
    if (!result.succeeded())
        return {};
    if (auto const* object = std::get_if<Ref<Object>>(&result.value))
        return *object;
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
    variable = std::move(created.value);
    return true;
}

bool com_set_property(ObjectReference const& object, Text const& name, CommandValue const& value)
{
    return invoke(object, name, InvokeKind::property_put, { to_variant(value) }).succeeded();
}

ObjectReference com_call_object(ObjectReference const& object, Text const& method,
    std::initializer_list<CommandValue> arguments)
{
    return object_of(invoke(object, method, InvokeKind::method, to_variants(arguments)));
}

Text com_call_text(ObjectReference const& object, Text const& method, std::initializer_list<CommandValue> arguments)
{
    return text_of(invoke(object, method, InvokeKind::method, to_variants(arguments)));
}

Text com_get_text(ObjectReference const& object, Text const& name)
{
    return text_of(invoke(object, name, InvokeKind::property_get, {}));
}

double com_get_number(ObjectReference const& object, Text const& name)
{
    auto result = invoke(object, name, InvokeKind::property_get, {});
    if (!result.succeeded())
        return 0;
    return coerce_to_number(result.value).value_or(0);
}

ObjectReference com_get_object(ObjectReference const& object, Text const& name,
    std::optional<CommandValue> const& index)
{
    return object_of(invoke(object, name, InvokeKind::property_get, index_arguments(index)));
}

Variant com_get_variant(ObjectReference const& object, Text const& name, std::optional<CommandValue> const& index)
{
    auto result = invoke(object, name, InvokeKind::property_get, index_arguments(index));
    if (!result.succeeded())
        return {};
    return std::move(result.value);
}

Text variant_to_text(Variant const& value)
{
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
