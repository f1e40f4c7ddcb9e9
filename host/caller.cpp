/*
 * Turns a call by name into a far call with near offsets. Names are resolved to a RoutineInfo, the
 * arguments are checked and reduced to offsets in the data segment, and call_with_offsets makes
 * the call. Variables already have an offset; constants are first copied into that segment and
 * released afterwards. Variables and temporaries share one heap, so temporaries are given back by
 * returning to a mark taken before they were made.
 */
#include "host/caller.hpp"

#include <array>
#include <cstring>
#include <string>

namespace qbcall::host {

namespace {
constexpr std::size_t max_args = frame::max_args;

}  // namespace

Caller::Caller(frame::Library& library, std::uint16_t segment, DataSegmentLayout layout)
    : library_(&library),
      data_(library.machine().memory(), segment, layout),
      context_(library, library.machine(), cpu_, machine::SegmentView(library.machine().memory(), segment)) {
    // With DS, ES and SS equal, one 16-bit offset reaches the same byte as data or as stack.
    cpu_.ds = cpu_.es = cpu_.ss = segment;
    cpu_.cs = machine::memory_map::caller_code_segment;
    cpu_.sp = data_.initial_stack_pointer();
}

IntegerVar Caller::integer_variable(std::int16_t initial) {
    IntegerVar v(data_, data_.allocate(2));
    v.set(initial);
    return v;
}

StringVar Caller::string_variable(std::string_view initial) {
    // The new descriptor is zeroed, which reads as an empty string, so the assignment finds no old
    // text to release.
    StringVar v(data_, data_.new_descriptor());
    v.set(initial);
    return v;
}

IntegerArray Caller::integer_array(std::uint16_t count, std::int16_t initial) {
    IntegerArray a(data_, data_.allocate(static_cast<std::uint16_t>(2 * count)), count);
    for (std::uint16_t i = 0; i < count; ++i) a[i].set(initial);
    return a;
}

const frame::RoutineInfo& Caller::resolve(std::string_view name) const {
    const frame::RoutineInfo* routine = library_->registry().find(name);
    if (routine == nullptr) throw CallError("no library routine is named " + std::string(name));
    return *routine;
}

void Caller::call(std::string_view name, std::initializer_list<Arg> args) {
    call(resolve(name), std::span<const Arg>(args.begin(), args.size()));
}

void Caller::call(std::string_view name, std::span<const Arg> args) {
    call(resolve(name), args);
}

std::uint16_t Caller::materialise(const Arg& arg, std::uint16_t& count,
                                  std::span<std::uint16_t> temp_strings) {
    switch (arg.kind()) {
    case Arg::Kind::offset:
        return arg.offset();
    case Arg::Kind::integer_constant: {
        const std::uint16_t at = data_.allocate(2);
        data_.set_integer(at, arg.value());
        return at;
    }
    case Arg::Kind::string_constant: {
        const std::uint16_t descriptor = data_.new_descriptor();
        data_.assign(descriptor, arg.text());
        // Recorded only after the assignment succeeded; if that throws, release_to still takes
        // back a descriptor above the mark.
        temp_strings[count++] = descriptor;
        return descriptor;
    }
    }
    return 0;
}

void Caller::call(const frame::RoutineInfo& routine, std::span<const Arg> args) {
    const std::size_t n = args.size();
    // Checked before the loops, which index fixed arrays by argument number.
    if (n != routine.arg_count || !routine.built() || n > max_args) [[unlikely]]
        refuse(routine, n);
    frame::ArgOffsets offsets{};
    bool constants = false;
    for (std::size_t i = 0; i < n; ++i) {
        constants |= args[i].kind() != Arg::Kind::offset;
        // A constant yields 0 here, a placeholder that the second loop overwrites.
        offsets[i] = args[i].offset();
    }
    if (!constants) [[likely]] {
        call_with_offsets(routine, offsets, n);
        return;
    }
    // Constants and expressions travel as temporary copies, which go
    // whichever way the routine ends.
    struct Temporaries {
        DataSegment& data;
        std::uint16_t mark;
        std::array<std::uint16_t, max_args> strings{};
        std::uint16_t count = 0;
        // Runs on exceptions too. Strings go first, because release_string reads and clears
        // descriptors lying in the heap that release_to then gives back.
        ~Temporaries() {
            for (std::uint16_t i = 0; i < count; ++i) data.release_string(strings[i]);
            data.release_to(mark);
        }
    } temporaries{data_, data_.heap_mark()};
    // For ("AB", row, 80) with no freed block to reuse, the heap grows by 4 bytes for the
    // descriptor and 2 for the integer; row adds nothing.
    for (std::size_t i = 0; i < n; ++i)
        offsets[i] = materialise(args[i], temporaries.count, temporaries.strings);
    call_with_offsets(routine, offsets, n);
}

void Caller::refuse(const frame::RoutineInfo& routine, std::size_t given) {
    if (given != routine.arg_count) {
        throw CallError(std::string(routine.name) + " takes " + std::to_string(routine.arg_count) +
                        " argument" + (routine.arg_count == 1 ? "" : "s") + ", not " + std::to_string(given));
    }
    if (!routine.built())
        throw CallError(std::string(routine.name) + " is not available yet in this build of the library");
    // The count matches and the routine is built, so only the max_args limit is left.
    throw CallError("too many arguments");
}

}  // namespace qbcall::host
