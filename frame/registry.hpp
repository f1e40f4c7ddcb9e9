// What the call frame knows of a routine: its name, arguments, source module
// and folder, entry point, and what the reference manual says of it; and the
// registry, a constant table of such entries that a library instance is
// given. The library's own 128 routines are put together above the routine
// families, in routines/registry.hpp; the frame names none of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qbcall::frame {

class CallContext;
using RoutineEntry = void (*)(CallContext&);

// How a routine uses one argument. Every argument is the offset of an
// INTEGER or of a string descriptor in the caller's data segment.
enum class ArgKind : std::uint8_t {
    value,            // INTEGER, the whole word read
    low_byte,         // INTEGER, only its low byte read
    result,           // INTEGER, written; its old value never read
    in_out,           // INTEGER, read and then possibly written
    string,           // string, read
    string_in_place,  // string whose characters are changed within its length
    text_result,      // string written from its text offset on, length not read
    first_char,       // string, only its first character used
    dos_name,         // string handed to DOS up to its CHR$(0)
    table,            // string used as a 256-byte translation table
    buffer,           // INTEGER whose value is the offset of a block in the segment
    block,            // INTEGER whose own offset starts a block (first array element)
    segment,          // INTEGER holding a paragraph number
    two_word_result,  // INTEGER, one half of a 32-bit result
};

enum class Direction : std::uint8_t { in, out, in_out };

struct Argument {
    std::string_view name;
    ArgKind kind = ArgKind::value;
    Direction direction = Direction::in;
    std::string_view meaning;

    bool is_string() const;
};

struct RoutineInfo {
    std::string_view name;
    std::uint8_t arg_count;
    std::string_view module;
    std::string_view folder;
    RoutineEntry entry = nullptr;  // null only for a routine that is not built
    std::span<const Argument> args;
    std::string_view summary;  // what it does, one sentence
    std::string_view reports;  // how it reports failure
    std::string_view changes;  // what it changes besides nothing
    std::string_view example;  // BASIC line that sets up the example CALL

    bool built() const { return entry != nullptr; }
};

// A family of routines: its folder and the title the reference manual gives it.
struct Family {
    std::string_view folder;
    std::string_view title;
};

class Registry {
public:
    // The routines in family order, and the families they belong to.
    constexpr Registry(std::span<const RoutineInfo> routines, std::span<const Family> families)
        : routines_(routines), families_(families) {}

    const RoutineInfo* find(std::string_view name) const;
    std::span<const RoutineInfo> all() const { return routines_; }
    std::span<const Family> families() const { return families_; }

private:
    std::span<const RoutineInfo> routines_;
    std::span<const Family> families_;
};

}  // namespace qbcall::frame
