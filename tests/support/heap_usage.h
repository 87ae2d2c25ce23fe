#pragma once

// The C heap of this process, for tests that check that memory is released
// or how much a call takes.

#include <cstddef>

namespace test_support {

// The heap's bytes in use, over every arena, mapped blocks included; under
// AddressSanitizer, whose allocator mallinfo2 does not see, the bytes that
// its allocator has handed out and not taken back. Any thread.
std::size_t heap_in_use();

}
