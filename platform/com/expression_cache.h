#pragma once

// Each thread's store of the patterns it compiled last, so that an object
// made anew for a pattern already used on the thread finds it compiled (and
// JIT-compiled) and runs it at once.

#include <string_view>

#include "platform/com/compiled_expression.h"

namespace com {

// `pattern` compiled with these options: from the calling thread's store,
// or compiled now and kept there in place of the one used longest ago.
// Nothing when it cannot be compiled. The expression belongs to the thread
// and is valid until the thread's next call of this routine.
CompiledExpression* thread_compiled_expression(std::u16string_view pattern, bool ignore_case, bool multiline);

}
