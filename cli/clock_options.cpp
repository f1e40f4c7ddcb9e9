/*
 * Registers the two clock options and later turns their strings, together with the epoch variable,
 * into the day count and time of day of a machine configuration. CLI11 fills the bound strings
 * while it parses, so add_clock_options must run before the parse and configure_clock after it.
 * The epoch is applied first and each option then overwrites its own half, which is what gives the
 * options precedence. With --time alone, the date stays as the configuration held it.
 */
#include "cli/clock_options.hpp"

#include <charconv>
#include <cstdint>

#include "machine/calendar.hpp"

namespace qbcall::cli {

namespace {

// Digits at s[at..at+n), as a number; nullopt when any is not a digit.
std::optional<int> digits(const std::string& s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The order of the tests matters: the size is checked before s[4] and s[7] are read, the three
// optionals before they are dereferenced, and the month before days_in_month receives it.
// "2024-04-31" has the right shape but fails on the last test.
std::optional<std::int64_t> parse_date(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const auto y = digits(s, 0, 4);
    const auto m = digits(s, 5, 2);
    const auto d = digits(s, 8, 2);
    if (!y || !m || !d || *y < machine::calendar::first_year || *y > machine::calendar::last_year || *m < 1 ||
        *m > 12 || *d < 1 || *d > machine::calendar::days_in_month(*y, *m))
        return std::nullopt;
    return machine::calendar::days_from_civil(*y, *m, *d);
}

std::optional<std::chrono::milliseconds> parse_time(const std::string& s) {
    if ((s.size() != 8 && s.size() != 11) || s[2] != ':' || s[5] != ':' || (s.size() == 11 && s[8] != '.'))
        return std::nullopt;
    const auto h = digits(s, 0, 2);
    const auto m = digits(s, 3, 2);
    const auto sec = digits(s, 6, 2);
    const auto cc = s.size() == 11 ? digits(s, 9, 2) : std::optional<int>(0);
    if (!h || !m || !sec || !cc || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
    // 01:02:03.45 gives (1 * 60 + 2) * 60 + 3 = 3723 seconds, so 3723000 + 45 * 10 = 3723450 ms.
    return std::chrono::milliseconds(((*h * 60LL + *m) * 60 + *sec) * 1000 + *cc * 10);
}

}  // namespace

void add_clock_options(CLI::App& run, ClockOptions& options) {
    run.add_option("--date", options.date,
                   "the date at power-on, for DATE$, DOS and new files' stamps (default: SOURCE_DATE_EPOCH's "
                   "when set, else today's)")
        ->type_name("YYYY-MM-DD");
    run.add_option("--time", options.time,
                   "the time of day at power-on, for TIME$, TIMER and the BIOS tick count (default: "
                   "SOURCE_DATE_EPOCH's when set, else now)")
        ->type_name("HH:MM:SS[.cc]");
}

// Stops at the first bad value; what was stored in config before it, such as the epoch's date,
// stays there.
std::optional<std::string> configure_clock(const ClockOptions& options, machine::MachineConfig& config,
                                           const char* source_date_epoch) {
    // A variable that is set but empty counts as not set.
    const bool epoch = source_date_epoch != nullptr && *source_date_epoch != '\0';
    if (epoch) {
        const std::string text = source_date_epoch;
        std::int64_t seconds = -1;
        // from_chars stops at the first character that is no digit, so the end pointer is compared
        // as well: "12x" parses as 12 but is refused.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        const std::int64_t first = machine::calendar::days_from_civil(machine::calendar::first_year, 1, 1);
        const std::int64_t last = machine::calendar::days_from_civil(machine::calendar::last_year, 12, 31);
        if (ec != std::errc{} || end != text.data() + text.size() || seconds < first * 86400 ||
            seconds >= (last + 1) * 86400)
            return "SOURCE_DATE_EPOCH: expected seconds since 1970-01-01 00:00 UTC for a date in " +
                   std::to_string(machine::calendar::first_year) + "-" +
                   std::to_string(machine::calendar::last_year) + ", got " + text;
        config.date = seconds / 86400;
        config.time_of_day = std::chrono::milliseconds(seconds % 86400 * 1000);
    }
    if (!options.date.empty()) {
        const auto days = parse_date(options.date);
        if (!days)
            return "--date: expected YYYY-MM-DD, a day from " +
                   std::to_string(machine::calendar::first_year) + " to " +
                   std::to_string(machine::calendar::last_year) + ", got " + options.date;
        // With the epoch in use its time of day is kept under the new date.
        config.date = *days;
        // A date alone starts at midnight, unless the time is given too.
        if (options.time.empty() && !epoch) config.time_of_day = std::chrono::milliseconds(0);
    }
    if (!options.time.empty()) {
        const auto t = parse_time(options.time);
        if (!t)
            return "--time: expected HH:MM:SS or HH:MM:SS.cc (00:00:00 to 23:59:59.99), got " + options.time;
        config.time_of_day = *t;
    }
    return std::nullopt;
}

}  // namespace qbcall::cli
