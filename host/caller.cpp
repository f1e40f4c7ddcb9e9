#include "host/caller.hpp"

#include <array>
#include <cstring>
#include <string>

namespace qbcall::host {

namespace {
constexpr std::size_t max_args = 16;
// Where the far call returns to in the caller's code segment.
constexpr std::uint16_t return_offset = 0x0100;

void store_word(std::uint8_t* p, std::uint16_t w) {
    const std::array<std::uint8_t, 2> le{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
    std::memcpy(p, le.data(), 2);
}

// The pushes of a CALL: the argument offsets in CALL order, then the far
// return address. Lowest address first, the stack they leave is the return
// offset and segment, then the offsets with the last argument lowest.
// `offset_of(i)` is argument i's offset. Each word is a store of its own,
// straight into the segment where the frame does not wrap: the routine's
// entry reads the words back at once, and loads that each find one earlier
// store of their size run without the stall a wider copy would cause.
template <class OffsetOf>
void push_frame(machine::Memory& mem, machine::Registers& cpu, std::size_t n, OffsetOf offset_of) {
    const auto bytes = static_cast<std::uint16_t>(2 * (n + 2));
    cpu.sp = static_cast<std::uint16_t>(cpu.sp - bytes);
    const machine::SegmentView stack(mem, cpu.ss);
    const auto run = stack.run(cpu.sp, bytes);
    if (run.size() == bytes) [[likely]] {
        std::uint8_t* p = run.data();
        store_word(p, return_offset);
        store_word(p + 2, cpu.cs);
        for (std::size_t i = 0; i < n; ++i) store_word(p + 2 * (1 + n - i), offset_of(i));
        return;
    }
    stack.write16(cpu.sp, return_offset);
    stack.write16(static_cast<std::uint16_t>(cpu.sp + 2), cpu.cs);
    for (std::size_t i = 0; i < n; ++i)
        stack.write16(static_cast<std::uint16_t>(cpu.sp + 2 * (1 + n - i)), offset_of(i));
}
}  // namespace

Caller::Caller(frame::Library& library, std::uint16_t segment, DataSegmentLayout layout)
    : library_(&library), data_(library.machine().memory(), segment, layout) {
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

void Caller::call(std::string_view name, std::span<const Arg> args) { call(resolve(name), args); }

std::uint16_t Caller::materialise(const Arg& arg, std::uint16_t& count, std::span<std::uint16_t> temp_strings) {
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
        temp_strings[count++] = descriptor;
        return descriptor;
    }
    }
    return 0;
}

void Caller::call(const frame::RoutineInfo& routine, std::span<const Arg> args) {
    const std::size_t n = args.size();
    if (n != routine.arg_count || !routine.built() || n > max_args) [[unlikely]]
        refuse(routine, n);
    // Every argument a variable's own offset is the common case: the frame
    // goes out as the arguments come. Any constant among them makes the
    // frame again below, over the same bytes, once its temporaries exist.
    bool constants = false;
    const std::uint16_t sp_before = cpu_.sp;
    push_frame(machine().memory(), cpu_, n, [&](std::size_t i) {
        constants |= args[i].kind() != Arg::Kind::offset;
        return args[i].offset();
    });
    if (!constants) [[likely]] {
        cpu_.ds = cpu_.es = data_.segment();
        library_->far_call(routine, cpu_);
    } else {
        // Constants and expressions travel as temporary copies, which go
        // whichever way the routine ends.
        cpu_.sp = sp_before;
        struct Temporaries {
            DataSegment& data;
            std::uint16_t mark;
            std::array<std::uint16_t, max_args> strings{};
            std::uint16_t count = 0;
            ~Temporaries() {
                for (std::uint16_t i = 0; i < count; ++i) data.release_string(strings[i]);
                data.release_to(mark);
            }
        } temporaries{data_, data_.heap_mark()};
        std::array<std::uint16_t, max_args> offsets;
        for (std::size_t i = 0; i < n; ++i) offsets[i] = materialise(args[i], temporaries.count, temporaries.strings);
        push_frame(machine().memory(), cpu_, n, [&](std::size_t i) { return offsets[i]; });
        cpu_.ds = cpu_.es = data_.segment();
        library_->far_call(routine, cpu_);
    }
    if (cpu_.sp != sp_before) [[unlikely]] {
        cpu_.sp = sp_before;
        throw CallError(std::string(routine.name) + " did not remove exactly its arguments from the stack");
    }
}

void Caller::refuse(const frame::RoutineInfo& routine, std::size_t given) {
    if (given != routine.arg_count) {
        throw CallError(std::string(routine.name) + " takes " + std::to_string(routine.arg_count) +
                        " argument" + (routine.arg_count == 1 ? "" : "s") + ", not " + std::to_string(given));
    }
    if (!routine.built())
        throw CallError(std::string(routine.name) + " is not available yet in this build of the library");
    throw CallError("too many arguments");
}

}  // namespace qbcall::host
