#include "platform/codepage/gbk_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>

namespace codepage {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitution writes nothing for a default-ignorable character
// that the code page cannot hold (U+FEFF, U+200B, the variation selectors,
// ...), so such a character would vanish from the text. The code page's rule
// is one "?" for every character it cannot hold, close fallbacks aside (ICU
// tries those before it calls this).
void substitute_question_mark(void const*, UConverterFromUnicodeArgs* arguments, UChar const*, int32_t,
    UChar32, UConverterCallbackReason reason, UErrorCode* error)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    *error = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(arguments, "?", 1, 0, error);
}

// One converter per thread: ICU converters keep state and are not shared.
UConverter* gbk_converter()
{
    thread_local Converter converter = [] {
        UErrorCode error = U_ZERO_ERROR;
        Converter opened(ucnv_open("windows-936-2000", &error));
        if (opened) {
            ucnv_setFallback(opened.get(), true);
            error = U_ZERO_ERROR;
            ucnv_setFromUCallBack(opened.get(), substitute_question_mark, nullptr, nullptr, nullptr, &error);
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

std::vector<std::int32_t> gbk_byte_offsets_of_units(runtime::Text const& text)
{
    std::vector<std::int32_t> offsets;
    UConverter* converter = gbk_converter();
    if (converter && !text.empty()) {
        // A GBK text never has more UTF-16 units than bytes.
        std::u16string units(text.size(), u'\0');
        offsets.resize(text.size());
        UChar* target = reinterpret_cast<UChar*>(units.data());
        char const* source = text.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter);
        ucnv_toUnicode(converter, &target, target + units.size(), &source, text.data() + text.size(),
            offsets.data(), /*flush=*/true, &error);
        offsets.resize(U_SUCCESS(error) ? target - reinterpret_cast<UChar*>(units.data()) : 0);
    }
    offsets.push_back(static_cast<std::int32_t>(text.size()));
    return offsets;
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
