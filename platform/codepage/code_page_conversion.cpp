#include "platform/codepage/code_page_conversion.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/codepage/gbk_text.h"

namespace codepage {

namespace {

// Copies `result` into the caller's buffer under the services' contract.
template <typename Unit>
int hand_over(std::basic_string<Unit> const& result, Unit* buffer, int room)
{
    int size = static_cast<int>(result.size());
    if (room == 0)
        return size;
    if (!buffer || room < size)
        return 0;
    std::copy(result.begin(), result.end(), buffer);
    return size;
}

// `text` with each base character and the nonspacing marks after it
// composed; nothing when no mark composes, as in most texts, so that no copy
// of a long text is made for nothing.
std::optional<std::u16string> compose_marks(std::u16string_view text)
{
    UErrorCode error = U_ZERO_ERROR;
    UNormalizer2 const* nfc = unorm2_getNFCInstance(&error);
    if (U_FAILURE(error))
        return std::nullopt;

    std::optional<std::u16string> composed;
    std::size_t length = text.size();
    std::size_t i = 0;
    while (i < length) {
        std::size_t const start = i;
        UChar32 base;
        U16_NEXT(text.data(), i, length, base);
        // Each mark that composes with what has been built so far is folded
        // in; the first one that does not ends the run.
        bool folded = false;
        while (i < length) {
            std::size_t next = i;
            UChar32 mark;
            U16_NEXT(text.data(), next, length, mark);
            if (u_charType(mark) != U_NON_SPACING_MARK)
                break;
            UChar32 precomposed = unorm2_composePair(nfc, base, mark);
            if (precomposed < 0)
                break;
            base = precomposed;
            i = next;
            folded = true;
        }
        if (folded && !composed) {
            composed.emplace();
            composed->reserve(length);
            composed->append(text.substr(0, start));
        }
        if (!composed)
            continue;
        if (!folded) {
            composed->append(text.substr(start, i - start));
        } else if (U_IS_BMP(base)) {
            composed->push_back(static_cast<char16_t>(base));
        } else {
            composed->push_back(static_cast<char16_t>(U16_LEAD(base)));
            composed->push_back(static_cast<char16_t>(U16_TRAIL(base)));
        }
    }
    return composed;
}

}

int MultiByteToWideChar(unsigned code_page, std::uint32_t flags, char const* multi_byte, int byte_count,
    char16_t* wide, int wide_room)
{
    if (code_page != CP_UTF8 || flags != 0 || byte_count < 0 || wide_room < 0 || (byte_count > 0 && !multi_byte))
        return 0;
    if (byte_count == 0)
        return 0;

    int32_t unit_count = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &unit_count, multi_byte, byte_count, 0xFFFD, nullptr, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error))
        return 0;
    if (wide_room == 0)
        return unit_count;
    if (!wide || wide_room < unit_count)
        return 0;
    // Straight into the caller's buffer: a long text is not converted into a
    // copy of its own first. Its room is given as exactly the result's, so
    // that no terminator is written behind it.
    error = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide), unit_count, nullptr, multi_byte, byte_count, 0xFFFD, nullptr,
        &error);
    if (U_FAILURE(error))
        return 0;
    return unit_count;
}

int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, char16_t const* wide, int unit_count,
    char* multi_byte, int byte_room, char const* default_char, bool* used_default_char)
{
    if (code_page != CP_GBK || (flags & ~WC_COMPOSITECHECK) != 0 || unit_count < 0 || byte_room < 0
        || (unit_count > 0 && !wide) || default_char || used_default_char)
        return 0;
    if (unit_count == 0)
        return 0;

    std::u16string_view const units(wide, unit_count);
    std::optional<std::u16string> const composed
        = (flags & WC_COMPOSITECHECK) ? compose_marks(units) : std::optional<std::u16string>();
    runtime::Text bytes = utf16_to_gbk(composed ? std::u16string_view(*composed) : units);
    return hand_over(bytes, multi_byte, byte_room);
}

}
