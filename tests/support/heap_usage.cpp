#include "tests/support/heap_usage.h"

#include <malloc.h>

namespace test_support {

std::size_t heap_in_use()
{
    struct mallinfo2 const heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

}
