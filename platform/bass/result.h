#pragma once

// A value, or the error code (of bass.h) that says why there is none: what
// the layer's own routines return, translated into the library's conventions
// only at its entry points.

#include <optional>
#include <utility>

#include "platform/bass/bass.h"

namespace bass {

template <typename T>
class Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }

    static Result failure(int error) { return Result(FailureTag {}, error); }

    bool ok() const { return m_value.has_value(); }
    T& value() { return *m_value; }
    T const& value() const { return *m_value; }
    // BASS_OK when there is a value.
    int error() const { return m_error; }

private:
    struct FailureTag { };
    Result(FailureTag, int error)
        : m_error(error)
    {
    }

    std::optional<T> m_value;
    int m_error = BASS_OK;
};

}
