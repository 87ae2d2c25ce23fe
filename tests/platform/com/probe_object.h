#pragma once

// An object that answers nothing and counts how many of its kind have been
// destroyed: for watching references come and go.

#include "platform/com/com_object.h"

namespace com::testing {

class Probe final : public Object {
public:
    static inline int destroyed = 0;
    ~Probe() override { ++destroyed; }
    Result<DISPID> GetIDOfName(std::u16string_view) override { return Result<DISPID>::failure(DISP_E_UNKNOWNNAME); }
    InvokeResult Invoke(DISPID, InvokeKind, std::span<Variant>) override
    {
        return InvokeResult::failure(DISP_E_MEMBERNOTFOUND);
    }
};

}
