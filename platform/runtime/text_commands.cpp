/*
 * Text commands over byte strings in which any byte at or above 0x80 starts a two-byte character
 * when another byte follows. Searching, replacing, splitting, case folding and trimming step by
 * character through character_length, matches_at and find_from, so a match never starts inside a
 * character. Positions at the interface are 1-based byte indexes. The left, right, middle and
 * length functions count bytes and may cut a character.
 */
#include "platform/runtime/text_commands.h"

#include <algorithm>
#include <cstring>

namespace runtime {

namespace {

bool is_lead_byte(unsigned char byte) { return byte >= 0x80; }

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the character that begins at `index`: 2 for a lead byte
// followed by another byte, else 1.
size_t character_length(Text const& text, size_t index)
{
    // A lead byte that ends the text counts as 1, so stepping never runs past the end.
    return (is_lead_byte(text[index]) && index + 1 < text.size()) ? 2 : 1;
}

// Whether `sub` stands in `text` at byte index `at`. Without case, single-byte
// characters of `sub` fold A to Z; its two-byte characters compare exactly.
bool matches_at(Text const& text, size_t at, Text const& sub, bool ignore_case)
{
    // Bounds are checked first, so the comparisons below never read past text.
    if (at + sub.size() > text.size())
        return false;
    if (!ignore_case)
        return std::memcmp(text.data() + at, sub.data(), sub.size()) == 0;
    for (size_t i = 0; i < sub.size();) {
        size_t length = character_length(sub, i);
        if (length == 2) {
            // Two-byte characters must match exactly; a lead byte compared through fold_ascii is
            // left unchanged.
            if (text[at + i] != sub[i] || text[at + i + 1] != sub[i + 1])
                return false;
        } else if (fold_ascii(text[at + i]) != fold_ascii(sub[i])) {
            return false;
        }
        i += length;
    }
    return true;
}

// The 0-based index of the first occurrence of `sub` at a character start at
// or after `from`, walking characters from `from`; npos when there is none.
size_t find_from(Text const& text, Text const& sub, size_t from, bool ignore_case)
{
    // Steps from `from` by the text's characters, so a match is tried only at character starts
    // from there on.
    for (size_t i = from; i < text.size(); i += character_length(text, i)) {
        if (matches_at(text, i, sub, ignore_case))
            return i;
    }
    return Text::npos;
}

}

int find_text(Text const& text, Text const& sub, std::optional<int> start, std::optional<bool> ignore_case)
{
    // A start below 1 counts as 1. find_text("abcabc", "c", 4) searches from index 3, finds index
    // 5 and returns 6.
    int from = std::max(start.value_or(1), 1);
    // A start past the end gives -1 even for an empty sub.
    if (from > text_byte_length(text))
        return -1;
    if (sub.empty())
        return 1;
    size_t found = find_from(text, sub, static_cast<size_t>(from - 1), ignore_case.value_or(false));
    return found == Text::npos ? -1 : static_cast<int>(found) + 1;
}

Text substitute_text(Text const& text, Text const& find, std::optional<Text> const& replacement,
    std::optional<int> start, std::optional<int> count, std::optional<bool> case_sensitive)
{
    if (text.empty() || find.empty())
        return text;
    int remaining = count.value_or(-1);
    if (remaining == 0)
        return text;
    // Without case_sensitive the search ignores case, unlike find_text, whose default is exact.
    bool ignore_case = !case_sensitive.value_or(false);
    size_t from = static_cast<size_t>(std::max(start.value_or(1), 1) - 1);
    if (from >= text.size())
        return text;

    // Text before the start is copied unchanged.
    Text result = text.substr(0, from);
    size_t copied = from;
    for (size_t i = from; i < text.size() && remaining != 0;) {
        if (matches_at(text, i, find, ignore_case)) {
            result.append(text, copied, i - copied);
            result += replacement.value_or(Text());
            // The search resumes after the match, so matches never overlap and inserted text is
            // never rescanned: "aa" in "aaa" is replaced once, leaving the last "a".
            i += find.size();
            copied = i;
            // An omitted count is -1, which never reaches zero, so every match is replaced.
            if (remaining > 0)
                --remaining;
        } else {
            i += character_length(text, i);
        }
    }
    result.append(text, copied, Text::npos);
    return result;
}

Array<Text> split_by_delimiter(Text const& text, std::optional<Text> const& delimiter, std::optional<int> limit)
{
    Array<Text> pieces;
    int most = limit.value_or(-1);
    // An explicit limit of 0 or less gives no pieces, and so does empty text.
    if (text.empty() || (limit && most <= 0))
        return pieces;
    Text const separator = delimiter.value_or(",");
    if (separator.empty()) {
        // An empty delimiter leaves the whole text as one piece.
        pieces.append(text);
        return pieces;
    }
    size_t piece_start = 0;
    for (size_t i = 0; i < text.size();) {
        if (matches_at(text, i, separator, false)) {
            pieces.append(text.substr(piece_start, i - piece_start));
            // At the limit the rest of the text is dropped: "a,b,c" with limit 2 gives {"a", "b"}.
            if (pieces.count() == most)
                return pieces;
            i += separator.size();
            piece_start = i;
        } else {
            i += character_length(text, i);
        }
    }
    // A trailing separator adds no empty last piece ("a,b," gives {"a", "b"}); a leading one gives
    // an empty first piece.
    if (piece_start < text.size())
        pieces.append(text.substr(piece_start));
    return pieces;
}

Text text_left(Text const& text, int n)
{
    if (n <= 0)
        return Text();
    // Counts bytes, so it can split a two-byte character.
    return text.substr(0, std::min<size_t>(n, text.size()));
}

Text text_right(Text const& text, int n)
{
    if (n <= 0)
        return Text();
    size_t length = std::min<size_t>(n, text.size());
    return text.substr(text.size() - length);
}

Text text_middle(Text const& text, int start, int n)
{
    if (start < 1 || start > text_byte_length(text) || n <= 0)
        return Text();
    // substr shortens n to the bytes that are left.
    return text.substr(start - 1, n);
}

Text replace_range(Text const& text, int start, int length, std::optional<Text> const& replacement)
{
    // The start is clamped to 1 through length + 1, so out-of-range starts insert at either end.
    // replace_range("abcdef", 3, 2, "X") removes "cd" at index 2 and gives "abXef".
    size_t at = static_cast<size_t>(std::clamp(start, 1, text_byte_length(text) + 1) - 1);
    size_t removed = std::min<size_t>(std::max(length, 0), text.size() - at);
    Text result = text.substr(0, at);
    if (replacement)
        result += *replacement;
    result.append(text, at + removed, Text::npos);
    return result;
}

int compare_texts(Text const& a, Text const& b, bool case_sensitive)
{
    if (case_sensitive)
        return a.compare(b);
    // Only single-byte A to Z are folded. The result carries std::string::compare's sign.
    Text folded_a = to_lower_ascii(a);
    Text folded_b = to_lower_ascii(b);
    return folded_a.compare(folded_b);
}

Text to_lower_ascii(Text const& text)
{
    Text result = text;
    // Stepping on result matches stepping on text, since folding never changes a lead byte.
    for (size_t i = 0; i < result.size(); i += character_length(result, i)) {
        if (character_length(result, i) == 1)
            result[i] = fold_ascii(result[i]);
    }
    return result;
}

Text trim_spaces(Text const& text)
{
    auto space_length_at = [&](size_t i) -> size_t {
        if (text[i] == ' ')
            return 1;
        // The byte pair 0xA1 0xA1, as a whole character, counts as a space alongside ASCII space.
        if (character_length(text, i) == 2 && static_cast<unsigned char>(text[i]) == 0xA1
            && static_cast<unsigned char>(text[i + 1]) == 0xA1)
            return 2;
        return 0;
    };
    size_t first = 0;
    while (first < text.size()) {
        size_t length = space_length_at(first);
        if (length == 0)
            break;
        first += length;
    }
    // Holds the end of the last character that is not a space, so trailing spaces drop; text made
    // only of spaces gives the empty text.
    size_t last_end = first;
    for (size_t i = first; i < text.size();) {
        size_t length = character_length(text, i);
        if (space_length_at(i) == 0)
            last_end = i + length;
        i += length;
    }
    return text.substr(first, last_end - first);
}

int text_byte_length(Text const& text) { return static_cast<int>(text.size()); }

int byte_set_length(ByteSet const& bytes) { return static_cast<int>(bytes.size()); }

ByteSet to_byte_set(Text const& text) { return ByteSet(text.begin(), text.end()); }

Text value_to_text(int value) { return std::to_string(value); }

Text value_to_text(bool value) { return value ? "真" : "假"; }

Text value_to_text(ByteSet const& bytes)
{
    // Stops at the first zero byte; without one, every byte is taken.
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t { 0 });
    return Text(bytes.begin(), end);
}

Text read_value_from_bytes(ByteSet const& bytes, int value_type)
{
    // Any other value type gives the empty text.
    if (value_type != k_text_value_type)
        return Text();
    return value_to_text(bytes);
}

ByteSet byte_set_left(ByteSet const& bytes, int n)
{
    if (n <= 0)
        return ByteSet();
    return ByteSet(bytes.begin(), bytes.begin() + std::min<size_t>(n, bytes.size()));
}

// A negative n gives an empty set.
ByteSet zero_filled_bytes(int n) { return ByteSet(n > 0 ? n : 0, 0); }

Text space_filled_text(int n) { return Text(n > 0 ? n : 0, ' '); }

}
