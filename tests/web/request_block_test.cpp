#include "web/request_block.h"

#include <gtest/gtest.h>

#include "platform/runtime/memory_file.h"

using namespace web;
using runtime::Array;

namespace {

// The bytes of a literal that may hold NUL bytes, without its terminator.
template <std::size_t size>
ByteSet bytes_of(char const (&literal)[size])
{
    return ByteSet(literal, literal + size - 1);
}

TEST(RequestBlock, WorkedExampleIs64Bytes)
{
    auto block = make_request_block("http://vornak.test/", 0, "", "", {}, "", 0, 0, 0);
    int file = runtime::create_memory_file();
    ASSERT_TRUE(write_request_block(file, block));

    // Each item a 32-bit little-endian count and its bytes: the URL, "GET",
    // four empty items, then "假" three times.
    ByteSet const example = bytes_of("\x13\0\0\0" "http://vornak.test/"
                                     "\x03\0\0\0" "GET"
                                     "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0"
                                     "\x02\0\0\0" "\xBC\xD9" "\x02\0\0\0" "\xBC\xD9" "\x02\0\0\0" "\xBC\xD9");
    ASSERT_EQ(example.size(), 64u);
    EXPECT_EQ(runtime::memory_file_contents(file), example);
    runtime::close_file_number(file);
}

TEST(RequestBlock, VerbAndFlagEncoding)
{
    struct Case {
        int method;
        int flag;
        Text verb;
        Text flag_text;
    } const cases[] = {
        { 1, 1, "POST", "\xD5\xE6" },
        { 0, 0, "GET", "\xBC\xD9" },
        { 2, 5, "GET", "\xD5\xE6" },  // only 1 is POST; any non-zero flag is true
        { -1, -1, "GET", "\xD5\xE6" },
    };
    for (auto const& c : cases) {
        auto block = make_request_block("u", c.method, "", "", {}, "", c.flag, c.flag, c.flag);
        EXPECT_EQ(block_item_text(block, k_item_verb), c.verb);
        for (auto item : { k_item_forbid_redirect, k_item_skip_cookie_store, k_item_no_auto_cookies })
            EXPECT_EQ(block_item_text(block, item), c.flag_text);
    }
}

TEST(RequestBlock, RoundTripKeepsNulBytesAndIgnoresLeftovers)
{
    ByteSet body { 'a', 0, 'b', 0 };
    auto block = make_request_block("http://vornak.test/a/long/url", 1, "10.0.0.1:8080", "X: y\r\n", body, "a=1",
        1, 0, 1);
    int file = runtime::create_memory_file();
    ASSERT_TRUE(write_request_block(file, block));

    WebRequestBlock read;
    ASSERT_TRUE(read_request_block(file, read));
    EXPECT_EQ(read, block);

    // The reply is shorter than the request: bytes of the first block stay
    // behind the ninth record and are never read.
    read.item(k_item_url) = ByteSet { 0xFF, 0, 0xD8 };
    ASSERT_TRUE(write_request_block(file, read));
    WebRequestBlock reply;
    ASSERT_TRUE(read_request_block(file, reply));
    EXPECT_EQ(reply.count(), k_request_block_items);
    EXPECT_EQ(reply.item(k_item_url), (ByteSet { 0xFF, 0, 0xD8 }));
    EXPECT_EQ(reply.item(k_item_body), body);
    runtime::close_file_number(file);
}

TEST(RequestBlock, IncompleteFileIsNotRead)
{
    int file = runtime::create_memory_file();
    ASSERT_TRUE(runtime::write_values(file, Array<ByteSet> { ByteSet { 'x' } }));
    WebRequestBlock block { ByteSet { 'k' } };
    EXPECT_FALSE(read_request_block(file, block));
    EXPECT_EQ(block.count(), 1);
    runtime::close_file_number(file);
    EXPECT_FALSE(read_request_block(file, block));
    EXPECT_FALSE(write_request_block(file, make_request_block("u", 0, "", "", {}, "", 0, 0, 0)));
}

}
