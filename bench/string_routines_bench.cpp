// Each string routine on an 80-character text through the whole call path,
// against the same operation written plainly in C++ on a std::string in the
// same process. Routines that change their text in place get it back before
// every call, and so does the plain version, so both pay the same 80-byte
// copy. The ratio printed for each is the figure to watch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// 80 characters: blanks at both ends and in runs, letters of both cases,
// digits, punctuation and commas for the field routines.
const std::string sample = [] {
    // The resize below fixes the length at exactly 80 whatever the literal's own length: a longer
    // one is cut, a shorter one padded. The plain versions of GETLINE and EXTRACT index and search
    // this text directly, so an edit must keep at least 60 characters and three commas.
    std::string s = "   The Quick Brown Fox, 1234 jumps,    over the LAZY dog; 56 times,     and again.";
    s.resize(80, ' ');
    return s;
}();

// What a routine benchmark needs: its arguments, and what to put back before
// each call (nothing for routines that leave their text alone).
struct Prepared {
    // In the order the routine takes its parameters; run_routine passes the whole list on each
    // call.
    std::vector<host::Arg> args;
    // Left empty when there is nothing to put back; run_routine tests it before calling.
    std::function<void()> restore;
};
using Prepare = std::function<Prepared(host::Caller&)>;

// Puts the sample text back into a string variable without going through
// BASIC's assignment, as a copy of 80 bytes.
std::function<void()> restorer(host::Caller& caller, const host::StringVar& text, std::string original) {
    // The returned closure holds a reference to the machine's memory and a fixed offset, so it
    // must not outlive the machine, and the string's text must stay where it was when the closure
    // was made. The original text is moved into the closure, which owns it.
    auto& mem = caller.machine().memory();
    const std::uint16_t segment = caller.segment();
    const std::uint16_t offset = text.text_offset();
    return [&mem, segment, offset, original = std::move(original)] {
        mem.write_block(segment, offset,
                        std::span(reinterpret_cast<const std::uint8_t*>(original.data()), original.size()));
    };
}

// Builds the common argument list: the sample text first, then `rest` in its given order. The flag
// must match the case's own changes_text, or the two sides of the ratio would not do the same
// copying.
Prepared text_only(host::Caller& caller, std::vector<host::Arg> rest, bool changes_text) {
    auto text = caller.string_variable(sample);
    Prepared p;
    p.args.push_back(text);
    for (auto& a : rest) p.args.push_back(a);
    if (changes_text) p.restore = restorer(caller, text, sample);
    return p;
}

// Everything that can be done once is done before the timed loop: machine, library, caller,
// arguments and the lookup of the routine by name. The loop then times the restore, if there is
// one, and the call. The arguments are not rebuilt between passes, so later calls find output
// variables as the previous call left them.
void run_routine(benchmark::State& state, const char* name, const Prepare& prepare) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const Prepared p = prepare(caller);
    const auto& routine = caller.resolve(name);
    const std::span<const host::Arg> args(p.args);
    for (auto _ : state) {
        if (p.restore) p.restore();
        caller.call(routine, args);
        benchmark::ClobberMemory();
    }
}

// The plain versions work on a std::string the benchmark keeps; `work`
// returns something that depends on its result.
void run_plain(benchmark::State& state, bool changes_text,
               const std::function<std::size_t(std::string&)>& work) {
    // The string is refilled only when changes_text is set. With the flag false, a plain version
    // sees whatever the previous pass left, so it must either leave s alone or, like GETLINE and
    // SOUNDEX, overwrite it without reading it.
    std::string s = sample;
    s.reserve(256);
    for (auto _ : state) {
        if (changes_text) s.assign(sample);
        // Using the returned number keeps the compiler from dropping the work as having no effect.
        benchmark::DoNotOptimize(work(s));
        benchmark::ClobberMemory();
    }
}

// Control codes count as blanks too, not just the space. The cast matters where char is signed: a
// byte of 80h or more would be negative and pass the test.
bool blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The blank squeezing of BSQ written plainly: a run of 3 to 127 blanks as
// 80h and a count, two as A0h, one folded into the character before it.
std::string squeeze(const std::string& s) {
    // Example: three blanks become 80h 83h, and "The " followed by a letter becomes T, h, E5h, the
    // e (65h) with its top bit set. The cap of 127 keeps 80h plus the count within one byte; a run
    // of 130 is written as 127 and then 3.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t run = 0;
        while (i + run < s.size() && s[i + run] == ' ' && run < 127) ++run;
        if (run >= 3) {
            out.push_back('\x80');
            out.push_back(static_cast<char>(0x80 + run));
        } else if (run == 2) {
            out.push_back('\xA0');
        } else if (run == 1) {
            // A single blank can be folded only into a byte whose top bit is still free. At the
            // start of the text, or after a byte of 80h or more such as a count, it is written as
            // a plain blank.
            if (!out.empty() && static_cast<unsigned char>(out.back()) < 0x80)
                out.back() = static_cast<char>(out.back() | 0x80);
            else
                out.push_back(' ');
        } else {
            out.push_back(s[i]);
            // One character was copied, so the step at the end of the loop must be 1; left at 0,
            // the loop would never move on.
            run = 1;
        }
        i += run;
    }
    return out;
}

// The inverse of squeeze for text whose characters are all below 80h. It expects each count byte
// to be 80h or more, as squeeze writes them: 80h 84h gives four blanks.
std::string unsqueeze(const std::string& s) {
    std::string out;
    out.reserve(256);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // An 80h with no byte after it fails this test and is copied as it stands, so the read of
        // the count never passes the end.
        if (c == 0x80 && i + 1 < s.size()) {
            out.append(static_cast<unsigned char>(s[++i]) - 0x80u, ' ');
        } else if (c > 0x80) {
            // Covers two cases at once: E5h gives e and a blank, and A0h gives 20h and a blank,
            // which is the pair of blanks squeeze wrote.
            out.push_back(static_cast<char>(c - 0x80));
            out.push_back(' ');
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Entry b is what remains of b, placed in the high byte, after eight shifts, high bit first, with
// 1021h folded in each time a set bit leaves the top. Entry 1 starts as 0100h, reaches 8000h after
// seven shifts and ends as 1021h.
const std::array<std::uint16_t, 256> crc_table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        auto r = static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
        t[b] = r;
    }
    return t;
}();

// A 4000-byte screen image with the sample on line 5, for GETLINE.
std::string screen_image() {
    std::string image;
    for (int cell = 0; cell < 2000; ++cell) image += " \x07";
    for (std::size_t i = 0; i < 60; ++i) image[2 * (4 * 80 + i)] = sample[i];
    return image;
}

// One routine and its plain counterpart. changes_text steers only the plain side; the routine side
// restores its text if `prepare` set a restore function, so the two have to be kept in step by
// hand.
struct StringCase {
    const char* routine;
    Prepare prepare;
    bool changes_text;
    std::function<std::size_t(std::string&)> plain;
};

// The lambdas capture nothing, so tables they share are function-local statics: they outlive this
// call and are built once.
std::vector<StringCase> cases() {
    using host::Caller;
    std::vector<StringCase> c;
    c.push_back({"STRIP",
                 [](Caller& k) {
                     return text_only(k, {k.str(" "), k.integer_variable()}, true);
                 },
                 true,
                 [](std::string& s) {
                     s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
                     return s.size();
                 }});
    c.push_back({"STRIPBLANKS",
                 [](Caller& k) {
                     return text_only(k, {k.integer_variable(3), k.integer_variable()}, true);
                 },
                 true,
                 [](std::string& s) {
                     // base() turns the reverse iterator into the position just past the last
                     // non-blank. Cutting the tail first leaves less to move when the front goes.
                     // In a text of blanks alone, `last` is the beginning and the string ends up
                     // empty.
                     const auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
                     s.erase(last, s.end());
                     s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
                     return s.size();
                 }});
    c.push_back({"STRIPRANGE",
                 [](Caller& k) {
                     return text_only(
                         k, {k.integer_variable('0'), k.integer_variable('9'), k.integer_variable()}, true);
                 },
                 true,
                 [](std::string& s) {
                     s.erase(
                         std::remove_if(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }),
                         s.end());
                     return s.size();
                 }});
    c.push_back({"UPCASE", [](Caller& k) { return text_only(k, {}, true); }, true,
                 [](std::string& s) {
                     for (auto& ch : s)
                         if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
                     return s.size();
                 }});
    c.push_back({"LOCASE", [](Caller& k) { return text_only(k, {}, true); }, true,
                 [](std::string& s) {
                     for (auto& ch : s)
                         if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 0x20);
                     return s.size();
                 }});
    c.push_back({"REVERSE", [](Caller& k) { return text_only(k, {}, true); }, true,
                 [](std::string& s) {
                     std::reverse(s.begin(), s.end());
                     return s.size();
                 }});
    static const std::string table = [] {
        // Maps each byte b to 255 - b, so 41h becomes BEh and no byte maps to itself.
        std::string t(256, '\0');
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
        return t;
    }();
    c.push_back({"XLATE", [](Caller& k) { return text_only(k, {k.string_variable(table)}, true); }, true,
                 [](std::string& s) {
                     // Without the cast a byte of 80h or more could be a negative char and index
                     // far outside the table.
                     for (auto& ch : s) ch = table[static_cast<unsigned char>(ch)];
                     return s.size();
                 }});
    c.push_back({"TINSTR",
                 [](Caller& k) {
                     return text_only(k, {k.integer_variable(2), k.integer_variable()}, false);
                 },
                 false,
                 [](std::string& s) {
                     // Gives the position from zero of the first digit, 24 in the sample, or the
                     // length if there is none.
                     return static_cast<std::size_t>(
                         std::find_if(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) -
                         s.begin());
                 }});
    c.push_back({"EXTRACT",
                 [](Caller& k) {
                     return text_only(k,
                                      {k.string_variable(","), k.integer_variable(3), k.integer_variable(),
                                       k.integer_variable()},
                                      false);
                 },
                 false,
                 [](std::string& s) {
                     // Skips two commas to reach the third field: start goes from 0 to 23 to 35,
                     // and the next comma at 66 makes the length 31. A missing comma would turn
                     // npos + 1 into 0 and start again at the front.
                     std::size_t start = 0;
                     for (int field = 1; field < 3; ++field) start = s.find(',', start) + 1;
                     return s.find(',', start) - start;
                 }});
    static const std::string image = screen_image();
    c.push_back({"GETLINE",
                 [](Caller& k) {
                     auto buffer = k.string_variable(image);
                     Prepared p;
                     // The routine is given the image's address as an integer, not the string. The
                     // cast keeps the same 16 bits, so an offset above 32767 is passed as a
                     // negative number.
                     p.args = {k.integer_variable(static_cast<std::int16_t>(buffer.text_offset())),
                               k.integer_variable(5), k.string_variable(std::string(80, ' ')),
                               k.integer_variable()};
                     return p;
                 },
                 false,
                 [](std::string& s) {
                     std::string line(80, ' ');
                     for (std::size_t i = 0; i < 80; ++i) line[i] = image[2 * (4 * 80 + i)];
                     // For a line of blanks alone npos + 1 is 0, which erases it all.
                     line.erase(line.find_last_not_of(' ') + 1);
                     s.assign(line);
                     return s.size();
                 }});
    c.push_back({"BSQ", [](Caller& k) { return text_only(k, {k.integer_variable()}, true); }, true,
                 [](std::string& s) {
                     s = squeeze(s);
                     return s.size();
                 }});
    // Made once, so BUSQ and BUSQLEN time only the expanding or counting. Both sides of each ratio
    // read this same text.
    static const std::string squeezed = squeeze(sample);
    c.push_back({"BUSQ",
                 [](Caller& k) {
                     Prepared p;
                     p.args = {k.string_variable(squeezed), k.string_variable(std::string(80, ' '))};
                     return p;
                 },
                 false,
                 [](std::string& s) {
                     // The input is `squeezed`, not s, so s needs no refill between passes.
                     s = unsqueeze(squeezed);
                     return s.size();
                 }});
    c.push_back(
        {"BUSQLEN",
         [](Caller& k) {
             Prepared p;
             p.args = {k.string_variable(squeezed), k.integer_variable()};
             return p;
         },
         false,
         [](std::string&) {
             std::size_t n = 0;
             for (std::size_t i = 0; i < squeezed.size(); ++i) {
                 const auto ch = static_cast<unsigned char>(squeezed[i]);
                 // Adds up the expanded length without building the text: the count for an 80h
                 // pair, 2 for a byte above 80h, 1 for others. The ++i steps over the count byte
                 // and relies on 80h never coming last, which holds for squeeze's output.
                 n += ch == 0x80 ? static_cast<unsigned char>(squeezed[++i]) - 0x80u : ch > 0x80 ? 2 : 1;
             }
             return n;
         }});
    c.push_back({"SOUNDEX",
                 [](Caller& k) {
                     return text_only(k, {k.string_variable(sample), k.integer_variable()}, false);
                 },
                 false,
                 [](std::string& s) {
                     // One digit for each letter from A to Z; 0 marks letters that write nothing.
                     static constexpr std::string_view codes = "01230120022455012623010202";
                     std::string code;
                     code.reserve(80);
                     char previous = 0;
                     for (char ch : sample) {
                         if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
                         if (ch < 'A' || ch > 'Z') {
                             // A character that is not a letter is remembered in place of a digit,
                             // so a blank between two letters of the same code lets both be
                             // written.
                             previous = ch;
                             continue;
                         }
                         const char digit = codes[static_cast<std::size_t>(ch - 'A')];
                         // Only a repeat directly after the same digit is dropped. In "Quick", Q
                         // writes 2, u and i set previous to 0, c writes 2 again and k is dropped,
                         // giving 22.
                         if (digit != '0' && digit != previous) code.push_back(digit);
                         previous = digit;
                     }
                     s.assign(code);
                     return s.size();
                 }});
    c.push_back({"ANY2DEC",
                 [](Caller& k) {
                     Prepared p;
                     p.args = {k.string_variable("1111111111111111"), k.integer_variable(2),
                               k.integer_variable(), k.integer_variable()};
                     return p;
                 },
                 false,
                 [](std::string&) {
                     static const std::string digits = "1111111111111111";
                     unsigned value = 0;
                     // Sixteen ones in base 2 make 65535, the largest value 16 bits hold.
                     std::from_chars(digits.data(), digits.data() + digits.size(), value, 2);
                     return std::size_t{value};
                 }});
    c.push_back({"DEC2ANY",
                 [](Caller& k) {
                     Prepared p;
                     // As a 16-bit integer, -1 has the same bits as the 65535 that the plain
                     // version converts, and in base 2 that takes all 16 characters of the result
                     // string.
                     p.args = {k.integer_variable(-1), k.integer_variable(2),
                               k.string_variable(std::string(16, ' ')), k.integer_variable()};
                     return p;
                 },
                 false,
                 [](std::string& s) {
                     // to_chars writes into existing characters and does not grow the string, so s
                     // is given its 16 places first; the result fills them exactly.
                     s.assign(16, ' ');
                     return static_cast<std::size_t>(
                         std::to_chars(s.data(), s.data() + s.size(), 65535u, 2).ptr - s.data());
                 }});
    c.push_back({"CHECKSUM", [](Caller& k) { return text_only(k, {k.integer_variable()}, false); }, false,
                 [](std::string& s) {
                     // Summing in a wide type and masking once gives the same low byte as wrapping
                     // at every step.
                     return std::accumulate(
                                s.begin(), s.end(), std::size_t{0},
                                [](std::size_t a, char ch) { return a + static_cast<unsigned char>(ch); }) &
                            0xFF;
                 }});
    c.push_back({"CRC",
                 [](Caller& k) {
                     return text_only(k, {k.integer_variable(), k.integer_variable()}, false);
                 },
                 false,
                 [](std::string& s) {
                     // Starts from zero and takes each byte from the high end: the CRC's high byte
                     // and the character pick the table entry. Both are below 256, so the index
                     // stays in range, and the cast drops the bits shifted past 16.
                     std::uint16_t crc = 0;
                     for (const char ch : s)
                         crc = static_cast<std::uint16_t>(
                             (crc << 8) ^ crc_table[(crc >> 8) ^ static_cast<unsigned char>(ch)]);
                     return std::size_t{crc};
                 }});
    return c;
}

// Registered at start-up: "BM_Routine/NAME" and its baseline "BM_Plain/NAME".
const bool registered = [] {
    // Both lists are static because the benchmarks run long after this initialiser returns: the
    // lambdas below keep references into `all`, and the ratios keep pointers into `names`.
    static std::vector<std::string> names;
    static const std::vector<StringCase> all = cases();
    // Without the full reserve, a growing vector would move its strings, and the character
    // pointers already handed out for short names would dangle.
    names.reserve(2 * all.size());
    for (const auto& c : all) {
        names.push_back(std::string("BM_Routine/") + c.routine);
        names.push_back(std::string("BM_Plain/") + c.routine);
        // The routine's name is the last but one entry and the plain version's the last, so both
        // must be pushed before either is registered.
        benchmark::RegisterBenchmark(names[names.size() - 2].c_str(), [&c](benchmark::State& state) {
            run_routine(state, c.routine, c.prepare);
        });
        benchmark::RegisterBenchmark(names.back().c_str(), [&c](benchmark::State& state) {
            run_plain(state, c.changes_text, c.plain);
        });
        // The driver finds the measured times by these same names, so they must match the
        // registered ones exactly; a pair whose name is not found is not printed.
        bench::ratios().push_back({names[names.size() - 2].c_str(), names.back().c_str()});
    }
    return true;
}();

}  // namespace
