#include "platform/wininet/curl_library.h"

namespace wininet {

void initialise_curl()
{
    // curl_global_init is not safe to run twice at once; a static runs once.
    static CURLcode const result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return std::nullopt;
    CurlString owner(text);
    return std::string(text);
}

}
