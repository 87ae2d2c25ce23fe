#include "platform/com/expression_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "reg_exp_runner.h"

using namespace com;
using namespace com::testing;

namespace {

// More patterns than the store keeps, in turn, some alike but for their
// options: each run must find what its own pattern and options find,
// whichever expressions were put out of the store in between.
TEST(ExpressionCache, RunsStayRightWhenPatternsComeAndGo)
{
    struct Case {
        std::u16string pattern;
        Options options;
        std::optional<int> count; // nothing: the pattern cannot be used
    } const cases[] = {
        { u"a", {}, 1 },
        { u"a", { .ignore_case = true, .global = true }, 2 },
        { u"a", { .global = true }, 1 },
        { u"^b", { .multiline = true, .global = true }, 1 },
        { u"^b", { .global = true }, 0 },
        { u"(", {}, std::nullopt },
        { u"[ab]", { .global = true }, 2 },
        { u"(A)(\\n)", {}, 1 },
        { u"x", {}, 0 },
    };
    std::u16string const subject = u"aA\nb";
    auto run_all = [&] {
        for (int round = 0; round < 3; ++round) {
            for (auto const& c : cases) {
                auto matches = execute(c.pattern, c.options, subject);
                ASSERT_EQ(matches.has_value(), c.count.has_value()) << readable(c.pattern);
                if (matches) {
                    EXPECT_EQ(int(matches->size()), *c.count) << readable(c.pattern) << " round " << round;
                }
            }
        }
    };
    run_all();
    std::thread(run_all).join();
}

}
