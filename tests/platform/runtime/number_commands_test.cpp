/*
 * Pins the runtime's number formatting, its seeded pseudo-random generator and its two millisecond
 * clocks. The random tests fix the exact sequence from seed 1, check that both range ends are
 * inclusive, check that reseeding without a seed in quick succession still gives distinct
 * sequences, and check that seeding on one thread leaves another thread's generator untouched.
 */
#include "platform/runtime/number_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace runtime;

namespace {

TEST(FormatNumber, RoundsHalvesAwayFromZeroAndPads)
{
    // Halves round away from zero, so 12.25 gives 12.3 and -12.35 gives -12.4. -0.04 rounds to
    // zero and prints without a sign. Separators group the integer part by threes after rounding,
    // so 999.96 becomes 1,000.0.
    struct Case {
        double number;
        int decimals;
        bool separators;
        Text expected;
    } const cases[] = {
        { 12.34, 1, false, "12.3" },
        { 12.35, 1, false, "12.4" },
        { 12.25, 1, false, "12.3" },
        { 12.0, 1, false, "12.0" },
        { 0.0, 1, false, "0.0" },
        { -1.0, 1, false, "-1.0" },
        { -12.35, 1, false, "-12.4" },
        { -0.04, 1, false, "0.0" },
        { 0.05, 1, false, "0.1" },
        { 2.5, 0, false, "3" },
        { 1234567.891, 2, true, "1,234,567.89" },
        { 1234567.891, 2, false, "1234567.89" },
        { 999.96, 1, true, "1,000.0" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(format_number(c.number, c.decimals, c.separators), c.expected) << c.number;
}

TEST(Random, GeneratorSequenceFromAGivenSeed)
{
    seed_random(1);
    // state 1 -> 1 * 214013 + 2531011 = 2745024 -> bits 16..30 = 41
    EXPECT_EQ(random_in_range(0, 32767), 41);
    EXPECT_EQ(random_in_range(0, 32767), 18467);
    EXPECT_EQ(random_in_range(0, 32767), 6334);
}

TEST(Random, BothBoundsComeOutAndNothingElse)
{
    seed_random();
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(random_in_range(1, 16));
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 16);
    // An inverted range, with low 5 and high 4, returns the low bound instead of failing.
    EXPECT_EQ(random_in_range(5, 4), 5);
}

TEST(Random, SeedingsWithinOneMillisecondDiffer)
{
    auto draw = [] {
        seed_random();
        Text digits;
        for (int i = 0; i < 10; ++i)
            digits += static_cast<char>('a' + random_in_range(0, 15));
        return digits;
    };
    std::set<Text> draws;
    for (int i = 0; i < 50; ++i)
        draws.insert(draw());
    EXPECT_EQ(draws.size(), 50u);
}

TEST(Random, EachThreadHasItsOwnGenerator)
{
    seed_random(7);
    int first = random_in_range(0, 32767);
    seed_random(7);
    // The worker reseeds and draws on its own generator. If the generators were shared, the main
    // thread's next draw would differ from first.
    std::thread([] {
        seed_random(99);
        random_in_range(0, 32767);
    }).join();
    EXPECT_EQ(random_in_range(0, 32767), first);
}

TEST(Clocks, AdvanceTogether)
{
    std::int64_t start = monotonic_milliseconds();
    std::int32_t boot_start = milliseconds_since_boot();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(monotonic_milliseconds() - start, 30);
    EXPECT_GE(static_cast<std::int32_t>(milliseconds_since_boot() - boot_start), 30);
}

}
