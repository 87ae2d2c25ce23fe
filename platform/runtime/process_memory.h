#pragma once

// How the process keeps its memory.
//
// Every web request runs on a worker thread of its own and hands its reply
// body over in large blocks (the body, the request block's file, the copy
// read back). Left to the allocator's defaults, each block above a few
// hundred kilobytes is mapped from the system and handed back when freed, so
// every request pays again for touching fresh pages, which costs more than
// the transfer itself on a large body. Large blocks are kept in the heap
// instead, where the next request reuses them; the heap gives memory back to
// the system once its free top exceeds 64 MB.

namespace runtime {

// Sets the process's allocator as above. Call once at the start of the
// process, before other threads run.
void keep_large_blocks_for_reuse();

}
