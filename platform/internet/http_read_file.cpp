#include "platform/internet/http_read_file.h"

#include <optional>
#include <string>

#include "platform/wininet/curl_library.h"
#include "platform/wininet/wininet.h"

namespace internet {

using namespace wininet;

namespace {

constexpr char const* k_agent = "Mozilla/4.0 (compatible)";

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return std::nullopt;
    CurlString owner(text);
    return std::string(text);
}

}

runtime::ByteSet http_read_file(runtime::Text const& url_text)
{
    initialise_curl();
    std::string const full_url = url_text.find("://") == std::string::npos ? "http://" + url_text : url_text;
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, full_url.c_str(), 0) != CURLUE_OK)
        return {};
    std::optional<std::string> scheme = url_part(url.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = url_part(url.get(), CURLUPART_HOST);
    std::optional<std::string> port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    std::string path = url_part(url.get(), CURLUPART_PATH).value_or("/");
    if (std::optional<std::string> query = url_part(url.get(), CURLUPART_QUERY))
        path += "?" + *query;
    if (!scheme || !host || !port || (*scheme != "http" && *scheme != "https"))
        return {};
    bool secure = *scheme == "https";
    if (host->size() > 2 && host->front() == '[')
        *host = host->substr(1, host->size() - 2);

    runtime::ByteSet body;
    HINTERNET session = InternetOpenA(k_agent, INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
    HINTERNET connection = InternetConnectA(session, host->c_str(), static_cast<std::uint16_t>(std::stoi(*port)), "",
        "", INTERNET_SERVICE_HTTP, 0, 0);
    std::uint32_t flags = INTERNET_FLAG_RELOAD
        | (secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
    HINTERNET request = HttpOpenRequestA(connection, "GET", path.c_str(), "HTTP/1.1", "", nullptr, flags, 0);
    if (request && HttpSendRequestA(request, "", 0, nullptr, 0)) {
        char buffer[16384];
        std::uint32_t count = 0;
        while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0)
            body.insert(body.end(), buffer, buffer + count);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    return body;
}

}
