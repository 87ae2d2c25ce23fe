#pragma once

// MP3 encoding of synthesised audio, through a GStreamer pipeline
// (appsrc → lamemp3enc → appsink).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace radio {

// Encodes 16-bit signed, interleaved samples as a constant-bitrate MP3
// stream (128 kbit/s). Returns the MP3 bytes, or nullopt when GStreamer or
// its MP3 encoder is missing or the pipeline fails (in at most a minute).
// Initialises GStreamer when nobody has yet. Any thread may call it.
std::optional<std::string> encode_mp3(std::vector<std::int16_t> const& samples, int sample_rate, int channels);

} // namespace radio
