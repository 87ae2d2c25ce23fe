#pragma once

// The runtime's number commands: formatting, the pseudo-random generator and
// the clocks.

#include <cstdint>
#include <optional>

#include "platform/runtime/types.h"

namespace runtime {

// The number rounded to `decimals` places with halves away from zero (its
// magnitude times 10^decimals, plus 1e-12, split into whole part and
// fraction; a fraction of 0.5 or more adds one), written with "%.13g" and
// padded with zeros to exactly `decimals` places. `thousands_separators`
// puts a "," between groups of three digits of the whole part.
// 12.34 with 1 place gives "12.3", 12.35 "12.4", 12 "12.0".
Text format_number(double number, int decimals, bool thousands_separators);

// Reseeds the calling thread's generator. With `seed` given the state becomes
// that seed. Without it the state becomes the millisecond counter plus a
// process-wide offset, which then grows by ((counter + offset) mod 256) + 100,
// so two seedings within one millisecond still differ.
void seed_random(std::optional<int> seed = std::nullopt);

// low + (the generator's next value mod (high - low + 1)); both bounds can
// come out. The generator is per thread: state := state * 214013 + 2531011
// (mod 2^32), each value being bits 16 to 30 of the new state; a thread that
// never seeded starts from state 1. With high below low the result is low.
int random_in_range(int low, int high);

// The system's millisecond counter since boot, as a signed 32-bit value that
// wraps.
std::int32_t milliseconds_since_boot();

// A monotonic millisecond clock that never wraps, for deadlines.
std::int64_t monotonic_milliseconds();

}
