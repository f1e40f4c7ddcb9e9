// A string assignment in the data segment: the old block released, a new
// one taken at the top of the string space, the text copied in. The text
// given may lie in the segment itself (a piece of the target's own text, of
// another string, of a descriptor, of the free space above the top): every
// case must leave the segment exactly as the same assignment of a copy made
// elsewhere would, with the same free space and the same error.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/data_segment.hpp"
#include "machine/machine.hpp"

using namespace qbcall;

namespace {

// A run of bytes of the segment, the source of one piece of a text.
struct Range {
    std::uint16_t offset;
    std::uint16_t count;
};

struct AssignCase {
    const char* name;
    std::uint16_t segment;
    std::uint32_t stack_bytes;
    // What is in the string space before (on both machines alike).
    std::function<void(host::DataSegment&)> prepare;
    std::uint16_t target;
    // The pieces: the first always, the second for a concatenation.
    std::function<std::vector<Range>(const host::DataSegment&)> pieces;
    int error = 0;  // the BASIC error expected, 0 for none
};

void PrintTo(const AssignCase& k, std::ostream* os) {
    *os << k.name;
}

// Three string variables' descriptors, in the program's data.
constexpr std::uint16_t a = 0x0040, b = 0x0044, c = 0x0048;

Range text_of(const host::DataSegment& ds, std::uint16_t d, std::uint16_t skip = 0,
              std::uint16_t count = 0xFFFF) {
    const std::uint16_t length = ds.string_length(d);
    const std::uint16_t from = skip < length ? skip : length;
    return {static_cast<std::uint16_t>(ds.string_offset(d) + from),
            static_cast<std::uint16_t>(std::min<std::uint32_t>(count, length - from))};
}

void three_strings(host::DataSegment& ds) {
    ds.assign(a, "the quick brown fox jumps over the lazy dog");
    ds.assign(b, "HELLO");
    ds.assign(c, "0123456789");
}

// The string space filled with b's dead blocks until less than a block of
// 32 characters is left at the top, beside the three live strings.
void nearly_full(host::DataSegment& ds) {
    three_strings(ds);
    const std::string fill(32, 'f');
    while (ds.stack_base() - (ds.string_offset(b) + ds.string_length(b)) >= 36) ds.assign(b, fill);
}

// A string space of 3968 bytes (the stack takes the rest), `a` holding 2000
// characters of it.
void small_space(host::DataSegment& ds) {
    three_strings(ds);
    ds.assign(a, std::string(2000, 'a'));
}

// A segment whose last 32 KiB wrap round to the bottom of the 1 MiB, its
// string space's top just below that edge.
void top_at_the_edge(host::DataSegment& ds) {
    three_strings(ds);
    ds.assign(b, std::string(0x7F00, 'x'));
}

struct Outcome {
    std::vector<std::uint8_t> segment;  // all 64 KiB
    std::size_t free = 0;
    int error = 0;
    std::string before, value;
};

Outcome assign_on(const AssignCase& k, bool in_place) {
    // Both machines start at the same time of day: a segment at the top of
    // the 1 MiB wraps round onto the BIOS data area and its tick count.
    machine::MachineConfig config;
    config.time_of_day = std::chrono::milliseconds(0);
    machine::Machine m(config);
    host::DataSegment ds(m.memory(), k.segment);
    ds.lay_out_program(0x40, k.stack_bytes);
    k.prepare(ds);
    const std::vector<Range> ranges = k.pieces(ds);
    std::vector<std::string> copies;
    std::vector<std::string_view> views;
    for (const Range& r : ranges) {
        std::string bytes(r.count, '\0');
        for (std::uint16_t i = 0; i < r.count; ++i)
            bytes[i] =
                static_cast<char>(m.memory().read8(k.segment, static_cast<std::uint16_t>(r.offset + i)));
        copies.push_back(std::move(bytes));
        const auto* where = m.memory().linear_bytes().data() + machine::linear(k.segment, r.offset);
        views.emplace_back(reinterpret_cast<const char*>(where), r.count);
    }
    Outcome out;
    out.before = ds.text(k.target);
    try {
        if (in_place) {
            if (views.size() == 1)
                ds.assign(k.target, views[0]);
            else
                ds.assign(k.target, views[0], views[1]);
        } else {
            // The reference: the text made whole elsewhere first.
            std::string whole;
            for (const auto& s : copies) whole += s;
            ds.assign(k.target, whole);
        }
    } catch (const host::BasicError& e) {
        out.error = e.code();
    }
    out.free = ds.string_space_free();
    out.value = ds.text(k.target);
    for (std::uint32_t i = 0; i < 0x10000; ++i)
        out.segment.push_back(m.memory().read8(k.segment, static_cast<std::uint16_t>(i)));
    return out;
}

class StringAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(StringAssign, InPlaceLeavesTheSegmentAsACopyWould) {
    const AssignCase& k = GetParam();
    const Outcome reference = assign_on(k, false);
    const Outcome in_place = assign_on(k, true);
    EXPECT_EQ(reference.error, k.error);
    EXPECT_EQ(in_place.error, reference.error);
    if (k.error != 0) {
        EXPECT_EQ(in_place.value, in_place.before);  // a refused assignment changes nothing
    }
    EXPECT_EQ(in_place.value, reference.value);
    EXPECT_EQ(in_place.free, reference.free);
    // The first byte that differs, rather than 64 KiB of bytes.
    std::size_t differs = 0;
    while (differs < 0x10000 && in_place.segment[differs] == reference.segment[differs]) ++differs;
    EXPECT_EQ(differs, 0x10000u) << "first differing byte at offset " << differs;
}

const AssignCase assign_cases[] = {
    {"itself", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) { return std::vector<Range>{text_of(ds, a)}; }},
    {"its_own_tail", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) { return std::vector<Range>{text_of(ds, a, 4)}; }},
    {"its_own_head_and_itself", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{text_of(ds, a, 0, 3), text_of(ds, a)};
     }},
    {"another_and_itself", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{text_of(ds, b), text_of(ds, a, 10, 5)};
     }},
    {"another_string", 0x2000, 0x800, three_strings, b,
     [](const host::DataSegment& ds) { return std::vector<Range>{text_of(ds, a)}; }},
    // The target's own descriptor (written after the copy) and the old
    // block's owner word (written before it).
    {"its_own_descriptor", 0x2000, 0x800, three_strings, b,
     [](const host::DataSegment&) {
         return std::vector<Range>{Range{b, 4}};
     }},
    {"across_the_old_owner_word", 0x2000, 0x800, three_strings, c,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{Range{static_cast<std::uint16_t>(ds.string_offset(c) - 3), 6}};
     }},
    // Bytes above the top are where the new block goes.
    {"across_the_top", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{text_of(ds, c, 6),
                                   Range{static_cast<std::uint16_t>(ds.string_offset(c) + 10), 8}};
     }},
    {"empty", 0x2000, 0x800, three_strings, a,
     [](const host::DataSegment& ds) { return std::vector<Range>{text_of(ds, a, 0, 0)}; }},
    // A full string space is compacted; its texts move while a piece of one
    // is being assigned.
    {"full_compacts_its_own_tail", 0x2000, 0x800, nearly_full, a,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{text_of(ds, a, 1), text_of(ds, b)};
     }},
    // No room even compacted: "Out of string space", the old value kept.
    {"no_room_even_compacted", 0x2000, 0xF000, small_space, b,
     [](const host::DataSegment&) {
         return std::vector<Range>{Range{0x1000, 2000}};
     },
     14},
    // Room only once the target's old text is freed.
    {"room_only_in_the_old_block", 0x2000, 0xF000, small_space, a,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{Range{0x1000, 1900}, text_of(ds, a, 0, 50)};
     }},
    {"more_than_the_old_block_frees", 0x2000, 0xF000, small_space, a,
     [](const host::DataSegment&) {
         return std::vector<Range>{Range{0x1000, 4000}};
     },
     14},
    // A segment at the top of the 1 MiB: the new block runs past it.
    {"block_across_the_top_of_memory", 0xF800, 0x800, top_at_the_edge, c,
     [](const host::DataSegment& ds) {
         return std::vector<Range>{text_of(ds, a), text_of(ds, c)};
     }},
};

INSTANTIATE_TEST_SUITE_P(DataSegment, StringAssign, ::testing::ValuesIn(assign_cases),
                         [](const ::testing::TestParamInfo<AssignCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
