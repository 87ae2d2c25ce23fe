#pragma once

// The runtime's object commands. An object variable (ObjectReference) holds
// one reference to an object or nothing; it releases its reference when it
// is replaced, emptied or destroyed. Texts are GBK: they cross into the
// object layer as UTF-16 and come back as GBK (a text ends at its first
// U+0000). No command shows anything or throws: a failure, a null object
// included, gives the command's empty result (false, 0, the empty text, an
// empty reference or an empty value). Member names are GBK texts too. Use a
// variable on one thread.

#include <initializer_list>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/com/com_object.h"
#include "platform/runtime/types.h"

namespace com {

using ObjectReference = Ref<Object>;

// A value that the runtime passes to an object. A text is looked at, not
// copied, for the length of the call.
using CommandValue = std::variant<bool, int, double, std::string_view>;

// Creates an object by its ProgID. On success the variable's old reference
// is released, the new object stored and true returned; on failure the
// variable is left as it was.
bool com_create_object(ObjectReference& variable, runtime::Text const& prog_id);

// Writes a property; true when no error occurred.
bool com_set_property(ObjectReference const& object, std::string_view name, CommandValue const& value);

// Calls a method and takes its result as an object, or as a text.
ObjectReference com_call_object(ObjectReference const& object, std::string_view method,
    std::initializer_list<CommandValue> arguments = {});
runtime::Text com_call_text(ObjectReference const& object, std::string_view method,
    std::initializer_list<CommandValue> arguments = {});

// Reads a property as a text (a false boolean reads "0", a true one "-1"),
// or as a number.
runtime::Text com_get_text(ObjectReference const& object, std::string_view name);
double com_get_number(ObjectReference const& object, std::string_view name);

// Reads a property, with an index where given (as for Item), as an object or
// as a value of any kind.
ObjectReference com_get_object(ObjectReference const& object, std::string_view name,
    std::optional<CommandValue> const& index = std::nullopt);
Variant com_get_variant(ObjectReference const& object, std::string_view name,
    std::optional<CommandValue> const& index = std::nullopt);

// A value as text; an empty value or an object gives the empty text.
runtime::Text variant_to_text(Variant const& value);

// Empties the value, releasing an object it holds.
void clear_variant(Variant& value);

// target := the source's object, with one more reference; what the target
// held is released.
void com_copy_reference(ObjectReference& target, ObjectReference const& source);

// Releases the variable's reference, if any, and empties it.
void com_release(ObjectReference& variable);

// True when the variable holds no reference.
bool com_is_null(ObjectReference const& variable);

}
