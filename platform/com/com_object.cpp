/*
 * Compares two member names for equality, folding only ASCII A to Z into lowercase, so every other
 * unit must match exactly.
 */
#include "platform/com/com_object.h"

namespace com {

bool names_equal(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t unit) { return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

}
