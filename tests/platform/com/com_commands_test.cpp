/*
 * Tests the com_commands wrappers against VBScript.RegExp objects and Probe objects. Texts go in
 * and come out as GBK runtime::Text, while character positions count UTF-16 units. Booleans read
 * as "-1" and "0". Probe::destroyed counts destructions, which shows when a wrapper releases an
 * object. A failing call, or a call on a null reference, returns false, an empty text, 0, a null
 * reference or an empty variant.
 */
#include "platform/com/com_commands.h"

#include <gtest/gtest.h>

#include "platform/com/com_library.h"
#include "probe_object.h"

using namespace com;
using com::testing::Probe;
using runtime::Text;

namespace {

// The constructor initialises COM and the destructor undoes it, so every test creates objects on
// an initialised thread and leaves the count where it found it.
class ComCommands : public ::testing::Test {
protected:
    ComCommands() { CoInitialize(nullptr); }
    ~ComCommands() override { CoUninitialize(); }

    // EXPECT_TRUE records a failed creation without stopping the test, and the reference returned
    // may then be null.
    ObjectReference reg_exp()
    {
        ObjectReference object;
        EXPECT_TRUE(com_create_object(object, "VBScript.RegExp"));
        return object;
    }
};

// A failed creation must leave the existing Probe in the variable. A successful creation releases
// it, which raises the count by one, and the new RegExp starts with an empty Pattern.
TEST_F(ComCommands, CreationReplacesTheVariableOnlyOnSuccess)
{
    int destroyed = Probe::destroyed;
    ObjectReference variable = make_object<Probe>();
    EXPECT_FALSE(com_create_object(variable, "No.SuchClass"));
    EXPECT_FALSE(com_is_null(variable));
    EXPECT_EQ(Probe::destroyed, destroyed);
    EXPECT_TRUE(com_create_object(variable, "VBScript.RegExp"));
    EXPECT_EQ(Probe::destroyed, destroyed + 1);
    EXPECT_EQ(com_get_text(variable, "Pattern"), "");
}

// The subject "中文本a文本" is five characters after 中. The second match, 文本, starts at UTF-16 unit 4
// (中 0, 文 1, 本 2, a 3), whereas in GBK bytes it would start at 7.
TEST_F(ComCommands, TextsCrossAsGbkAndPositionsCountUtf16Units)
{
    ObjectReference object = reg_exp();
    EXPECT_TRUE(com_set_property(object, "Pattern", Text("(文)本")));
    EXPECT_TRUE(com_set_property(object, "Global", true));
    EXPECT_EQ(com_get_text(object, "Pattern"), "(文)本");

    ObjectReference matches = com_call_object(object, "Execute", { Text("中文本a文本") });
    EXPECT_EQ(com_get_number(matches, "Count"), 2);
    ObjectReference second = com_get_object(matches, "Item", 1);
    EXPECT_EQ(com_get_text(second, "Value"), "文本");
    EXPECT_EQ(com_get_number(second, "FirstIndex"), 4);
    Variant group = com_get_variant(com_get_object(second, "SubMatches"), "Item", 0);
    EXPECT_EQ(variant_to_text(group), "文");

    EXPECT_EQ(com_call_text(object, "Replace", { Text("中文本a文本"), Text("[$1]") }), "中[文]a[文]");
}

// The property is read back as a COM boolean, so a stored 5 reads as -1, both as text and as a
// number.
TEST_F(ComCommands, BooleansAndNumbers)
{
    ObjectReference object = reg_exp();
    EXPECT_EQ(com_get_text(object, "IgnoreCase"), "0");
    EXPECT_EQ(com_get_number(object, "IgnoreCase"), 0);
    EXPECT_TRUE(com_set_property(object, "IgnoreCase", 5)); // any non-zero value is true
    EXPECT_EQ(com_get_text(object, "IgnoreCase"), "-1");
    EXPECT_EQ(com_get_number(object, "IgnoreCase"), -1);
    EXPECT_TRUE(com_set_property(object, "Pattern", 2.5));
    EXPECT_EQ(com_get_text(object, "Pattern"), "2.5");

    // The cases show how variant_to_text handles edge values. -0.0 prints as "0" and 1e20 in
    // exponent form. U+FEFF has no GBK form and becomes "?". A u16string is cut at an embedded
    // NUL, and an object gives an empty text.
    struct Case {
        Variant value;
        Text text;
    } const cases[] = {
        { std::monostate(), "" },
        { true, "-1" },
        { false, "0" },
        { 42.0, "42" },
        { -0.0, "0" },
        { 0.1, "0.1" },
        { 1e20, "1e+20" },
        { std::u16string(u"岚桐\uFEFF"), "岚桐?" },
        { std::u16string(u"a\0b", 3), "a" },
        { Ref<Object>(make_object<Probe>()), "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(variant_to_text(c.value), c.text) << c.text;
}

// Every wrapper called on a null reference fails without throwing and returns its empty result.
TEST_F(ComCommands, FailuresGiveEmptyResults)
{
    ObjectReference none;
    EXPECT_FALSE(com_set_property(none, "Pattern", Text("a")));
    EXPECT_TRUE(com_is_null(com_call_object(none, "Execute", { Text("a") })));
    EXPECT_EQ(com_call_text(none, "Replace", { Text("a"), Text("b") }), "");
    EXPECT_EQ(com_get_text(none, "Pattern"), "");
    EXPECT_EQ(com_get_number(none, "Count"), 0);
    EXPECT_TRUE(com_is_null(com_get_object(none, "Item", 0)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(com_get_variant(none, "Item", 0)));

    ObjectReference object = reg_exp();
    // RegExp has no Singleline property, so the set fails and the get returns an empty text.
    EXPECT_FALSE(com_set_property(object, "Singleline", true));
    EXPECT_EQ(com_get_text(object, "Singleline"), "");
    EXPECT_TRUE(com_is_null(com_call_object(object, "Execute"))); // an argument short
    EXPECT_TRUE(com_is_null(com_call_object(object, "Pattern", { Text("a") })));
    // An invalid pattern can be stored; only Execute and Replace fail when they use it.
    EXPECT_TRUE(com_set_property(object, "Pattern", Text("(")));
    EXPECT_TRUE(com_is_null(com_call_object(object, "Execute", { Text("a") })));
    EXPECT_EQ(com_call_text(object, "Replace", { Text("a"), Text("b") }), "");

    // On "b", the one match takes the second alternative. Group 1 is unmatched, so item 0 is an
    // empty variant. Item 1 is past Count and is empty as well.
    EXPECT_TRUE(com_set_property(object, "Pattern", Text("(a)|b")));
    ObjectReference matches = com_call_object(object, "Execute", { Text("b") });
    EXPECT_EQ(com_get_number(matches, "Count"), 1);
    for (int index : { -1, 1 })
        EXPECT_TRUE(com_is_null(com_get_object(matches, "Item", index))) << index;
    ObjectReference submatches = com_get_object(com_get_object(matches, "Item", 0), "SubMatches");
    EXPECT_EQ(com_get_number(submatches, "Count"), 1);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(com_get_variant(submatches, "Item", 0)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(com_get_variant(submatches, "Item", 1)));
    EXPECT_EQ(com_get_text(matches, "Item"), ""); // no index
}

// Copying a reference adds a holder: releasing the source nulls only the source, and the Probe
// lives until the target is released too. A second release of a null target destroys nothing,
// which the count of +2 after clear_variant confirms.
TEST_F(ComCommands, ReferencesAreCopiedAndReleased)
{
    int destroyed = Probe::destroyed;
    ObjectReference source = make_object<Probe>();
    ObjectReference target;
    com_copy_reference(target, source);
    com_release(source);
    EXPECT_TRUE(com_is_null(source));
    EXPECT_FALSE(com_is_null(target));
    EXPECT_EQ(Probe::destroyed, destroyed);
    com_release(target);
    EXPECT_EQ(Probe::destroyed, destroyed + 1);
    com_release(target);

    Variant value = Ref<Object>(make_object<Probe>());
    clear_variant(value);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
    EXPECT_EQ(Probe::destroyed, destroyed + 2);
}

}
