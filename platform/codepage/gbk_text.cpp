#include "platform/codepage/gbk_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <memory>
#include <type_traits>

#include "platform/handles/owned.h"

namespace codepage {

namespace {

using Converter = handles::Owned<UConverter, ucnv_close>;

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

// ICU's answers for the characters that stand alone, read from the
// converter once, so that the common characters convert by a look-up. The
// code page keeps no state between characters, so a text cut at a character
// boundary converts the same in pieces; what the tables do not settle (bytes
// that are no character, surrogates) goes to the converter itself.
constexpr unsigned k_first_lead = 0x81;
constexpr unsigned k_first_trail = 0x40;
constexpr unsigned k_trails = 0xFE - k_first_trail + 1;

struct Tables {
    // The unit of each lead and trail byte pair; 0 where the pair is no
    // character of its own.
    std::array<char16_t, (0xFE - k_first_lead + 1) * k_trails> unit_of_pair {};
    // The GBK form of each unit: one byte (up to 0xFF) or two (lead << 8 |
    // trail); 0 where the converter must decide.
    std::array<std::uint16_t, 0x10000> bytes_of_unit {};
};

void read_pairs(UConverter* converter, Tables& tables)
{
    std::string pairs;
    for (unsigned lead = k_first_lead; lead <= 0xFE; ++lead) {
        for (unsigned trail = k_first_trail; trail <= 0xFE; ++trail) {
            pairs += char(lead);
            pairs += char(trail);
        }
    }
    std::u16string units(pairs.size(), u'\0');
    std::vector<int32_t> offsets(pairs.size(), -1);
    UChar* target = reinterpret_cast<UChar*>(units.data());
    char const* source = pairs.data();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_toUnicode(converter, &target, target + units.size(), &source, pairs.data() + pairs.size(), offsets.data(),
        /*flush=*/true, &error);
    if (U_FAILURE(error))
        return;
    int32_t count = static_cast<int32_t>(target - reinterpret_cast<UChar*>(units.data()));
    for (int32_t k = 0; k < count; ++k) {
        int32_t offset = offsets[k];
        bool alone = offset >= 0 && offset % 2 == 0 && (k == 0 || offsets[k - 1] != offset)
            && (k + 1 == count ? offset + 2 == int32_t(pairs.size()) : offsets[k + 1] == offset + 2);
        if (alone && units[k] != u'\uFFFD' && !U16_IS_SURROGATE(units[k]))
            tables.unit_of_pair[offset / 2] = units[k];
    }
}

void read_units(UConverter* converter, Tables& tables)
{
    std::u16string units;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        if (!U16_IS_SURROGATE(unit))
            units += char16_t(unit);
    }
    std::string bytes(units.size() * 4, '\0');
    std::vector<int32_t> offsets(bytes.size(), -1);
    char* target = bytes.data();
    UChar const* source = reinterpret_cast<UChar const*>(units.data());
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source, source + units.size(),
        offsets.data(), /*flush=*/true, &error);
    if (U_FAILURE(error))
        return;
    std::vector<std::uint8_t> byte_count(units.size(), 0);
    std::vector<std::uint16_t> value(units.size(), 0);
    for (std::size_t j = 0; j < std::size_t(target - bytes.data()); ++j) {
        int32_t offset = offsets[j];
        if (offset < 0 || offset >= int32_t(units.size()))
            continue;
        value[offset] = std::uint16_t(value[offset] << 8 | std::uint8_t(bytes[j]));
        ++byte_count[offset];
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        if ((byte_count[i] == 1 || byte_count[i] == 2) && value[i] != 0)
            tables.bytes_of_unit[units[i]] = value[i];
    }
}

Tables const& tables()
{
    static std::unique_ptr<Tables> const built = [] {
        auto tables = std::make_unique<Tables>();
        if (UConverter* converter = gbk_converter()) {
            read_pairs(converter, *tables);
            read_units(converter, *tables);
        }
        return tables;
    }();
    return *built;
}

// The converter's units for `text` into `target`, which has room for
// text.size() units; their number, or -1.
int32_t convert_to_utf16(std::string_view text, char16_t* target)
{
    UConverter* converter = gbk_converter();
    if (!converter)
        return -1;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(target), static_cast<int32_t>(text.size()),
        text.data(), static_cast<int32_t>(text.size()), &error);
    return U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING ? length : -1;
}

// The converter's bytes for `text` into `target`, which has room for twice
// as many bytes as units; their number, or -1.
int32_t convert_to_gbk(std::u16string_view text, char* target)
{
    UConverter* converter = gbk_converter();
    if (!converter)
        return -1;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    int32_t length = ucnv_fromUChars(converter, target, static_cast<int32_t>(text.size() * 2),
        reinterpret_cast<UChar const*>(text.data()), static_cast<int32_t>(text.size()), &error);
    return U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING ? length : -1;
}

// Copies the run of ASCII characters at the start of `source` (at most
// `count` units) into `target` and returns its length. Texts are mostly
// ASCII, so sixteen characters at a time are checked and converted in one
// go; such a block is written whole even where the run ends inside it, so
// `target` must have room for `count` units, and what lies past the run is
// for the caller to write over.
std::size_t copy_ascii(unsigned char const* source, std::size_t count, char16_t* target)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i const zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i + 8), _mm_unpackhi_epi8(block, zero));
        if (unsigned non_ascii = unsigned(_mm_movemask_epi8(block)))
            return i + std::countr_zero(non_ascii);
    }
#endif
    for (; i < count && source[i] < 0x80; ++i)
        target[i] = source[i];
    return i;
}

std::size_t copy_ascii(char16_t const* source, std::size_t count, char* target)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Adding 0x7F80 with saturation sets the top bit of exactly the units
    // above 0x7F; packed with signed saturation, they keep it as bytes.
    __m128i const top_bit_above_ascii = _mm_set1_epi16(0x7F80);
    for (; i + 16 <= count; i += 16) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + i));
        __m128i second = _mm_loadu_si128(reinterpret_cast<__m128i const*>(source + i + 8));
        // One byte a unit, right for every ASCII unit.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(first, second));
        __m128i marked = _mm_packs_epi16(_mm_adds_epu16(first, top_bit_above_ascii),
            _mm_adds_epu16(second, top_bit_above_ascii));
        if (unsigned non_ascii = unsigned(_mm_movemask_epi8(marked)))
            return i + std::countr_zero(non_ascii);
    }
#endif
    for (; i < count && source[i] < 0x80; ++i)
        target[i] = static_cast<char>(source[i]);
    return i;
}

// Converts `text` in room for `room` units of Result: runs of ASCII are
// copied, the characters between them converted by `look_up` as far as the
// tables settle them (it moves `in` and `out` on), and from the first
// character that they do not settle `convert_rest` takes the rest (it
// returns the number of units written, or -1 on a failure: the empty result).
template <typename Result, typename Unit, typename LookUp, typename ConvertRest>
Result convert(std::basic_string_view<Unit> text, std::size_t room, LookUp look_up, ConvertRest convert_rest)
{
    using Source = std::conditional_t<std::is_same_v<Unit, char>, unsigned char, Unit>;
    auto const* source = reinterpret_cast<Source const*>(text.data());
    std::size_t const size = text.size();
    Result result(room, 0);
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < size) {
        std::size_t ascii = copy_ascii(source + in, size - in, result.data() + out);
        in += ascii;
        out += ascii;
        look_up(source, size, in, result.data(), out);
        if (in < size && source[in] >= 0x80) {
            int32_t length = convert_rest(text.substr(in), result.data() + out);
            if (length < 0)
                return {};
            out += length;
            break;
        }
    }
    result.resize(out);
    return result;
}

}

std::u16string gbk_to_utf16(std::string_view text)
{
    auto const& unit_of_pair = tables().unit_of_pair;
    auto look_up = [&](unsigned char const* bytes, std::size_t size, std::size_t& in, char16_t* units,
                       std::size_t& out) {
        for (; in + 1 < size; in += 2) {
            unsigned lead = bytes[in];
            unsigned trail = bytes[in + 1];
            if (lead < k_first_lead || lead > 0xFE || trail < k_first_trail || trail > 0xFE)
                return;
            char16_t unit = unit_of_pair[(lead - k_first_lead) * k_trails + (trail - k_first_trail)];
            if (unit == u'\0')
                return;
            units[out++] = unit;
        }
    };
    // A GBK text never has more UTF-16 units than bytes.
    return convert<std::u16string>(text, text.size(), look_up, convert_to_utf16);
}

runtime::Text utf16_to_gbk(std::u16string_view text)
{
    auto const& bytes_of_unit = tables().bytes_of_unit;
    auto look_up = [&](char16_t const* units, std::size_t size, std::size_t& in, char* bytes, std::size_t& out) {
        for (; in < size && units[in] >= 0x80; ++in) {
            std::uint16_t pair = bytes_of_unit[units[in]];
            if (pair == 0)
                return;
            if (pair > 0xFF)
                bytes[out++] = char(pair >> 8);
            bytes[out++] = char(pair & 0xFF);
        }
    };
    // At most two bytes for every UTF-16 unit.
    return convert<runtime::Text>(text, text.size() * 2, look_up, convert_to_gbk);
}

std::vector<std::int32_t> gbk_byte_offsets_of_units(std::string_view text)
{
    std::vector<std::int32_t> offsets;
    UConverter* converter = gbk_converter();
    if (converter && !text.empty()) {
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

}
