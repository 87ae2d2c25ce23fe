#pragma once

// Owners of PCRE2's handles (16-bit library): each frees its handle when it
// is destroyed; they move, they do not copy.

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "platform/handles/owned.h"

namespace com {

using Pcre2Code = handles::Owned<pcre2_code, pcre2_code_free>;
using Pcre2MatchData = handles::Owned<pcre2_match_data, pcre2_match_data_free>;
using Pcre2MatchContext = handles::Owned<pcre2_match_context, pcre2_match_context_free>;
using Pcre2JitStack = handles::Owned<pcre2_jit_stack, pcre2_jit_stack_free>;

}
