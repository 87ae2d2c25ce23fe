/*
 * Wraps plain function pointers as event handlers; the two-integer form passes the first two
 * arguments and puts 0 in place of any that are missing.
 */
#include "platform/runtime_window/window_design.h"

namespace runtime {

EventHandler bind_handler(void (*handler)())
{
    return [handler](EventArguments const&) { handler(); };
}

EventHandler bind_handler(void (*handler)(int, int))
{
    return [handler](EventArguments const& arguments) {
        handler(arguments.size() > 0 ? arguments[0] : 0, arguments.size() > 1 ? arguments[1] : 0);
    };
}

}
