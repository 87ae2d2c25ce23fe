#pragma once

// The runtime's resolution of member names, as late binding does it: the id
// of a name is asked of the object once, and kept on the thread for every
// later call of that name on an object of the same class.

#include <string_view>

#include "platform/com/com_object.h"

namespace com {

// The id of member `name` (a GBK text) of `object`: the one kept for the
// object's class, else GetIDOfName's answer, kept when it is a success.
// Uses the calling thread's store; safe on any thread.
Result<DISPID> member_id(Object& object, std::string_view name);

}
