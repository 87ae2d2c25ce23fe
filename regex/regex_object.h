#pragma once

// The system's regular-expression object: it runs a pattern over a subject
// text once (regex_create) through the "VBScript.RegExp" object and keeps the
// match collection and its own copy of the subject; the queries answer from
// them. Texts are GBK; positions it returns are 0-based byte offsets in the
// subject.
//
// Nothing shows a message or throws: a failed call on the object below gives
// the empty text or 0 and the operation goes on; only regex_create reports
// failure, by its result. A query before the first regex_create, or with an
// index out of range, gives the empty text or 0.
//
// An object initialises the object library on the thread that constructs (or
// copies) it and uninitialises it once when it is destroyed, so construction
// and destruction on one thread leave that thread's count as they found it.
// Construct, use and destroy an object on one thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/com/com_commands.h"
#include "platform/runtime/types.h"

namespace regex {

using runtime::Text;

// Initialises the object library on the calling thread; the result is not
// examined.
void regex_object_init();

// Uninitialises it once on the calling thread.
void com_uninitialize();

class RegexObject {
public:
    // Runs regex_object_construct.
    RegexObject();
    // Runs regex_object_copy.
    RegexObject(RegexObject const& source);
    RegexObject& operator=(RegexObject const&) = delete;
    // Runs regex_object_destroy.
    ~RegexObject();

    // Runs `pattern` over `subject`, replacing the previous run. Options:
    // IgnoreCase is the opposite of `case_sensitive`, else true; Multiline
    // `multiline`, else true; Global `global`, else true. With `quote_marker`
    // true every "#引号" of the pattern stands for a double quote. True when a
    // match collection was obtained, also one holding no match; false when
    // the object cannot be created or the pattern cannot be used.
    bool regex_create(Text const& pattern, Text const& subject, std::optional<bool> case_sensitive = std::nullopt,
        std::optional<bool> multiline = std::nullopt, std::optional<bool> global = std::nullopt,
        std::optional<bool> quote_marker = std::nullopt);

    // Has no effect.
    void regex_noop();

    // The pattern as the object holds it; the empty text before regex_create.
    Text regex_pattern();

    // The subject with its matches (the first, without Global) replaced by
    // `replacement`, which knows $1 to $99, $&, $`, $' and $$; an omitted
    // replacement removes the matches.
    Text regex_replace(std::optional<Text> const& replacement = std::nullopt);

    int regex_match_count();

    // The text of match `match_index` (from 1). With `position` given, it
    // receives the match's byte offset (see regex_submatch_text).
    Text regex_match_text(int match_index, int* position = nullptr);

    // The text of sub-match `submatch_index` (from 1) of match `match_index`
    // (from 1). With `position` given, it receives the byte offset of the
    // first occurrence of that text at or after the match's start (without
    // case when IgnoreCase is set), or -2 when there is none; an empty text
    // is at offset 0 wherever it stands, unless nothing of the subject is
    // left to search.
    Text regex_submatch_text(int match_index, int submatch_index, int* position = nullptr);

    // The number of sub-matches of the first match; 0 without a match.
    int regex_submatch_count();

private:
    void regex_object_construct();
    void regex_object_copy(RegexObject const& source);
    void regex_object_destroy();
    void regex_object_release();

    int byte_position_search(Text const& text, com::ObjectReference const& match);

    com::ObjectReference m_regexp;
    com::ObjectReference m_matches;
    Text m_subject;
    // Where each UTF-16 unit of the subject stands in its bytes; worked out
    // at the first position asked after regex_create.
    std::vector<std::int32_t> m_subject_byte_offsets;
};

}
