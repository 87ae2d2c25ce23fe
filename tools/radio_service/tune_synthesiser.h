#pragma once

// Short synthesised melodies for the demo catalogue: a little tune over a
// chord progression (a soft bell-like lead with an echo, a bass, a pad and a
// shaker), different for every tune number.

#include <cstdint>
#include <vector>

namespace radio {

inline constexpr int k_tune_sample_rate = 44100;
inline constexpr int k_tune_channels = 2;

// The tune for `tune_number`, `seconds` long (at least one sample), faded in
// and out: 16-bit signed samples, stereo interleaved (left, right), at
// k_tune_sample_rate. The same number and length always give the same samples.
std::vector<std::int16_t> synthesise_tune(int tune_number, double seconds);

} // namespace radio
