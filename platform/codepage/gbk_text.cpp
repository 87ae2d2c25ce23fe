#include "platform/codepage/gbk_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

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

// The end of the run of ASCII characters from `start`: texts are mostly
// ASCII, so runs are found a word at a time and then copied in one go.
template <typename Unit>
std::size_t ascii_run_end(std::basic_string_view<Unit> text, std::size_t start)
{
    constexpr std::size_t k_units_per_word = 8 / sizeof(Unit);
    constexpr std::uint64_t k_non_ascii_bits = sizeof(Unit) == 1 ? 0x8080808080808080u : 0xFF80FF80FF80FF80u;
    std::size_t end = start;
    for (std::uint64_t word; end + k_units_per_word <= text.size(); end += k_units_per_word) {
        std::memcpy(&word, text.data() + end, 8);
        if (word & k_non_ascii_bits)
            break;
    }
    while (end < text.size() && static_cast<std::make_unsigned_t<Unit>>(text[end]) < 0x80)
        ++end;
    return end;
}

// Plain loops over a run of ASCII characters, which the compiler vectorises.
void copy_ascii(char const* source, std::size_t count, char16_t* target)
{
    for (std::size_t i = 0; i < count; ++i)
        target[i] = static_cast<unsigned char>(source[i]);
}

void copy_ascii(char16_t const* source, std::size_t count, char* target)
{
    for (std::size_t i = 0; i < count; ++i)
        target[i] = static_cast<char>(source[i]);
}

// How far one character's look-up went: units read and written, both 0 when
// the tables do not settle the character.
struct Step {
    std::size_t read = 0;
    std::size_t written = 0;
};

// Converts `text` into at most `room` units of Result: runs of ASCII as they
// are, each other character by `look_up`, and from the first character that
// the tables do not settle on, the rest by `convert_rest` (which returns the
// number of units written, or -1 on a failure: the empty result).
template <typename Result, typename Text, typename LookUp, typename ConvertRest>
Result convert(Text text, std::size_t room, LookUp look_up, ConvertRest convert_rest)
{
    Result result(room, 0);
    std::size_t in = 0;
    std::size_t out = 0;
    while (in < text.size()) {
        std::size_t run_end = ascii_run_end(text, in);
        copy_ascii(text.data() + in, run_end - in, result.data() + out);
        out += run_end - in;
        in = run_end;
        if (in == text.size())
            break;
        Step step = look_up(text.substr(in), result.data() + out);
        if (step.read == 0) {
            int32_t length = convert_rest(text.substr(in), result.data() + out);
            if (length < 0)
                return {};
            out += length;
            break;
        }
        in += step.read;
        out += step.written;
    }
    result.resize(out);
    return result;
}

}

std::u16string gbk_to_utf16(std::string_view text)
{
    auto const& unit_of_pair = tables().unit_of_pair;
    auto look_up = [&](std::string_view rest, char16_t* target) {
        auto lead = static_cast<unsigned char>(rest[0]);
        if (lead < k_first_lead || lead > 0xFE || rest.size() < 2)
            return Step {};
        auto trail = static_cast<unsigned char>(rest[1]);
        if (trail < k_first_trail || trail > 0xFE)
            return Step {};
        char16_t unit = unit_of_pair[(lead - k_first_lead) * k_trails + (trail - k_first_trail)];
        if (unit == u'\0')
            return Step {};
        *target = unit;
        return Step { 2, 1 };
    };
    // A GBK text never has more UTF-16 units than bytes.
    return convert<std::u16string>(text, text.size(), look_up, convert_to_utf16);
}

runtime::Text utf16_to_gbk(std::u16string_view text)
{
    auto const& bytes_of_unit = tables().bytes_of_unit;
    auto look_up = [&](std::u16string_view rest, char* target) {
        std::uint16_t bytes = bytes_of_unit[rest[0]];
        if (bytes > 0xFF) {
            target[0] = char(bytes >> 8);
            target[1] = char(bytes & 0xFF);
            return Step { 1, 2 };
        }
        if (bytes != 0) {
            target[0] = char(bytes);
            return Step { 1, 1 };
        }
        return Step {};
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
