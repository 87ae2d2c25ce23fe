#pragma once

// An object that answers nothing and counts how many of its kind have been
// destroyed: for watching references come and go.

#include "platform/com/com_object.h"

namespace com::testing {

class Probe final : public Object {
public:
    static inline int destroyed = 0;
    ~Probe() override { ++destroyed; }
    InvokeResult Invoke(std::u16string_view, InvokeKind, std::vector<Variant>) override
    {
        return InvokeResult::failure(DISP_E_UNKNOWNNAME);
    }
};

}
