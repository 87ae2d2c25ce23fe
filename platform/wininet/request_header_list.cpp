/*
 * Turns a request's header text into libcurl header entries, one line at a time, and records the
 * name of each line it keeps. It then adds an empty entry for each line that libcurl would
 * otherwise add by itself and that the text did not name, so libcurl leaves that line out.
 */
#include "platform/wininet/request_header_list.h"

#include <strings.h>

#include <string>
#include <vector>

namespace wininet {

namespace {

bool append(CurlList& list, std::string const& entry)
{
    // The returned pointer is the head of the grown list, which is new when the list was empty;
    // the old head is released rather than freed because the grown list still holds it. On failure
    // the list stays as it was.
    curl_slist* grown = curl_slist_append(list.get(), entry.c_str());
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

}

CurlList request_header_list(std::string_view header_text, bool sends_body)
{
    CurlList list;
    std::vector<std::string> names;
    size_t start = 0;
    // <= so that text without a final line break still yields its last line; "A: 1\r\nB: 2" gives
    // "A: 1", an empty line between CR and LF that the colon check drops, then "B: 2".
    while (start <= header_text.size()) {
        size_t end = header_text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = header_text.size();
        std::string line(header_text.substr(start, end - start));
        start = end + 1;

        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        names.push_back(line.substr(0, colon));
        bool blank_value = line.find_first_not_of(" \t", colon + 1) == std::string::npos;
        // libcurl reads "Name:" as "leave my Name line out" and sends "Name;" as "Name:".
        append(list, blank_value ? line.substr(0, colon) + ";" : line);
    }

    std::vector<char const*> own_lines { "Accept", "Expect", "Proxy-Connection" };
    if (sends_body)
        own_lines.push_back("Content-Type");
    for (char const* own : own_lines) {
        bool named = false;
        for (auto const& name : names)
            named = named || strcasecmp(name.c_str(), own) == 0;
        if (!named)
            append(list, std::string(own) + ":");
    }
    return list;
}

}
