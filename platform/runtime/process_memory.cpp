#include "platform/runtime/process_memory.h"

#include <malloc.h>

namespace runtime {

void keep_large_blocks_for_reuse()
{
    // Fixed thresholds also switch off glibc's dynamic adjustment of them.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}
