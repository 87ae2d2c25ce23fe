/*
 * Takes URLs apart through one parser, split_url, which url_host, url_path and url_port each run
 * afresh; it also percent-encodes control bytes and cuts text out between two markers.
 */
#include "web/url_helpers.h"

#include "platform/runtime/text_commands.h"

namespace web {

using namespace runtime;

namespace {

struct UrlParts {
    Text host;       // as written
    Text port_text;  // the bytes after the host's colon; empty without one
    Text path;       // from the first "/" after the authority, or empty
    Text query_tail; // from a "?" that follows the authority directly, or empty
    int default_port = 80;
};

UrlParts split_url(Text const& url)
{
    UrlParts parts;
    Text rest = url;
    if (to_lower_ascii(text_left(url, 8)) == "https://") {
        rest = url.substr(8);
        parts.default_port = 443;
    } else if (to_lower_ascii(text_left(url, 7)) == "http://") {
        rest = url.substr(7);
    }

    size_t authority_end = rest.find_first_of("/?#");
    Text authority = rest.substr(0, authority_end);
    Text tail = authority_end == Text::npos ? Text() : rest.substr(authority_end);
    // Taking the last "@" drops user information that itself holds an "@".
    size_t at_sign = authority.rfind('@');
    if (at_sign != Text::npos)
        authority = authority.substr(at_sign + 1);

    size_t colon = authority.find(':');
    parts.host = authority.substr(0, colon);
    if (colon != Text::npos)
        parts.port_text = authority.substr(colon + 1);

    if (!tail.empty() && tail[0] == '/')
        parts.path = tail;
    else if (!tail.empty() && tail[0] == '?')
        parts.query_tail = tail;
    return parts;
}

}

Text url_host(Text const& url) { return to_lower_ascii(split_url(url).host); }

Text url_path(Text const& url)
{
    UrlParts parts = split_url(url);
    if (!parts.path.empty())
        return parts.path;
    return "/" + parts.query_tail;
}

int url_port(Text const& url)
{
    UrlParts parts = split_url(url);
    Text const& digits = parts.port_text;
    // The five-digit cap keeps stoi from overflowing; "99999" still passes here and falls to the
    // default in the range check below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != Text::npos)
        return parts.default_port;
    int port = std::stoi(digits);
    return (port >= 1 && port <= 65535) ? port : parts.default_port;
}

Text url_with_control_bytes_encoded(Text const& url)
{
    static char const k_hex_digits[] = "0123456789ABCDEF";
    Text encoded;
    encoded.reserve(url.size());
    for (unsigned char byte : url) {
        // A space becomes "%20", and CR LF becomes "%0D%0A".
        if (byte <= 0x20 || byte == 0x7F) {
            encoded += '%';
            encoded += k_hex_digits[byte >> 4];
            encoded += k_hex_digits[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

Text text_between(Text const& text, Text const& left_marker, Text const& right_marker, std::optional<int> start,
    std::optional<bool> case_sensitive)
{
    Text left = substitute_text(left_marker, "#引号", "\"", std::nullopt, std::nullopt, true);
    Text right = substitute_text(right_marker, "#引号", "\"", std::nullopt, std::nullopt, true);
    bool ignore_case = !case_sensitive.value_or(false);

    int p = find_text(text, left, start.value_or(0), ignore_case);
    if (p == -1)
        return Text();
    // Positions are 1-based: for "a<b>c" with "<" and ">", p becomes 3 and q is 4, giving "b".
    p += text_byte_length(left);
    int q = find_text(text, right, p, ignore_case);
    if (q == -1)
        return Text();
    return text_middle(text, p, q - p);
}

}
