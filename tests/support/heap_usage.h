#pragma once

// The C heap of this process, for tests that check that memory is released.

#include <cstddef>

namespace test_support {

// AddressSanitizer's allocator keeps no count that mallinfo2 reports: under
// it the heap in use always reads 0, and a comparison of it proves nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_heap_is_counted = false;
#else
constexpr bool k_heap_is_counted = true;
#endif

// The heap's bytes in use, over every arena, mapped blocks included. Any
// thread.
std::size_t heap_in_use();

}
