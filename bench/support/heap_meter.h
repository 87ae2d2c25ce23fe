#pragma once

// The heap in use by the process's C++ allocations, and its high-water mark,
// counted by the program's own global operator new and operator delete
// (heap_meter.cpp replaces them; link that file into a program to count).
// Each block counts with its usable size, the same at allocation and release.
// Any thread.

#include <cstddef>

namespace bench {

// Bytes of the blocks that are allocated now.
std::size_t heap_in_use();

// The most bytes in use at once since the last reset_heap_peak.
std::size_t heap_peak();

// Starts a new high-water mark from what is in use now.
void reset_heap_peak();

}
