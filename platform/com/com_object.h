#pragma once

// A small late-bound object layer: counted objects whose members are called
// by id, found from their names, with variant values, and status codes in
// the manner of COM. Reference counts are atomic; everything else about an
// object belongs to the thread that uses it.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace com {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);

constexpr bool SUCCEEDED(HRESULT status) { return status >= 0; }
constexpr bool FAILED(HRESULT status) { return status < 0; }

// A counted reference to an object of type T, or none. Copying adds a
// reference, destruction or reset releases it.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    // Takes over a reference that the caller already holds.
    static Ref adopt(T* object)
    {
        Ref ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own to `object`, which may be null.
    static Ref share(T* object)
    {
        if (object)
            object->AddRef();
        return adopt(object);
    }
    Ref(Ref const& other)
        : m_object(other.m_object)
    {
        if (m_object)
            m_object->AddRef();
    }
    template <typename U>
    Ref(Ref<U> const& other)
        : m_object(other.get())
    {
        if (m_object)
            m_object->AddRef();
    }
    Ref(Ref&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~Ref() { reset(); }

    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(Ref const& other) const = default;

private:
    T* m_object = nullptr;
};

class Object;

// A value as it crosses the object layer: empty, a boolean, a number, a text
// (UTF-16) or an object.
using Variant = std::variant<std::monostate, bool, double, std::u16string, Ref<Object>>;

// A status and, when it is a success, a value.
template <typename T>
struct Result {
    HRESULT status = S_OK;
    T value {};

    bool succeeded() const { return SUCCEEDED(status); }
    static Result failure(HRESULT status) { return Result { status, T {} }; }
};

using InvokeResult = Result<Variant>;

enum class InvokeKind {
    method,       // call a method
    property_get, // read a property; an argument, where given, is its index
    property_put, // write a property: the one argument is the new value
};

// The number by which a member of an object is called, as the object's
// GetIDOfName gives it for the member's name.
using DISPID = std::int32_t;

// A late-bound object. It lives as long as references to it exist; it is
// made with make_object and never deleted by hand.
class Object {
public:
    Object(Object const&) = delete;
    Object& operator=(Object const&) = delete;

    // An object that is part of another one forwards both to it.
    virtual std::uint32_t AddRef() { return ++m_references; }
    virtual std::uint32_t Release()
    {
        std::uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // The id of member `name`, matched without ASCII case as late binding
    // does; DISP_E_UNKNOWNNAME when there is no such member. An id holds for
    // every object of the class.
    virtual Result<DISPID> GetIDOfName(std::u16string_view name) = 0;

    // Calls member `member`. The arguments are handed over: the object may
    // move them out. An unknown id fails with DISP_E_MEMBERNOTFOUND, as does
    // a member used in a way it does not allow; wrong arguments fail with
    // DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH.
    virtual InvokeResult Invoke(DISPID member, InvokeKind kind, std::span<Variant> arguments) = 0;

    // GetIDOfName, then Invoke.
    InvokeResult Invoke(std::u16string_view name, InvokeKind kind, std::span<Variant> arguments)
    {
        auto member = GetIDOfName(name);
        if (!member.succeeded())
            return InvokeResult::failure(member.status);
        return Invoke(member.value, kind, arguments);
    }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    std::atomic<std::uint32_t> m_references { 1 };
};

// A new object of type T with one reference, held by the result.
template <typename T, typename... Arguments>
Ref<T> make_object(Arguments&&... arguments)
{
    return Ref<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

// Whether two member names are the same, ASCII letters compared without case.
inline bool names_equal(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t unit) { return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit; };
    // Names are mostly spelt as declared: the case is folded only where the
    // units differ.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The id of `name` among a class's member names: its place in `names`, or
// DISP_E_UNKNOWNNAME.
inline Result<DISPID> find_member(std::span<std::u16string_view const> names, std::u16string_view name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names_equal(names[i], name))
            return { S_OK, static_cast<DISPID>(i) };
    }
    return Result<DISPID>::failure(DISP_E_UNKNOWNNAME);
}

}
