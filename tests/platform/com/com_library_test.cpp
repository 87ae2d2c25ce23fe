/*
 * Tests com_library: the per-thread initialisation count, creation of objects by ProgID, and
 * reference lifetime. CoInitialize and CoUninitialize adjust a count for each thread, and
 * create_object refuses to work while that count is 0. Classes are looked up by name regardless of
 * case, and register_class can replace a factory. A Probe is destroyed only when its last Ref or
 * Variant lets it go.
 */
#include "platform/com/com_library.h"

#include <gtest/gtest.h>

#include <thread>

#include "probe_object.h"

using namespace com;
using com::testing::Probe;

namespace {

// Leaves the thread's count at 0 whatever the test did.
struct Uninitialise {
    // The destructor keeps uninitialising until the count reaches 0, so an assertion that ends a
    // test early still leaves the thread clean for the next test.
    ~Uninitialise()
    {
        while (initialization_count() > 0)
            CoUninitialize();
    }
};

// The first CoInitialize returns S_OK and later ones return S_FALSE, but each one counts. A
// non-null argument fails with E_INVALIDARG and does not count. A new thread starts at 0.
TEST(ComLibrary, CountsInitialisationPerThread)
{
    Uninitialise guard;
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(initialization_count(), 2);
    int dummy = 0;
    EXPECT_EQ(CoInitialize(&dummy), E_INVALIDARG);
    EXPECT_EQ(initialization_count(), 2);

    std::thread([] {
        EXPECT_EQ(initialization_count(), 0);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();

    CoUninitialize();
    CoUninitialize();
    CoUninitialize(); // one too many: nothing happens
    EXPECT_EQ(initialization_count(), 0);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
}

// Before CoInitialize, creation fails with CO_E_NOTINITIALIZED. Afterwards, names match regardless
// of case, and a factory that returns null gives E_FAIL. Registering "TEST.NOTHING" replaces the
// factory for "Test.Nothing".
TEST(ComLibrary, CreatesObjectsByProgId)
{
    Uninitialise guard;
    EXPECT_EQ(create_object(u"VBScript.RegExp").status, CO_E_NOTINITIALIZED);

    CoInitialize(nullptr);
    auto reg_exp = create_object(u"vbscript.regexp");
    EXPECT_EQ(reg_exp.status, S_OK);
    EXPECT_TRUE(reg_exp.value);
    EXPECT_EQ(create_object(u"VBScript.RegExp.2").status, CO_E_CLASSSTRING);
    EXPECT_FALSE(create_object(u"").value);

    register_class(u"Test.Nothing", [] { return Ref<Object>(); });
    EXPECT_EQ(create_object(u"Test.Nothing").status, E_FAIL);
    register_class(u"TEST.NOTHING", [] { return Ref<Object>(make_object<Probe>()); });
    EXPECT_EQ(create_object(u"Test.Nothing").status, S_OK);
}

TEST(ComLibrary, AnObjectLivesWhileReferencesToItDo)
{
    int destroyed = Probe::destroyed;
    Ref<Object> first = make_object<Probe>();
    Ref<Object> second = first;
    first.reset();
    EXPECT_EQ(Probe::destroyed, destroyed);
    Variant held = second;
    second = nullptr;
    EXPECT_EQ(Probe::destroyed, destroyed);
    held = std::monostate();
    EXPECT_EQ(Probe::destroyed, destroyed + 1);
}

}
