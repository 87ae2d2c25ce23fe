#include "platform/internet/http_read_file.h"

#include <gtest/gtest.h>

#include "tests/support/raw_http_server.h"

using internet::http_read_file;
using test_support::http_reply;
using test_support::RawHttpServer;
using test_support::RawReply;

namespace {

TEST(HttpReadFile, ReturnsTheBodyWhateverTheStatus)
{
    RawHttpServer server([](std::string const& request) {
        if (request.rfind("GET /start?x=1 ", 0) == 0)
            return RawReply { http_reply("302 Found", "Location: /page\r\n", "") };
        return RawReply { http_reply("404 Not Found", "", std::string("gone\0!", 6)) };
    });
    runtime::ByteSet body = http_read_file("127.0.0.1:" + std::to_string(server.port()) + "/start?x=1");
    EXPECT_EQ(std::string(body.begin(), body.end()), std::string("gone\0!", 6));
    EXPECT_EQ(server.requests().size(), 2u);

    std::string unreachable = RawHttpServer([](std::string const&) { return RawReply {}; }).url("/");
    EXPECT_TRUE(http_read_file(unreachable).empty());
    EXPECT_TRUE(http_read_file("ftp://127.0.0.1/").empty());
}

}
