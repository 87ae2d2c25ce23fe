#pragma once

// The one way this tree owns a handle of a C library: a std::unique_ptr whose
// deleter is the library's own free function.
//
//     using CurlEasy = handles::Owned<CURL, curl_easy_cleanup>;
//     CurlEasy easy(curl_easy_init());
//
// An Owned<T, Free> calls Free(handle) when it is destroyed or reset while it
// holds a handle, never with a null one; it moves and does not copy, and it is
// as small as the pointer. Free is any function that takes a T*: one that
// takes a void* (gst_object_unref) fits every T. Header only, and needs
// nothing but the standard library, so every layer and tool may include it.

#include <memory>

namespace handles {

// A deleter that calls Free on the handle; it holds no state.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* handle) const
    {
        Free(handle);
    }
};

template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}
