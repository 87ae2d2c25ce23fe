#include "platform/bass/ogg_length.h"

#include <array>

namespace bass {

namespace {

// An Ogg page: a header of 27 bytes, a table of segment sizes, the segments.
constexpr std::size_t k_page_header = 27;
constexpr std::uint8_t k_begins_stream = 0x02;
constexpr std::uint64_t k_no_granule = ~std::uint64_t { 0 };
constexpr std::int64_t k_opus_granule_rate = 48000;

std::uint64_t little_endian(std::string_view bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

constexpr std::array<std::uint32_t, 256> crc_table()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[byte] = crc;
    }
    return table;
}

// The page's checksum, computed with its own checksum field read as zero.
std::uint32_t page_crc(std::string_view page)
{
    static constexpr auto table = crc_table();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        unsigned char byte = i >= 22 && i < 26 ? 0 : static_cast<unsigned char>(page[i]);
        crc = (crc << 8) ^ table[(crc >> 24) ^ byte];
    }
    return crc;
}

struct Page {
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::string_view body;
    std::size_t size = 0; // header, segment table and body
};

// The whole page that begins at `at`, its checksum right; nothing for bytes
// that only look like the start of one, or a page cut off by the end.
std::optional<Page> page_at(std::string_view bytes, std::size_t at)
{
    if (bytes.size() - at < k_page_header || bytes.compare(at, 4, "OggS") != 0 || bytes[at + 4] != 0)
        return std::nullopt;
    std::size_t const segments = static_cast<unsigned char>(bytes[at + 26]);
    if (bytes.size() - at < k_page_header + segments)
        return std::nullopt;
    std::size_t body_size = 0;
    for (std::size_t i = 0; i < segments; ++i)
        body_size += static_cast<unsigned char>(bytes[at + k_page_header + i]);
    std::size_t const size = k_page_header + segments + body_size;
    if (bytes.size() - at < size)
        return std::nullopt;
    std::string_view const whole = bytes.substr(at, size);
    if (page_crc(whole) != little_endian(whole, 22, 4))
        return std::nullopt;
    Page page;
    page.flags = static_cast<std::uint8_t>(whole[5]);
    page.granule = little_endian(whole, 6, 8);
    page.serial = static_cast<std::uint32_t>(little_endian(whole, 14, 4));
    page.body = whole.substr(k_page_header + segments);
    page.size = size;
    return page;
}

// The stream that a page beginning one announces, when it is Vorbis or Opus:
// its first packet is the codec's identification header.
std::optional<OggAudioStream> audio_stream_of(Page const& page)
{
    std::string_view const packet = page.body;
    if (packet.size() >= 16 && packet.starts_with(std::string_view("\x01vorbis", 7))) {
        auto rate = static_cast<std::int64_t>(little_endian(packet, 12, 4));
        if (rate > 0)
            return OggAudioStream { page.serial, rate, 0 };
    } else if (packet.size() >= 19 && packet.starts_with("OpusHead")) {
        auto const pre_skip = static_cast<std::int64_t>(little_endian(packet, 10, 2));
        return OggAudioStream { page.serial, k_opus_granule_rate, pre_skip };
    }
    return std::nullopt;
}

}

std::optional<OggAudioStream> find_ogg_audio_stream(std::string_view head)
{
    // The pages that begin the file's streams all come first.
    for (std::size_t at = 0;;) {
        std::optional<Page> page = page_at(head, at);
        if (!page || !(page->flags & k_begins_stream))
            return std::nullopt;
        if (std::optional<OggAudioStream> stream = audio_stream_of(*page))
            return stream;
        at += page->size;
    }
}

std::optional<std::int64_t> ogg_stream_length(OggAudioStream const& stream, std::string_view tail)
{
    // The tail begins anywhere in a page: every "OggS" is tried, and a page
    // whose checksum holds is skipped whole.
    std::optional<std::uint64_t> last_granule;
    for (std::size_t at = tail.find("OggS"); at != std::string_view::npos; at = tail.find("OggS", at)) {
        std::optional<Page> page = page_at(tail, at);
        if (!page) {
            ++at;
            continue;
        }
        if (page->serial == stream.serial && page->granule != k_no_granule)
            last_granule = page->granule;
        at += page->size;
    }
    if (!last_granule || *last_granule > static_cast<std::uint64_t>(INT64_MAX)
        || static_cast<std::int64_t>(*last_granule) < stream.pre_skip)
        return std::nullopt;
    auto const granules = static_cast<std::int64_t>(*last_granule) - stream.pre_skip;
    return static_cast<std::int64_t>(static_cast<__int128>(granules) * 1'000'000'000 / stream.granule_rate);
}

}
