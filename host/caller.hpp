// The caller model: what a compiled BASIC program provides around a CALL.
//
// A Caller owns a data segment with variables, strings and a stack, and calls
// library routines by name as BASIC does: it pushes the offset of each
// argument in CALL order, makes the far call and checks on return that the
// routine removed exactly its arguments. Constants and expressions travel as
// BASIC sends them, as the offset of a temporary copy that is freed after the
// call, so a routine's results never come back into them.
//
//   Caller caller(library);
//   auto row = caller.integer_variable(1);
//   caller.call("QPRINT", {caller.str("AB"), row, caller.integer(80)});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/library.hpp"
#include "host/data_segment.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::host {

// A call that could not be made: unknown routine, wrong argument count or
// routine not built yet. (The stack cannot come back unbalanced: the
// library's return puts SP back as RETF 2n does, whatever the routine did.)
class CallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Caller;

// One argument of a CALL: a variable's offset, or a constant to be copied
// into a temporary.
class Arg {
public:
    enum class Kind { offset, integer_constant, string_constant };

    static Arg at(std::uint16_t offset) { return Arg(Kind::offset, offset, 0, {}); }
    static Arg integer_constant(std::int16_t value) { return Arg(Kind::integer_constant, 0, value, {}); }
    static Arg string_constant(std::string_view text) { return Arg(Kind::string_constant, 0, 0, text); }

    Kind kind() const { return kind_; }
    std::uint16_t offset() const { return offset_; }
    std::int16_t value() const { return value_; }
    std::string_view text() const { return text_; }

private:
    Arg(Kind kind, std::uint16_t offset, std::int16_t value, std::string_view text)
        : kind_(kind), offset_(offset), value_(value), text_(text) {}
    Kind kind_;
    std::uint16_t offset_;
    std::int16_t value_;
    std::string_view text_;
};

// Handles of the caller's variables. They convert to an Arg that passes the
// variable itself (its offset), so a routine's results land in it.
class IntegerVar {
public:
    IntegerVar(DataSegment& ds, std::uint16_t offset) : ds_(&ds), offset_(offset) {}
    std::int16_t get() const { return ds_->integer(offset_); }
    std::uint16_t get_unsigned() const { return static_cast<std::uint16_t>(get()); }
    void set(std::int16_t v) { ds_->set_integer(offset_, v); }
    std::uint16_t offset() const { return offset_; }
    operator Arg() const { return Arg::at(offset_); }

private:
    DataSegment* ds_;
    std::uint16_t offset_;
};

class StringVar {
public:
    StringVar(DataSegment& ds, std::uint16_t descriptor) : ds_(&ds), descriptor_(descriptor) {}
    std::string get() const { return ds_->text(descriptor_); }
    void set(std::string_view text) { ds_->assign(descriptor_, text); }
    std::uint16_t descriptor() const { return descriptor_; }
    std::uint16_t length() const { return ds_->string_length(descriptor_); }
    std::uint16_t text_offset() const { return ds_->string_offset(descriptor_); }
    operator Arg() const { return Arg::at(descriptor_); }

private:
    DataSegment* ds_;
    std::uint16_t descriptor_;
};

class IntegerArray {
public:
    IntegerArray(DataSegment& ds, std::uint16_t offset, std::uint16_t count)
        : ds_(&ds), offset_(offset), count_(count) {}
    std::uint16_t size() const { return count_; }
    std::uint16_t offset() const { return offset_; }  // VARPTR of element 0
    IntegerVar operator[](std::uint16_t i) const {
        return IntegerVar(*ds_, static_cast<std::uint16_t>(offset_ + 2 * i));
    }
    std::uint8_t byte(std::uint16_t i) const {
        return ds_->memory().read8(ds_->segment(), static_cast<std::uint16_t>(offset_ + i));
    }

private:
    DataSegment* ds_;
    std::uint16_t offset_;
    std::uint16_t count_;
};

class Caller {
public:
    explicit Caller(frame::Library& library, std::uint16_t segment = machine::memory_map::caller_data_segment,
                    DataSegmentLayout layout = {});

    frame::Library& library() { return *library_; }
    machine::Machine& machine() { return library_->machine(); }
    DataSegment& data() { return data_; }
    std::uint16_t segment() const { return data_.segment(); }

    // Variables.
    IntegerVar integer_variable(std::int16_t initial = 0);
    StringVar string_variable(std::string_view initial = {});
    IntegerArray integer_array(std::uint16_t count, std::int16_t initial = 0);

    // Arguments passed as constants or expressions: a temporary copy.
    static Arg integer(std::int16_t value) { return Arg::integer_constant(value); }
    static Arg str(std::string_view text) { return Arg::string_constant(text); }

    // CALL name(args...). Throws CallError when the call cannot be made.
    void call(std::string_view name, std::initializer_list<Arg> args);
    void call(std::string_view name, std::span<const Arg> args);
    void call(const frame::RoutineInfo& routine, std::span<const Arg> args);
    // CALL with every argument passed by reference: the first `count` of
    // `offsets` are the offsets pushed, in CALL order (what a compiled CALL
    // pushes once its temporaries are made), the rest 0. The Arg forms end
    // here.
    // Inline, with the library's entry, into the caller's own path.
    [[gnu::always_inline]] void call_with_offsets(const frame::RoutineInfo& routine,
                                                  const frame::ArgOffsets& offsets, std::size_t count) {
        if (count != routine.arg_count || !routine.built() || count > frame::max_args) [[unlikely]]
            refuse(routine, count);
        // DS and ES hold the data segment from the start: the frame puts
        // DS back after every call, and nothing changes ES.
        library_->call(routine, context_, offsets, return_offset);
    }
    const frame::RoutineInfo& resolve(std::string_view name) const;

    // The CPU as the caller sees it between calls.
    const machine::Registers& cpu() const { return cpu_; }

private:
    [[noreturn]] static void refuse(const frame::RoutineInfo& routine, std::size_t given);
    // Where the far call returns to in the caller's code segment.
    static constexpr std::uint16_t return_offset = 0x0100;
    std::uint16_t materialise(const Arg& arg, std::uint16_t& temp_strings_end,
                              std::span<std::uint16_t> temp_strings);

    frame::Library* library_;
    DataSegment data_;
    machine::Registers cpu_{};
    // What every call's routine is handed: cpu_ and a view of the data
    // segment, made once.
    frame::CallContext context_;
};

}  // namespace qbcall::host
