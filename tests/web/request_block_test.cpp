#include "web/request_block.h"

#include <gtest/gtest.h>

#include "platform/runtime/memory_file.h"

using namespace web;
using runtime::Array;

namespace {

ByteSet file_bytes(int file)
{
    // The whole file, read back through the runtime's own reader.
    runtime::rewind_file(file);
    ByteSet bytes;
    while (!runtime::at_end_of_file(file)) {
        Array<ByteSet> one(1);
        if (!runtime::read_values(file, one))
            break;
        ByteSet count(4);
        auto size = static_cast<std::uint32_t>(one.item(1).size());
        for (int i = 0; i < 4; ++i)
            count[i] = static_cast<std::uint8_t>(size >> (8 * i));
        bytes.insert(bytes.end(), count.begin(), count.end());
        bytes.insert(bytes.end(), one.item(1).begin(), one.item(1).end());
    }
    return bytes;
}

TEST(RequestBlock, WorkedExampleIs64Bytes)
{
    auto block = make_request_block("http://vornak.test/", 0, "", "", {}, "", 0, 0, 0);
    int file = runtime::create_memory_file();
    ASSERT_TRUE(write_request_block(file, block));

    ByteSet expected { 0x13, 0, 0, 0 };
    for (char c : std::string("http://vornak.test/"))
        expected.push_back(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : { 3, 0, 0, 0, int('G'), int('E'), int('T') })
        expected.push_back(b);
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), { 0, 0, 0, 0 });
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), { 2, 0, 0, 0, 0xBC, 0xD9 });
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(file_bytes(file), expected);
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
