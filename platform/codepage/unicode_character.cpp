#include "platform/codepage/unicode_character.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace codepage {

bool is_space_separator(char16_t unit) { return u_charType(UChar32(unit)) == U_SPACE_SEPARATOR; }

char16_t single_unit_upper_case(char16_t unit)
{
    // u_toupper gives the simple mapping only; the full one of a unit may be
    // longer, and then the unit stays as it is.
    if (U16_IS_SURROGATE(unit) || !u_hasBinaryProperty(unit, UCHAR_CHANGES_WHEN_UPPERCASED))
        return unit;
    UChar upper[4];
    UErrorCode error = U_ZERO_ERROR;
    UChar source = unit;
    int32_t length = u_strToUpper(upper, 4, &source, 1, "", &error);
    if (U_FAILURE(error) || length != 1)
        return unit;
    return upper[0];
}

}
