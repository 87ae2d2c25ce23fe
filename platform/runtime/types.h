#pragma once

// The runtime's value types: texts, byte sets and 1-based arrays.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/fatal_error.h"

namespace runtime {

// A text: GBK bytes (code page 936), never holding a NUL byte. Absent and
// empty texts are the same thing.
using Text = std::string;

// A byte set: a counted run of bytes, NUL bytes included.
using ByteSet = std::vector<std::uint8_t>;

// A 1-based, growable array. An index below 1 or beyond the count is the
// runtime's fatal error, as it is for every array of the runtime.
template <typename T>
class Array {
public:
    Array() = default;
    Array(std::initializer_list<T> items)
        : m_items(items)
    {
    }
    explicit Array(int count)
        : m_items(count > 0 ? count : 0)
    {
    }

    int count() const { return static_cast<int>(m_items.size()); }
    bool is_empty() const { return m_items.empty(); }

    T& item(int index)
    {
        check_index(index);
        return m_items[index - 1];
    }
    T const& item(int index) const
    {
        check_index(index);
        return m_items[index - 1];
    }

    void append(T value) { m_items.push_back(std::move(value)); }
    void clear() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    bool operator==(Array const&) const = default;

private:
    void check_index(int index) const
    {
        if (index < 1 || index > count())
            fail_runtime_error("数组成员引用下标超出定义范围");
    }

    std::vector<T> m_items;
};

}
