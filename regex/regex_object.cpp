/*
 * Wraps the system "VBScript.RegExp" object for GBK texts. regex_create releases any previous run,
 * then builds a new object, sets its options and pattern, and keeps the match collection and a
 * copy of the subject. The match and sub-match queries read items out of that collection. When a
 * position is asked for, the object's UTF-16 FirstIndex is turned into a byte offset through a
 * table of the subject's unit offsets, built the first time a position is needed after each run.
 * Construction and copying each initialise the object library once, and destruction uninitialises
 * it once.
 */
#include "regex/regex_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/codepage/gbk_text.h"
#include "platform/com/com_library.h"
#include "platform/runtime/text_commands.h"

namespace regex {

using namespace com;
using runtime::find_text;
using runtime::substitute_text;

namespace {

// A number that the object gives, as a whole number.
int whole_number(double number)
{
    // The negated comparison also catches NaN, which compares false. For example, 3.7 gives 3,
    // while 1e10 or NaN gives 0.
    if (!(std::fabs(number) < std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(number);
}

// An index from 1 as the object's index from 0, without overflow.
CommandValue index_from_zero(int index_from_one) { return static_cast<double>(index_from_one) - 1; }

}

// The result of CoInitialize is not examined.
void regex_object_init() { CoInitialize(nullptr); }

void com_uninitialize() { CoUninitialize(); }

RegexObject::RegexObject() { regex_object_construct(); }

RegexObject::RegexObject(RegexObject const& source) { regex_object_copy(source); }

RegexObject::~RegexObject() { regex_object_destroy(); }

void RegexObject::regex_object_construct() { regex_object_init(); }

void RegexObject::regex_object_copy(RegexObject const& source)
{
    // The copy's destruction uninitialises the library once, so the copy
    // initialises it once too.
    regex_object_init();
    com_copy_reference(m_regexp, source.m_regexp);
    com_copy_reference(m_matches, source.m_matches);
    m_subject = source.m_subject;
    m_subject_byte_offsets = source.m_subject_byte_offsets;
}

void RegexObject::regex_object_destroy()
{
    regex_object_release();
    // The members themselves go with the object.
}

void RegexObject::regex_object_release()
{
    // Both references are released before the library is uninitialised, balancing the single
    // initialisation made when the object was constructed or copied.
    com_release(m_regexp);
    com_release(m_matches);
    m_subject = Text();
    m_subject_byte_offsets.clear();
    com_uninitialize();
}

bool RegexObject::regex_create(Text const& pattern, Text const& subject, std::optional<bool> case_sensitive,
    std::optional<bool> multiline, std::optional<bool> global, std::optional<bool> quote_marker)
{
    // A missing case_sensitive means case is ignored; true gives IgnoreCase false, false gives
    // IgnoreCase true.
    bool ignore_case = case_sensitive ? !*case_sensitive : true;
    bool is_multiline = multiline.value_or(true);
    bool is_global = global.value_or(true);

    // The previous run's objects are let go first, so a second regex_create does not keep them
    // alive.
    com_release(m_regexp);
    com_release(m_matches);

    com_create_object(m_regexp, "VBScript.RegExp");

    com_set_property(m_regexp, "IgnoreCase", ignore_case);
    com_set_property(m_regexp, "Multiline", is_multiline);
    com_set_property(m_regexp, "Global", is_global);

    // Every "#引号" from position 1 on is replaced, matching case, so the pattern can carry a double
    // quote.
    Text pattern_text = quote_marker.value_or(false)
        ? substitute_text(pattern, "#引号", Text("\""), 1, std::nullopt, /*case_sensitive=*/true)
        : pattern;

    com_set_property(m_regexp, "Pattern", pattern_text);

    m_matches = com_call_object(m_regexp, "Execute", { subject });

    m_subject = subject;
    // The offset table belongs to the old subject; clearing it makes byte_position_search rebuild
    // it for the new one.
    m_subject_byte_offsets.clear();

    return !com_is_null(m_matches);
}

void RegexObject::regex_noop() { }

Text RegexObject::regex_pattern()
{
    if (com_is_null(m_regexp))
        return Text();
    return com_get_text(m_regexp, "Pattern");
}

Text RegexObject::regex_replace(std::optional<Text> const& replacement)
{
    return com_call_text(m_regexp, "Replace", { m_subject, replacement.value_or(Text()) });
}

int RegexObject::regex_match_count() { return whole_number(com_get_number(m_matches, "Count")); }

Text RegexObject::regex_match_text(int match_index, int* position)
{
    // The object counts items from 0, the callers from 1.
    ObjectReference m = com_get_object(m_matches, "Item", index_from_zero(match_index));
    Text t = com_get_text(m, "Value");
    if (position)
        *position = byte_position_search(t, m);
    com_release(m);
    return t;
}

Text RegexObject::regex_submatch_text(int match_index, int submatch_index, int* position)
{
    ObjectReference m = com_get_object(m_matches, "Item", index_from_zero(match_index));
    ObjectReference s = com_get_object(m, "SubMatches");
    Variant v = com_get_variant(s, "Item", index_from_zero(submatch_index));
    Text t = variant_to_text(v);
    // The variant is cleared once its text has been taken.
    clear_variant(v);
    if (position)
        *position = byte_position_search(t, m);
    com_release(m);
    com_release(s);
    return t;
}

int RegexObject::regex_submatch_count()
{
    // The count is taken from the first match (item 0) only.
    ObjectReference m = com_get_object(m_matches, "Item", 0);
    ObjectReference s = com_get_object(m, "SubMatches");
    com_release(m);
    int n = whole_number(com_get_number(s, "Count"));
    com_release(s);
    return n;
}

// The search starts exactly at the match's first byte: FirstIndex counts
// UTF-16 units, which the subject's byte offsets turn into a byte position,
// so it never lands one byte early or on the second byte of a character.
int RegexObject::byte_position_search(Text const& text, ObjectReference const& match)
{
    if (m_subject_byte_offsets.empty())
        m_subject_byte_offsets = codepage::gbk_byte_offsets_of_units(m_subject);
    int first_index = whole_number(com_get_number(match, "FirstIndex"));
    int last_unit = static_cast<int>(m_subject_byte_offsets.size()) - 1;
    // The clamp keeps the index inside the table. For example, with offsets {0,1,3} and FirstIndex
    // 2, the search starts at 1-based byte 4.
    int start = m_subject_byte_offsets[std::clamp(first_index, 0, last_unit)] + 1;
    bool ignore_case = com_get_number(m_regexp, "IgnoreCase") != 0;
    int p = find_text(m_subject, text, start, ignore_case);
    // find_text counts from 1, so subtracting 1 gives the 0-based offset.
    return p - 1;
}

}
