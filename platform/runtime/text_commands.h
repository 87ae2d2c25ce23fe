#pragma once

// The runtime's text and byte-set commands.
//
// Positions are 1-based byte positions. A byte of 0x80 or more begins a
// two-byte character and the byte after it belongs to it: searches,
// replacements and splits are tried only at the start of a character, walking
// from where they start, never at a second byte (so a 0x5C trail byte is no
// backslash). Cuts by position (text_left, text_right, text_middle,
// replace_range) count plain bytes. Case folding touches A to Z only, never a
// byte of a two-byte character.
//
// All commands are pure and safe on any thread.

#include <optional>

#include "platform/runtime/types.h"

namespace runtime {

// Position of the first occurrence of `sub` at or after `start`, or -1.
// `start` omitted or below 1 searches from byte 1; past the end gives -1.
// `ignore_case` true compares without case; false or omitted byte-exact.
// An empty `sub` gives 1 when a byte lies at or after `start`, else -1.
int find_text(Text const& text, Text const& sub, std::optional<int> start = std::nullopt,
    std::optional<bool> ignore_case = std::nullopt);

// A copy with the occurrences of `find` at or after `start` replaced by
// `replacement`, left to right, without overlap. `replacement` omitted is
// empty; `start` omitted or below 1 is 1 (bytes before it are copied as they
// are); `count` omitted or negative replaces all, 0 none. Note the sense of
// the case flag: `case_sensitive` true is byte-exact, false or omitted
// compares without case. An empty `text` or `find` gives an unchanged copy.
Text substitute_text(Text const& text, Text const& find, std::optional<Text> const& replacement = std::nullopt,
    std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt,
    std::optional<bool> case_sensitive = std::nullopt);

// Every piece between two delimiters, empty ones included, and the rest after
// the last delimiter only when it is not empty; an empty text gives no pieces.
// `delimiter` omitted is ","; an empty one leaves the text in one piece.
// `limit`, when given, is the most pieces returned (0 or less: none).
Array<Text> split_by_delimiter(Text const& text, std::optional<Text> const& delimiter = std::nullopt,
    std::optional<int> limit = std::nullopt);

// The first or last min(n, length) bytes; n of 0 or less gives the empty text.
Text text_left(Text const& text, int n);
Text text_right(Text const& text, int n);

// n bytes from `start`, cut at the end; `start` below 1 or beyond the last
// byte, or n of 0 or less, gives the empty text.
Text text_middle(Text const& text, int start, int n);

// A copy with `start` clamped to the text (1 to length + 1), at most `length`
// bytes removed there and `replacement` inserted there when given.
Text replace_range(Text const& text, int start, int length, std::optional<Text> const& replacement = std::nullopt);

// 0 when equal, else negative or positive; `case_sensitive` false compares
// without case.
int compare_texts(Text const& a, Text const& b, bool case_sensitive);

// A copy with A to Z turned into a to z.
Text to_lower_ascii(Text const& text);

// A copy without ASCII spaces and full-width spaces (A1 A1) at both ends;
// tabs, CR and LF stay.
Text trim_spaces(Text const& text);

int text_byte_length(Text const& text);
int byte_set_length(ByteSet const& bytes);

// The text's bytes, without a terminating NUL.
ByteSet to_byte_set(Text const& text);

// "%d" of an integer; "真" or "假" of a boolean; a byte set's bytes up to its
// first NUL (all of them when it holds none).
Text value_to_text(int value);
Text value_to_text(bool value);
Text value_to_text(ByteSet const& bytes);

// The value type that read_value_from_bytes reads: a text.
constexpr int k_text_value_type = 10;

// The text that the bytes hold: up to the first NUL, or all of them. Only the
// text type is known; any other type reads as the empty text.
Text read_value_from_bytes(ByteSet const& bytes, int value_type);

// The first min(n, length) bytes.
ByteSet byte_set_left(ByteSet const& bytes, int n);

// n zero bytes, or a text of n spaces; n of 0 or less gives an empty one.
ByteSet zero_filled_bytes(int n);
Text space_filled_text(int n);

}
