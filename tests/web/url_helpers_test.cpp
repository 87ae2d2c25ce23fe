/*
 * Checks how URLs are split into host, path and port, and how text between two markers is
 * extracted, each against a table of cases. The URL cases show that the scheme is optional and
 * matched in any case, that the host is lowercased and loses any user info, and that a missing
 * path becomes "/", with a bare query put after it. An empty URL gives an empty host, "/" and port
 * 80.
 */
#include "web/url_helpers.h"

#include <gtest/gtest.h>

using namespace web;

namespace {

TEST(UrlHelpers, SplitsUrls)
{
    struct Case {
        Text url;
        Text host;
        Text path;
        // An explicit port from 1 to 65535 is kept. A port of 0 or 65536, or one that is not a
        // number, falls back to the scheme's default: 80, or 443 for https.
        int port;
    } const cases[] = {
        { "http://vornak.test/a/b?c=1", "vornak.test", "/a/b?c=1", 80 },
        { "http://Vornak.TEST/A/B", "vornak.test", "/A/B", 80 },
        { "http://vornak.test", "vornak.test", "/", 80 },
        { "http://vornak.test:81/a", "vornak.test", "/a", 81 },
        { "http://abcde:81/a", "abcde", "/a", 81 },
        { "https://vornak.test/a", "vornak.test", "/a", 443 },
        { "https://vornak.test:444/a", "vornak.test", "/a", 444 },
        { "vornak.test:81/a", "vornak.test", "/a", 81 },
        { "vornak.test/a", "vornak.test", "/a", 80 },
        { "http://vornak.test/go?to=http://brelt.test/x", "vornak.test", "/go?to=http://brelt.test/x", 80 },
        { "http://vornak.test?x=1", "vornak.test", "/?x=1", 80 },
        { "http://vornak.test?to=http://brelt.test/x", "vornak.test", "/?to=http://brelt.test/x", 80 },
        { "HTTP://vornak.test/a", "vornak.test", "/a", 80 },
        { "HTTPS://vornak.test/a", "vornak.test", "/a", 443 },
        { "http://t/x", "t", "/x", 80 },
        { "http://user:pw@vornak.test/a", "vornak.test", "/a", 80 },
        { "http://user:pw@vornak.test:8080/a", "vornak.test", "/a", 8080 },
        { "http://vornak.test:81", "vornak.test", "/", 81 },
        { "http://vornak.test:81?x=1", "vornak.test", "/?x=1", 81 },
        { "http://vornak.test:0/", "vornak.test", "/", 80 },
        { "http://vornak.test:65536/", "vornak.test", "/", 80 },
        { "https://vornak.test:x/", "vornak.test", "/", 443 },
        { "http://vornak.test#top", "vornak.test", "/", 80 },
        { "", "", "/", 80 },
    };
    for (auto const& c : cases) {
        // Each part is checked on its own and tagged with its URL, so a failure names the case
        // that caused it.
        EXPECT_EQ(url_host(c.url), c.host) << c.url;
        EXPECT_EQ(url_path(c.url), c.path) << c.url;
        EXPECT_EQ(url_port(c.url), c.port) << c.url;
    }
}

TEST(TextBetween, Cases)
{
    struct Case {
        Text text;
        Text left;
        Text right;
        std::optional<int> start;
        // When unset, matching ignores case, so "User-Agent:" finds "user-agent:". Setting it to
        // true makes that same case give empty text.
        std::optional<bool> case_sensitive;
        // The result is empty when a marker is missing, when a marker is empty on the right, or
        // when the right marker appears only before the left one.
        Text expected;
    } const cases[] = {
        { "say \"word\" now", "#引号", "#引号", {}, {}, "word" },
        { "user-agent: Zed/1.0\r\n", "User-Agent:", "\r\n", {}, {}, " Zed/1.0" },
        { "user-agent: Zed/1.0\r\n", "User-Agent:", "\r\n", {}, true, "" },
        { "User-Agent: Zed/1.0", "User-Agent:", "\r\n", {}, {}, "" },   // no right marker after it
        { "\r\nUser-Agent: Zed", "User-Agent:", "\r\n", {}, {}, "" },   // only before it
        { "[a][b]", "[", "]", {}, {}, "a" },
        { "[a][b]", "[", "]", 3, {}, "b" },
        { "[]", "[", "]", {}, {}, "" },
        { "abc]def", "", "]", 4, {}, "abc" },   // empty left marker: byte 1, whatever the start
        { "[abc]", "[", "", {}, {}, "" },       // empty right marker
    };
    for (auto const& c : cases)
        EXPECT_EQ(text_between(c.text, c.left, c.right, c.start, c.case_sensitive), c.expected) << c.text;
}

}
