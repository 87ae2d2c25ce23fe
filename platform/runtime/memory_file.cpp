/*
 * Keeps in-memory files in a process-wide table keyed by number, each file a byte vector and a
 * position behind its own mutex. Each operation looks up a shared_ptr copy of the file, so a
 * concurrent close only drops the table's entry while the operation finishes on its copy. Writes
 * go through room_at_position, which grows the vector without zeroing and returns the address to
 * write to. Values are stored as 4-byte little-endian counts, each followed by its bytes, and read
 * back the same way.
 */
#include "platform/runtime/memory_file.h"

#include <algorithm>
#include <stdexcept>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace runtime {

namespace {

// Growth leaves new bytes uninitialised: every byte a write adds is written
// at once, so zero-filling a large body first would only cost a pass.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    // Overrides any rebind inherited from std::allocator, which would name std::allocator<U> and
    // lose the construct below.
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    // Containers call this one-argument construct when they grow; default-initialising leaves a
    // byte unset instead of zeroing it.
    template <typename U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
};

struct MemoryFile {
    std::mutex mutex;
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> bytes;
    size_t position = 0;
};

class FileTable {
public:
    int create()
    {
        std::lock_guard lock(m_mutex);
        // Numbers only increase, so a closed number is never handed out again in a run.
        int number = m_next_number++;
        m_files.emplace(number, std::make_shared<MemoryFile>());
        return number;
    }

    std::shared_ptr<MemoryFile> find(int number)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_files.find(number);
        return it == m_files.end() ? nullptr : it->second;
    }

    void close(int number)
    {
        std::lock_guard lock(m_mutex);
        m_files.erase(number);
    }

private:
    std::mutex m_mutex;
    std::map<int, std::shared_ptr<MemoryFile>> m_files;
    int m_next_number = 1;
};

FileTable& file_table()
{
    static FileTable table;
    return table;
}

// Makes room for `size` bytes at the file's position, growing the file, and
// returns where they go; null when the file cannot grow, leaving it as it was.
std::uint8_t* room_at_position(MemoryFile& file, size_t size)
{
    // Only ever grows the file: a write inside existing bytes overwrites them. For a 10-byte file
    // at position 4, writing 3 bytes gives end 7, so there is no resize and bytes 4 to 6 are
    // replaced. resize leaves the vector unchanged when it throws.
    size_t end = file.position + size;
    try {
        if (end > file.bytes.size())
            file.bytes.resize(end);
    } catch (std::bad_alloc const&) {
        return nullptr;
    } catch (std::length_error const&) {
        return nullptr;
    }
    // The address is taken after the resize, because growing may move the data.
    return file.bytes.data() + file.position;
}

size_t encoded_size(Array<ByteSet> const& values)
{
    size_t size = 0;
    // Each element takes 4 count bytes plus its own bytes: {"ab", ""} needs 6 + 4 = 10.
    for (auto const& value : values)
        size += 4 + value.size();
    return size;
}

bool fits_a_count(Array<ByteSet> const& values)
{
    for (auto const& value : values) {
        // Checked before any growth, so a refused write changes nothing.
        if (value.size() > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    return true;
}

}

int create_memory_file() { return file_table().create(); }

bool write_values(int number, Array<ByteSet> const& values)
{
    auto file = file_table().find(number);
    if (!file || !fits_a_count(values))
        return false;
    std::lock_guard lock(file->mutex);
    // The records go straight into the file: a large body is copied once.
    std::uint8_t* out = room_at_position(*file, encoded_size(values));
    if (!out)
        return false;
    for (auto const& value : values) {
        auto count = static_cast<std::uint32_t>(value.size());
        // Shifts 0, 8, 16 and 24 write the low byte first: a count of 258 becomes 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            *out++ = static_cast<std::uint8_t>(count >> shift);
        if (!value.empty())
            std::memcpy(out, value.data(), value.size());
        out += value.size();
    }
    // Bytes past the new position, left by earlier writes, remain in the file.
    file->position = out - file->bytes.data();
    return true;
}

bool write_values(int number, ByteSet const& value) { return write_values(number, Array<ByteSet> { value }); }

bool read_values(int number, Array<ByteSet>& values)
{
    auto file = file_table().find(number);
    if (!file)
        return false;
    std::lock_guard lock(file->mutex);
    // Reads into a fresh array sized by values.count(), so a failure partway leaves values and the
    // file's position untouched.
    Array<ByteSet> read(values.count());
    size_t position = file->position;
    auto const& bytes = file->bytes;
    for (auto& value : read) {
        if (position + 4 > bytes.size())
            return false;
        std::uint32_t count = 0;
        for (int i = 0; i < 4; ++i)
            count |= static_cast<std::uint32_t>(bytes[position + i]) << (8 * i);
        position += 4;
        // Compares against the bytes left rather than adding position + count, so a huge count
        // cannot overflow the sum.
        if (count > bytes.size() - position)
            return false;
        value.assign(bytes.begin() + position, bytes.begin() + position + count);
        position += count;
    }
    file->position = position;
    values = std::move(read);
    return true;
}

bool write_text_values(int number, Text const& text)
{
    auto file = file_table().find(number);
    if (!file)
        return false;
    std::lock_guard lock(file->mutex);
    std::uint8_t* out = room_at_position(*file, text.size());
    if (!out)
        return false;
    if (!text.empty())
        std::memcpy(out, text.data(), text.size());
    // No count is written, unlike write_values, so such text can be read back only by
    // read_text_line.
    file->position += text.size();
    return true;
}

Text read_text_line(int number)
{
    auto file = file_table().find(number);
    if (!file)
        return Text();
    std::lock_guard lock(file->mutex);
    auto const& bytes = file->bytes;
    // The min guards a position that stands past the end.
    size_t start = std::min(file->position, bytes.size());
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != 0 && bytes[end] != 0x1A)
        ++end;
    Text line(bytes.begin() + start, bytes.begin() + end);
    // Only an LF is consumed. With no LF, or at a NUL or 0x1A byte, the position jumps to the end.
    // For "ab\r\ncd" the first call gives "ab" and position 4, the next "cd" and position 6.
    if (end < bytes.size() && bytes[end] == '\n')
        file->position = end + 1;
    else
        file->position = bytes.size();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

ByteSet memory_file_contents(int number)
{
    auto file = file_table().find(number);
    if (!file)
        return {};
    std::lock_guard lock(file->mutex);
    // The result is a copy, unaffected by later writes.
    return ByteSet(file->bytes.begin(), file->bytes.end());
}

bool rewind_file(int number)
{
    auto file = file_table().find(number);
    if (!file)
        return false;
    std::lock_guard lock(file->mutex);
    file->position = 0;
    return true;
}

bool at_end_of_file(int number)
{
    auto file = file_table().find(number);
    // A missing file counts as ended, so a read loop on it stops.
    if (!file)
        return true;
    std::lock_guard lock(file->mutex);
    return file->position >= file->bytes.size();
}

void close_file_number(int number) { file_table().close(number); }

}
