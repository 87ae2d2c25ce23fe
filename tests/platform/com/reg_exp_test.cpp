#include "platform/com/reg_exp.h"

#include <gtest/gtest.h>

#include "reg_exp_runner.h"

using namespace com;
using namespace com::testing;

namespace {

InvokeResult get(Ref<Object> const& object, std::u16string_view name, std::vector<Variant> arguments = {})
{
    return object->Invoke(name, InvokeKind::property_get, arguments);
}

InvokeResult call(Ref<Object> const& object, std::u16string_view name, std::vector<Variant> arguments)
{
    return object->Invoke(name, InvokeKind::method, arguments);
}

InvokeResult put(Ref<Object> const& object, std::u16string_view name, Variant value)
{
    return object->Invoke(name, InvokeKind::property_put, std::span(&value, 1));
}

TEST(RegExp, PropertiesStartEmptyAndFalseAndReadBack)
{
    Ref<Object> reg_exp = create_reg_exp();
    EXPECT_EQ(get(reg_exp, u"Pattern").value, Variant(std::u16string()));
    for (auto name : { u"IgnoreCase", u"Multiline", u"Global" }) {
        EXPECT_EQ(get(reg_exp, name).value, Variant(false));
        EXPECT_EQ(put(reg_exp, name, true).status, S_OK);
        EXPECT_EQ(get(reg_exp, name).value, Variant(true));
    }
    EXPECT_EQ(get(reg_exp, u"GLOBAL").value, Variant(true));
    EXPECT_EQ(get(reg_exp, u"Singleline").status, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(call(reg_exp, u"Global", {}).status, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(get(reg_exp, u"Execute").status, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(call(reg_exp, u"Execute", { std::u16string(u"a"), std::u16string(u"b") }).status, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(call(reg_exp, u"Execute", { Ref<Object>(create_reg_exp()) }).status, DISP_E_TYPEMISMATCH);
}

TEST(RegExp, OptionsWrittenAfterARunApplyToTheNextOne)
{
    Ref<Object> reg_exp = make_reg_exp(u"^b", {});
    auto count = [&](std::u16string subject) {
        auto matches = std::get<Ref<Object>>(call(reg_exp, u"Execute", { subject }).value);
        return std::get<double>(get(matches, u"Count").value);
    };
    EXPECT_EQ(count(u"a\nB\nb"), 0);
    put(reg_exp, u"Multiline", true);
    EXPECT_EQ(count(u"a\nB\nb"), 1);
    put(reg_exp, u"IgnoreCase", true);
    EXPECT_EQ(count(u"a\nB\nb"), 1);
    put(reg_exp, u"Global", true);
    EXPECT_EQ(count(u"a\nB\nb"), 2);
    put(reg_exp, u"Pattern", std::u16string(u"a"));
    EXPECT_EQ(count(u"a\nB\nb"), 1);
}

TEST(RegExp, MatchesOutliveTheirObjectAndTheirCollection)
{
    Ref<Object> reg_exp = make_reg_exp(u"(\\d)(x)?", { .global = true });
    Ref<Object> collection = std::get<Ref<Object>>(call(reg_exp, u"Execute", { std::u16string(u"a1b2x") }).value);
    reg_exp.reset();
    Ref<Object> match = std::get<Ref<Object>>(get(collection, u"Item", { 1.0 }).value);
    collection.reset();
    EXPECT_EQ(get(match, u"Value").value, Variant(std::u16string(u"2x")));
    EXPECT_EQ(get(match, u"FirstIndex").value, Variant(3.0));
    Ref<Object> submatches = std::get<Ref<Object>>(get(match, u"SubMatches").value);
    match.reset();
    EXPECT_EQ(get(submatches, u"Item", { 1.0 }).value, Variant(std::u16string(u"x")));
    EXPECT_EQ(get(submatches, u"Item", { 2.0 }).status, DISP_E_BADINDEX);
    EXPECT_EQ(get(submatches, u"Item", {}).status, DISP_E_BADPARAMCOUNT);
}

// A long collection is read in any order, its matches far apart: each
// answers for itself, and is the same object whenever it is asked for.
TEST(RegExp, MatchesOfALongCollectionInAnyOrder)
{
    constexpr int count = 3000;
    std::u16string subject;
    for (int i = 0; i < count; ++i)
        subject += std::u16string(u"-") + char16_t(u'0' + i % 10);
    Ref<Object> reg_exp = make_reg_exp(u"-(\\d)", { .global = true });
    Ref<Object> collection = std::get<Ref<Object>>(call(reg_exp, u"Execute", { subject }).value);
    ASSERT_EQ(get(collection, u"Count").value, Variant(double(count)));
    for (int index : { count - 1, 0, 1024, 1023, 2048, 1 }) {
        SCOPED_TRACE(index);
        Ref<Object> match = std::get<Ref<Object>>(get(collection, u"Item", { double(index) }).value);
        ASSERT_EQ(std::get<Ref<Object>>(get(collection, u"Item", { double(index) }).value), match);
        EXPECT_EQ(get(match, u"FirstIndex").value, Variant(2.0 * index));
        Ref<Object> submatches = std::get<Ref<Object>>(get(match, u"SubMatches").value);
        EXPECT_EQ(get(submatches, u"Item", { 0.0 }).value, Variant(std::u16string(1, char16_t(u'0' + index % 10))));
    }
}

// Later editions' additions are no part of the language: they fail, or are
// read as the third edition reads them.
TEST(RegExp, PatternsOfTheThirdEdition)
{
    EXPECT_FALSE(execute(u"(?<=a)b", {}, u"ab"));
    EXPECT_FALSE(execute(u"(?<name>a)", {}, u"a"));
    EXPECT_EQ(execute(u"\\s", {}, u"\uFEFF"), std::vector<FoundMatch> {}); // white space only from the fifth edition on
    EXPECT_EQ(execute(u"\\p{L}", {}, u"p{L}"), (std::vector<FoundMatch> { { 0, u"p{L}", {} } }));
}

TEST(RegExp, LongAndRunawaySearches)
{
    // Deep backtracking over a long subject: more than the JIT's stack.
    std::u16string long_subject(100000, u'a');
    long_subject += u"b";
    auto matches = execute(u"(a|c)*b", {}, long_subject);
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 1u);
    EXPECT_EQ((*matches)[0].value.size(), long_subject.size());

    // Exponential backtracking ends at PCRE2's match limit: a failure.
    std::u16string runaway = std::u16string(40, u'a') + u"cb";
    EXPECT_FALSE(execute(u"(a+)+b", {}, runaway));
    EXPECT_FALSE(replace(u"(a+)+b", {}, runaway, u""));
}

}
