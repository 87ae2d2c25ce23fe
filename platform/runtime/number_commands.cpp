/*
 * Formats numbers, runs a per-thread linear congruential generator and reads the system clocks.
 * format_number rounds by scaling, then rewrites the "%.13g" text to pad the decimals and add
 * separators. seed_random mixes the boot clock with an atomic process-wide offset, so threads that
 * seed together get different states.
 */
#include "platform/runtime/number_commands.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace runtime {

namespace {

// Per thread, so the threads' sequences do not interfere.
thread_local std::uint32_t t_random_state = 1;
std::atomic<std::uint32_t> g_seed_offset { 0 };

std::int64_t clock_milliseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    // Truncates nanoseconds to whole milliseconds.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

Text with_thousands_separators(Text const& digits)
{
    Text result;
    // The first group holds digits mod 3 digits: "1234567" has leading 1, so commas go before
    // indexes 1 and 4, giving "1,234,567"; for "123456" a comma goes before index 3 only.
    int leading = static_cast<int>(digits.size()) % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (static_cast<int>(i) - leading) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return result;
}

}

Text format_number(double number, int decimals, bool thousands_separators)
{
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(number)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.13g", number);
        return buffer;
    }
    double scale = std::pow(10.0, decimals);
    // Works on the magnitude, with the sign added back at the end. The 1e-12 lifts a product that
    // lands just below a half, as binary fractions can, up to it.
    double scaled = std::fabs(number) * scale + 1e-12;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5)
        whole += 1;
    double rounded = whole / scale;

    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.13g", rounded);
    Text written = buffer;
    // The exponent form, which "%.13g" gives for very large or very small values, is returned
    // without padding or separators.
    if (written.find_first_of("eE") == Text::npos) {
        size_t point = written.find('.');
        Text integer_part = written.substr(0, point);
        Text fraction = point == Text::npos ? Text() : written.substr(point + 1);
        if (static_cast<int>(fraction.size()) < decimals)
            fraction.append(decimals - fraction.size(), '0');
        if (thousands_separators)
            integer_part = with_thousands_separators(integer_part);
        written = decimals > 0 ? integer_part + "." + fraction : integer_part;
    }
    // The sign is added only when the rounded magnitude is not zero: -0.004 with 2 places gives
    // "0.00".
    if (number < 0 && whole != 0)
        written.insert(written.begin(), '-');
    return written;
}

void seed_random(std::optional<int> seed)
{
    if (seed) {
        t_random_state = static_cast<std::uint32_t>(*seed);
        return;
    }
    auto counter = static_cast<std::uint32_t>(milliseconds_since_boot());
    std::uint32_t offset = g_seed_offset.load();
    // On failure offset is reloaded and the step recomputed. Each seeding uses the offset it
    // advanced, so concurrent seedings differ. With counter 1000 and offset 0 the state is 1000,
    // and the offset becomes 232 + 100 = 332.
    while (!g_seed_offset.compare_exchange_weak(offset, offset + ((counter + offset) % 256) + 100)) { }
    t_random_state = counter + offset;
}

int random_in_range(int low, int high)
{
    t_random_state = t_random_state * 214013u + 2531011u;
    // Values lie in 0 to 32767, so results never exceed low + 32767 however wide the range.
    std::int64_t value = (t_random_state >> 16) & 0x7FFF;
    // Computed in 64 bits so that extreme bounds cannot overflow.
    std::int64_t range = static_cast<std::int64_t>(high) - low + 1;
    if (range <= 0)
        return low;
    return static_cast<int>(low + value % range);
}

std::int32_t milliseconds_since_boot()
{
    // Goes through uint32 so the count wraps modulo 2^32 before being read as signed.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_milliseconds(CLOCK_BOOTTIME)));
}

std::int64_t monotonic_milliseconds() { return clock_milliseconds(CLOCK_MONOTONIC); }

}
