#include "platform/bass/ogg_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/audio_test_server.h"

using namespace bass;
using test_support::AudioFormat;
using test_support::encode_audio;

namespace {

std::uint64_t granule_of_page_at(std::string const& ogg, std::size_t at)
{
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | static_cast<unsigned char>(ogg[at + 6 + i]);
    return granule;
}

// Where the last page of `ogg` begins.
std::size_t last_page(std::string const& ogg)
{
    return ogg.rfind("OggS");
}

std::optional<double> seconds_told(std::string const& head, std::string const& tail)
{
    std::optional<OggAudioStream> stream = find_ogg_audio_stream(head);
    if (!stream)
        return std::nullopt;
    std::optional<std::int64_t> length = ogg_stream_length(*stream, tail);
    return length ? std::optional<double>(static_cast<double>(*length) / 1e9) : std::nullopt;
}

TEST(OggLength, TheLastPageOfTheStreamTellsItsLength)
{
    std::string const vorbis = encode_audio(AudioFormat::OggVorbis, 3.0, 44100, 2);
    std::string const opus = encode_audio(AudioFormat::OggOpusLowRate, 3.0, 48000, 1);
    ASSERT_FALSE(vorbis.empty());
    ASSERT_FALSE(opus.empty());
    std::string const head = vorbis.substr(0, 4096);
    double const vorbis_seconds = static_cast<double>(granule_of_page_at(vorbis, last_page(vorbis))) / 44100;
    // Opus counts at 48 kHz from before its pre-skip (bytes 10 and 11 of its
    // first packet, which begins at byte 28 of a page of one segment).
    std::uint64_t const pre_skip = static_cast<unsigned char>(opus[38]) | static_cast<unsigned char>(opus[39]) << 8;
    ASSERT_GT(pre_skip, 0u);
    double const opus_seconds = static_cast<double>(granule_of_page_at(opus, last_page(opus)) - pre_skip) / 48000;

    std::string corrupt = vorbis;
    corrupt.back() ^= 0x55; // the last page's checksum no longer holds
    std::size_t const page_before_last = corrupt.rfind("OggS", last_page(corrupt) - 1);
    double const seconds_before_last = static_cast<double>(granule_of_page_at(corrupt, page_before_last)) / 44100;

    struct Case {
        char const* name;
        std::string head;
        std::string tail;
        std::optional<double> seconds;
    } const cases[] = {
        { "Vorbis, the whole file", head, vorbis, vorbis_seconds },
        // The tail begins inside a page, whose rest is passed over.
        { "Vorbis, a tail that begins inside a page", head, vorbis.substr(vorbis.size() - 3000), vorbis_seconds },
        { "Opus, less its pre-skip", opus.substr(0, 4096), opus.substr(opus.size() / 2), opus_seconds },
        { "a last page whose checksum fails", head, corrupt, seconds_before_last },
        // The end of a chained file, where the stream of a second song has
        // followed the first.
        { "a tail of another stream", head, encode_audio(AudioFormat::OggVorbis, 1.0), std::nullopt },
        { "no whole page in the tail", head, vorbis.substr(last_page(vorbis) + 1), std::nullopt },
        { "no Ogg pages at the start", encode_audio(AudioFormat::Mp3, 1.0).substr(0, 4096), vorbis, std::nullopt },
        { "a head that is cut inside its first page", head.substr(0, 40), vorbis, std::nullopt },
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.name);
        std::optional<double> const told = seconds_told(item.head, item.tail);
        ASSERT_EQ(told.has_value(), item.seconds.has_value());
        if (told) {
            EXPECT_NEAR(*told, *item.seconds, 1e-6);
        }
    }
}

}
