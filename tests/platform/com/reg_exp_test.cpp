#include "platform/com/reg_exp.h"

#include <gtest/gtest.h>

#include "reg_exp_runner.h"
#include "tests/support/heap_usage.h"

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

// A collection of `count` matches of -(\d): match i stands at 2 * i, its
// group the digit i % 10.
Ref<Object> collection_of(int count)
{
    std::u16string subject;
    for (int i = 0; i < count; ++i)
        subject += std::u16string(u"-") + char16_t(u'0' + i % 10);
    Ref<Object> reg_exp = make_reg_exp(u"-(\\d)", { .global = true });
    return std::get<Ref<Object>>(call(reg_exp, u"Execute", { subject }).value);
}

// Item(index) of a collection (none when it fails), and how far the heap
// grew while it was taken: by the objects that the call made.
struct TakenItem {
    Ref<Object> match;
    long long heap_growth = 0;
};

TakenItem take_item(Ref<Object> const& collection, int index)
{
    Variant argument = double(index);
    long long const before = static_cast<long long>(test_support::heap_in_use());
    InvokeResult item = collection->Invoke(u"Item", InvokeKind::property_get, std::span(&argument, 1));
    long long const growth = static_cast<long long>(test_support::heap_in_use()) - before;
    auto const* match = std::get_if<Ref<Object>>(&item.value);
    return { match ? *match : nullptr, growth };
}

// Collections short and long, read in any order across the edges of the
// blocks in which a match's objects are made: each match answers for
// itself and is the same object whenever it is asked for, and the first read
// in a block makes the objects of that block's matches, no more.
TEST(RegExp, MatchesOfAnyCollectionInAnyOrder)
{
    // What one match's objects take on the heap: their share of a full
    // block's.
    double const heap_per_match = take_item(collection_of(1024), 0).heap_growth / 1024.0;
    ASSERT_GT(heap_per_match, 0);

    struct Read {
        int index;
        int objects_made; // matches whose objects the read makes
    };
    struct Case {
        int count;
        std::vector<Read> reads;
    } const cases[] = {
        { 0, {} },
        { 1, { { 0, 1 }, { 0, 0 } } },
        { 3, { { 2, 3 }, { 0, 0 }, { 1, 0 }, { 2, 0 } } }, // a short list makes its three, not a block
        { 1023, { { 1022, 1023 }, { 0, 0 }, { 511, 0 } } },
        { 1024, { { 1023, 1024 }, { 0, 0 }, { 1023, 0 } } },
        { 1025, { { 1024, 1 }, { 1023, 1024 }, { 0, 0 }, { 1024, 0 } } }, // the last block: the one match left
        { 2049, { { 2048, 1 }, { 1024, 1024 }, { 1023, 1024 }, { 0, 0 }, { 2047, 0 }, { 2048, 0 }, { 1, 0 } } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " matches");
        Ref<Object> collection = collection_of(c.count);
        ASSERT_EQ(get(collection, u"Count").value, Variant(double(c.count)));
        EXPECT_EQ(get(collection, u"Item", { double(c.count) }).status, DISP_E_BADINDEX);
        for (Read const read : c.reads) {
            SCOPED_TRACE(::testing::Message() << "item " << read.index);
            TakenItem const taken = take_item(collection, read.index);
            ASSERT_TRUE(taken.match);
            // Twice the objects' share leaves room for the allocator's rounding.
            EXPECT_LE(taken.heap_growth, 2 * read.objects_made * heap_per_match);
            EXPECT_EQ(take_item(collection, read.index).match, taken.match);
            std::u16string const digit(1, char16_t(u'0' + read.index % 10));
            EXPECT_EQ(get(taken.match, u"Value").value, Variant(u"-" + digit));
            EXPECT_EQ(get(taken.match, u"FirstIndex").value, Variant(2.0 * read.index));
            Ref<Object> submatches = std::get<Ref<Object>>(get(taken.match, u"SubMatches").value);
            EXPECT_EQ(get(submatches, u"Item", { 0.0 }).value, Variant(digit));
        }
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
