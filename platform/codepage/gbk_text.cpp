#include "platform/codepage/gbk_text.h"

#include <unicode/ucnv.h>

#include <memory>

namespace codepage {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread: ICU converters keep state and are not shared.
UConverter* gbk_converter()
{
    thread_local Converter converter = [] {
        UErrorCode error = U_ZERO_ERROR;
        Converter opened(ucnv_open("windows-936-2000", &error));
        if (opened) {
            ucnv_setFallback(opened.get(), true);
            error = U_ZERO_ERROR;
            ucnv_setSubstChars(opened.get(), "?", 1, &error);
        }
        return opened;
    }();
    return converter.get();
}

}

std::u16string gbk_to_utf16(runtime::Text const& text)
{
    UConverter* converter = gbk_converter();
    if (!converter || text.empty())
        return {};
    std::u16string result(text.size(), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(result.data()),
        static_cast<int32_t>(result.size()), text.data(), static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error))
        return {};
    result.resize(length);
    return result;
}

runtime::Text utf16_to_gbk(std::u16string const& text)
{
    UConverter* converter = gbk_converter();
    if (!converter || text.empty())
        return {};
    // At most two bytes for every UTF-16 unit, plus room for a terminator.
    runtime::Text result(text.size() * 2 + 1, '\0');
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    int32_t length = ucnv_fromUChars(converter, result.data(), static_cast<int32_t>(result.size()),
        reinterpret_cast<UChar const*>(text.data()), static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error))
        return {};
    result.resize(length);
    return result;
}

}
