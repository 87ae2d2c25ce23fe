#include "platform/wininet/curl_library.h"

namespace wininet {

void initialise_curl()
{
    // curl_global_init is not safe to run twice at once; a static runs once.
    static CURLcode const result = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)result;
}

}
