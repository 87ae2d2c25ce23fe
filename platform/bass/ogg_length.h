#pragma once

// What an Ogg file's own pages tell of its length: the audio stream and its
// granule rate from the pages that begin the file, its end from the last
// page of that stream. The Ogg demuxer learns the length in a search that
// stops short of the last pages, so its figure falls short, by seconds at a
// low bit rate; these read the last page itself.

#include <cstdint>
#include <optional>
#include <string_view>

namespace bass {

// The Vorbis or Opus stream of an Ogg file.
struct OggAudioStream {
    std::uint32_t serial = 0;
    std::int64_t granule_rate = 0; // granule positions a second
    std::int64_t pre_skip = 0;     // granule positions decoded and dropped at the start (Opus)
};

// The first Vorbis or Opus stream among the pages that begin streams at the
// start of `head`, the first bytes of a file. Nothing when `head` does not
// begin with such pages, or they are of other codecs.
std::optional<OggAudioStream> find_ogg_audio_stream(std::string_view head);

// How far the stream reaches, in nanoseconds, by its last whole page in
// `tail` (the last bytes of the file) that gives a granule position: that
// position less the pre-skip. Nothing when `tail` holds no such page.
std::optional<std::int64_t> ogg_stream_length(OggAudioStream const& stream, std::string_view tail);

}
