#pragma once

// The object library: its per-thread initialisation and the creation of
// objects by ProgID.

#include <functional>
#include <string>
#include <string_view>

#include "platform/com/com_object.h"

namespace com {

// Initialises the library on the calling thread, counting the calls: S_OK
// for the first, S_FALSE for each further one. `reserved` must be null
// (E_INVALIDARG otherwise, and nothing counted).
HRESULT CoInitialize(void* reserved);

// Takes one away from the calling thread's count; without a count it does
// nothing. Objects made on the thread are not touched.
void CoUninitialize();

// The calling thread's count of CoInitialize calls not yet matched by a
// CoUninitialize.
int initialization_count();

// Makes a new object of a class; null when it cannot.
using ClassFactory = std::function<Ref<Object>()>;

// Makes `prog_id` (compared without ASCII case) name the class that
// `factory` makes, in place of any class it named before. Any thread.
// "VBScript.RegExp" is known from the start.
void register_class(std::u16string prog_id, ClassFactory factory);

// A new object of the class that `prog_id` names. Fails with
// CO_E_NOTINITIALIZED on a thread where the library is not initialised,
// with CO_E_CLASSSTRING for an unknown ProgID, and with E_FAIL when the
// class cannot make the object.
Result<Ref<Object>> create_object(std::u16string_view prog_id);

}
