/*
 * Writes and reads the skin byte layout. encode_skin builds the info text from the kind, the name
 * and the other items, then appends the magic, the info block, the image count and each PNG block,
 * with every count as four little-endian bytes. decode_skin checks the magic, then walks the same
 * layout with a SkinReader. The reader keeps one offset into the bytes and refuses any read past
 * their end. From the info lines the decoder keeps only the kind and name items, and it decodes
 * every image as PNG; any short read, undecodable image or trailing byte makes the whole decode
 * fail.
 */
#include "platform/ui_kit/skin.h"

#include <cstring>

#include "platform/runtime/text_commands.h"

namespace ui_kit {

namespace {

constexpr char k_magic[4] = { 'L', 'T', 'S', 'K' };

void append_count(runtime::ByteSet& bytes, std::size_t count)
{
    // The low byte goes first, and a count wider than 32 bits keeps only its low four bytes; for
    // example, 300 is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(count >> shift));
}

void append_block(runtime::ByteSet& bytes, runtime::ByteSet const& block)
{
    append_count(bytes, block.size());
    bytes.insert(bytes.end(), block.begin(), block.end());
}

// Reads the layout front to back; every read fails past the end.
class SkinReader {
public:
    SkinReader(runtime::ByteSet const& bytes, std::size_t offset)
        : m_bytes(bytes)
        , m_offset(offset)
    {
    }

    std::optional<std::uint32_t> count()
    {
        // Subtracting the offset from the size, rather than adding 4 to the offset, cannot
        // overflow, because every advance is checked first and so the offset never passes the
        // size.
        if (m_bytes.size() - m_offset < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t { m_bytes[m_offset + i] } << (8 * i);
        m_offset += 4;
        return value;
    }

    std::optional<runtime::ByteSet> block()
    {
        auto length = count();
        if (!length || m_bytes.size() - m_offset < *length)
            return std::nullopt;
        runtime::ByteSet block(m_bytes.begin() + m_offset, m_bytes.begin() + m_offset + *length);
        m_offset += *length;
        return block;
    }

    bool at_end() const { return m_offset == m_bytes.size(); }

private:
    runtime::ByteSet const& m_bytes;
    std::size_t m_offset;
};

}

runtime::ByteSet encode_skin(runtime::Text const& kind, runtime::Text const& name,
    std::vector<std::pair<runtime::Text, runtime::Text>> const& other_items,
    std::vector<runtime::ByteSet> const& png_images)
{
    runtime::Text info = "kind=" + kind + "\r\nname=" + name + "\r\n";
    for (auto const& [key, value] : other_items)
        info += key + "=" + value + "\r\n";

    runtime::ByteSet bytes(std::begin(k_magic), std::end(k_magic));
    append_block(bytes, runtime::to_byte_set(info));
    append_count(bytes, png_images.size());
    for (auto const& image : png_images)
        append_block(bytes, image);
    return bytes;
}

std::optional<Skin> decode_skin(runtime::ByteSet const& bytes)
{
    if (bytes.size() < 4 || std::memcmp(bytes.data(), k_magic, 4) != 0)
        return std::nullopt;
    SkinReader reader(bytes, sizeof k_magic);
    auto info = reader.block();
    auto image_count = reader.count();
    if (!info || !image_count)
        return std::nullopt;

    Skin skin;
    for (auto const& line : runtime::split_by_delimiter(runtime::value_to_text(*info), "\r\n")) {
        int equals = runtime::find_text(line, "=");
        if (equals < 1)
            continue;
        // The key is the text before the '=' and the value is the text after it, so the line
        // "name=blue" gives the key "name" and the value "blue"; items with any other key are read
        // and dropped.
        runtime::Text key = runtime::text_left(line, equals - 1);
        runtime::Text value = runtime::text_middle(line, equals + 1, static_cast<int>(line.size()));
        if (key == "kind")
            skin.kind = value;
        else if (key == "name")
            skin.name = value;
    }
    for (std::uint32_t i = 0; i < *image_count; ++i) {
        auto png = reader.block();
        if (!png)
            return std::nullopt;
        QImage image = QImage::fromData(png->data(), static_cast<int>(png->size()), "PNG");
        if (image.isNull())
            return std::nullopt;
        // Converting to premultiplied ARGB gives every decoded skin image the same pixel format
        // for painting.
        skin.images.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    if (!reader.at_end())
        return std::nullopt;
    return skin;
}

}
