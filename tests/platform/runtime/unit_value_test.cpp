/*
 * Checks how UnitValue converts and compares. Text starting with digits converts to that number,
 * so "1000ms" gives 1000. Bytes convert to text up to their first NUL. An empty value gives 0,
 * empty text and no bytes.
 */
#include "platform/runtime/unit_value.h"

#include <gtest/gtest.h>

using runtime::ByteSet;
using runtime::Text;
using runtime::UnitValue;

namespace {

TEST(UnitValue, ConvertsToTheFormTheReaderAsksFor)
{
    struct Case {
        char const* what;
        UnitValue value;
        std::int32_t integer;
        Text text;
        ByteSet bytes;
    } const cases[] = {
        { "nothing", UnitValue(), 0, "", {} },
        { "integer", UnitValue(-35), -35, "-35", { '-', '3', '5' } },
        { "text", UnitValue("关于"), 0, "关于", { 0xB9, 0xD8, 0xD3, 0xDA } },
        { "number text", UnitValue("1000ms"), 1000, "1000ms", { '1', '0', '0', '0', 'm', 's' } },
        { "bytes with a NUL", UnitValue(ByteSet { 'a', 0, 'b' }), 0, "a", { 'a', 0, 'b' } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.value.to_int(), c.integer) << c.what;
        EXPECT_EQ(c.value.to_text(), c.text) << c.what;
        EXPECT_EQ(c.value.to_bytes(), c.bytes) << c.what;
    }
}

// Equality looks at the held kind as well as the contents: text "1" is not the integer 1, bytes
// are not the same text, and an empty value is not 0 but does equal another empty value.
TEST(UnitValue, ComparesWithoutConverting)
{
    EXPECT_TRUE(UnitValue(1) == 1);
    EXPECT_TRUE(UnitValue(0) != 1);
    EXPECT_FALSE(UnitValue("1") == 1);
    EXPECT_TRUE(UnitValue("岚桐FM") == "岚桐FM");
    EXPECT_TRUE(UnitValue("岚桐FM") == Text("岚桐FM"));
    EXPECT_FALSE(UnitValue(ByteSet { 'x' }) == "x");
    EXPECT_FALSE(UnitValue() == 0);
    EXPECT_TRUE(UnitValue() == UnitValue());
}

}
