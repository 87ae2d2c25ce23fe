/*
 * Exercises in-memory file numbers from create_memory_file. Values are written with write_values
 * and read back with read_values, while raw text from write_text_values is read line by line. The
 * tests also cover rewinding, end of file, calls on closed numbers, and many threads at once.
 * Every test opens its own file and closes it at the end.
 */
#include "platform/runtime/memory_file.h"

#include <gtest/gtest.h>

#include <thread>

using namespace runtime;

namespace {

TEST(MemoryFile, ValuesRoundTripWithNulBytes)
{
    int file = create_memory_file();
    // A value with a NUL inside it, an empty value and a 5000-byte value show that lengths never
    // come from a terminator.
    Array<ByteSet> written { ByteSet { 'a', 0, 'b' }, ByteSet {}, ByteSet(5000, 0xFF) };
    ASSERT_TRUE(write_values(file, written));
    ASSERT_TRUE(rewind_file(file));
    // read_values fills as many values as the array holds: here, three.
    Array<ByteSet> read(3);
    ASSERT_TRUE(read_values(file, read));
    EXPECT_EQ(read, written);
    EXPECT_TRUE(at_end_of_file(file));
    close_file_number(file);
}

TEST(MemoryFile, ReadingPastTheEndFailsAndRestoresThePosition)
{
    int file = create_memory_file();
    ASSERT_TRUE(write_values(file, Array<ByteSet> { ByteSet { 1, 2 } }));
    ASSERT_TRUE(rewind_file(file));
    // Only one value was written, so asking for two fails.
    Array<ByteSet> two(2);
    EXPECT_FALSE(read_values(file, two));
    EXPECT_EQ(two, Array<ByteSet>(2)); // untouched
    Array<ByteSet> one(1);
    EXPECT_TRUE(read_values(file, one)); // the failed read moved nothing
    // Items are counted from 1: item(1) is the only value in a one-element array.
    EXPECT_EQ(one.item(1), (ByteSet { 1, 2 }));
    close_file_number(file);
}

TEST(MemoryFile, ACountThatRunsPastTheEndFails)
{
    int file = create_memory_file();
    // Raw bytes with no header of their own, which read_values then takes as a count followed by a
    // body. The count they hold runs past the three bytes after it.
    ASSERT_TRUE(write_text_values(file, std::string("\x10\x00\x00\x00"
                                                    "abc",
                                            7)));
    ASSERT_TRUE(rewind_file(file));
    Array<ByteSet> one(1);
    EXPECT_FALSE(read_values(file, one));
    close_file_number(file);
}

TEST(MemoryFile, ShorterRewriteLeavesOldBytesBehind)
{
    int file = create_memory_file();
    ASSERT_TRUE(write_values(file, Array<ByteSet> { ByteSet(10, 'x'), ByteSet { 'y' } }));
    ASSERT_TRUE(rewind_file(file));
    // The rewrite replaces only the leading bytes. The file keeps its old length, so the position
    // is not at the end afterwards.
    ASSERT_TRUE(write_values(file, Array<ByteSet> { ByteSet { 'z' } }));
    EXPECT_FALSE(at_end_of_file(file));
    ASSERT_TRUE(rewind_file(file));
    Array<ByteSet> one(1);
    ASSERT_TRUE(read_values(file, one));
    EXPECT_EQ(one.item(1), ByteSet { 'z' });
    close_file_number(file);
}

TEST(MemoryFile, TextLines)
{
    int file = create_memory_file();
    // Lines end at CRLF or at a lone LF, neither is in the returned text, and a final line without
    // an ending still reads.
    ASSERT_TRUE(write_text_values(file, "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\nlast"));
    ASSERT_TRUE(rewind_file(file));
    EXPECT_EQ(read_text_line(file), "HTTP/1.1 200 OK");
    EXPECT_EQ(read_text_line(file), "Set-Cookie: a=1");
    EXPECT_EQ(read_text_line(file), "");
    // "last" still follows the empty line, so the file is not at its end.
    EXPECT_FALSE(at_end_of_file(file));
    EXPECT_EQ(read_text_line(file), "last");
    EXPECT_TRUE(at_end_of_file(file));
    // Reading at the end gives an empty string, the same as an empty line.
    EXPECT_EQ(read_text_line(file), "");
    close_file_number(file);

    file = create_memory_file();
    // The 0x1A byte ends the text. The line stops before it and the file then counts as at its
    // end, so "cd" and "ef" are never read.
    ASSERT_TRUE(write_text_values(file, std::string("ab\x1A" "cd\nef", 8)));
    ASSERT_TRUE(rewind_file(file));
    EXPECT_EQ(read_text_line(file), "ab");
    EXPECT_TRUE(at_end_of_file(file));
    close_file_number(file);
}

TEST(MemoryFile, NumbersThatAreNotOpenFailCleanly)
{
    int file = create_memory_file();
    close_file_number(file);
    close_file_number(file); // ignored
    Array<ByteSet> one(1);
    EXPECT_FALSE(write_values(file, one));
    EXPECT_FALSE(read_values(file, one));
    EXPECT_FALSE(write_text_values(file, "x"));
    EXPECT_FALSE(rewind_file(file));
    // A closed number counts as being at its end and reads an empty line, while every other call
    // on it fails.
    EXPECT_TRUE(at_end_of_file(file));
    EXPECT_EQ(read_text_line(file), "");
    // The number 0 is refused like a closed number.
    EXPECT_FALSE(rewind_file(0));
    EXPECT_NE(create_memory_file(), file); // never reused
}

TEST(MemoryFile, ManyThreadsOnTheirOwnFiles)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                int file = create_memory_file();
                // Each thread writes values made of its own byte t, with lengths growing from 100
                // to 399. Any mixing between files then shows as a mismatch.
                ByteSet value(100 + i, static_cast<std::uint8_t>(t));
                Array<ByteSet> read(1);
                // Any failed step or differing value counts once, and the file is closed either
                // way.
                if (!write_values(file, Array<ByteSet> { value }) || !rewind_file(file) || !read_values(file, read)
                    || read.item(1) != value)
                    ++failures;
                close_file_number(file);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

}
