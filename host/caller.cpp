#include "host/caller.hpp"

#include <array>
#include <cstring>
#include <string>

namespace qbcall::host {

namespace {
constexpr std::size_t max_args = 16;
// Where the far call returns to in the caller's code segment.
constexpr std::uint16_t return_offset = 0x0100;

// Little-endian words stored from seg:off upwards, wrapping within the
// segment. Each word is one store of its own: the frame is read back at once
// by the routine's entry, and loads that each find one earlier store ready
// run without the stall a wider copy of the words would cause.
void write_words(machine::Memory& mem, std::uint16_t segment, std::uint16_t offset,
                 std::span<const std::uint16_t> words) {
    const machine::SegmentView stack(mem, segment);
    const auto run = stack.run(offset, 2 * words.size());
    if (run.size() == 2 * words.size()) [[likely]] {
        std::uint8_t* p = run.data();
        for (const std::uint16_t w : words) {
            const std::array<std::uint8_t, 2> le{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)};
            std::memcpy(p, le.data(), 2);
            p += 2;
        }
        return;
    }
    for (const std::uint16_t w : words) {
        stack.write16(offset, w);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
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
    if (args.size() != routine.arg_count || !routine.built() || args.size() > max_args) [[unlikely]]
        refuse(routine, args.size());

    const std::uint16_t mark = data_.heap_mark();
    std::array<std::uint16_t, max_args> temp_strings;
    std::uint16_t temp_count = 0;
    bool temporaries_made = false;

    // The stack as the pushes leave it, lowest address first: the far return
    // address (offset, then segment), then the argument offsets, the last
    // argument lowest. It goes into the segment as one block.
    const std::size_t n = args.size();
    std::array<std::uint16_t, max_args + 2> frame;
    frame[0] = return_offset;
    frame[1] = cpu_.cs;
    for (std::size_t i = 0; i < n; ++i) {
        const Arg& arg = args[i];
        std::uint16_t offset;
        if (arg.kind() == Arg::Kind::offset) [[likely]] {
            offset = arg.offset();
        } else {
            offset = materialise(arg, temp_count, temp_strings);
            temporaries_made = true;
        }
        frame[1 + n - i] = offset;
    }
    const std::uint16_t sp_before = cpu_.sp;
    cpu_.sp = static_cast<std::uint16_t>(cpu_.sp - 2 * (n + 2));
    write_words(machine().memory(), cpu_.ss, cpu_.sp, std::span<const std::uint16_t>(frame.data(), n + 2));
    cpu_.ds = cpu_.es = data_.segment();

    if (!temporaries_made) [[likely]] {
        library_->far_call(routine, cpu_);
    } else {
        // The temporaries go whichever way the routine ends.
        struct Temporaries {
            DataSegment& data;
            std::span<const std::uint16_t> strings;
            std::uint16_t mark;
            ~Temporaries() {
                for (const auto descriptor : strings) data.release_string(descriptor);
                data.release_to(mark);
            }
        } temporaries{data_, std::span<const std::uint16_t>(temp_strings.data(), temp_count), mark};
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
