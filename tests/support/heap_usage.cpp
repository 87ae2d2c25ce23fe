/*
 * Reports the C heap's bytes in use: from the sanitizer's allocator under AddressSanitizer, from
 * glibc's mallinfo2 otherwise.
 */
#include "tests/support/heap_usage.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace test_support {

std::size_t heap_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 const heap = mallinfo2();
    // uordblks is the arena bytes in use; hblkhd adds the blocks mapped apart from the arenas.
    return heap.uordblks + heap.hblkhd;
#endif
}

}
