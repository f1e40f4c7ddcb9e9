// The call frame of one routine call, and typed access to its arguments.
//
// A BASIC CALL pushes the 16-bit offset of each argument in the order
// written, then makes a far call. On entry the stack holds
//
//   SS:SP+0  return offset        SS:SP+4           offset of the last argument
//   SS:SP+2  return segment       SS:SP+4+2(n-k)    offset of argument k
//
// The routine pushes BP and copies SP into it, after which argument k lies at
// SS:BP+6+2(n-k). The offsets point into the caller's data segment (DS).
// Every address computed from them wraps at 64 KiB within that segment.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "frame/module_data.hpp"
#include "machine/machine.hpp"

namespace qbcall::frame {

class Library;

// The argument offsets of one call, argument 1 first. Routines take at most
// ten arguments, so a call never has more than max_args; entries past the
// call's own arguments are 0.
inline constexpr unsigned max_args = 16;
using ArgOffsets = std::array<std::uint16_t, max_args>;

// A BASIC string as a routine sees it: the two words of its descriptor, and
// its text in the caller's data segment. Characters are read and written in
// place; the offset of character i is text + i, wrapping within the segment.
class StringArg {
public:
    // `segment` is the view of the caller's data segment the call made, which
    // outlives every argument of that call; the argument keeps only a pointer
    // to it, so handing a string on copies three small values.
    StringArg(const machine::SegmentView& segment, std::uint16_t length, std::uint16_t text)
        : segment_(&segment), length_(length), text_(text) {}

    std::uint16_t length() const { return length_; }
    std::uint16_t text_offset() const { return text_; }
    bool empty() const { return length_ == 0; }

    std::uint8_t operator[](std::uint16_t i) const { return segment_->read8(offset_of(i)); }
    void set(std::uint16_t i, std::uint8_t value) { segment_->write8(offset_of(i), value); }
    std::uint16_t offset_of(std::uint16_t i) const { return static_cast<std::uint16_t>(text_ + i); }

    // The whole text as one host span when it lies in one piece (it neither
    // wraps its segment nor passes the top of the 1 MiB); otherwise an empty
    // span, and the routine goes character by character. Reads and writes
    // through it are exactly those of operator[] and set().
    std::span<std::uint8_t> contiguous() const {
        if (length_ == 0) return {};
        const auto run = segment_->run(text_, length_);
        if (run.size() < length_) return {};
        return run;
    }
    // The same as a pointer, nullptr where the text is not in one piece.
    std::uint8_t* in_place() const { return segment_->bytes_at(text_, length_); }

private:
    const machine::SegmentView* segment_;
    std::uint16_t length_;
    std::uint16_t text_;
};

class CallContext {
public:
    // Reads the argument offsets off the stack the far call left (BP already
    // pushed and copied from SP). DS is taken as the routine found it.
    CallContext(Library& library, machine::Machine& machine, machine::Registers& cpu, unsigned arg_count)
        : library_(&library),
          machine_(&machine),
          cpu_(&cpu),
          data_(machine.memory(), cpu.ds),
          arg_count_(arg_count),
          offsets_(&stacked_),
          stacked_{} {
        const unsigned cached = arg_count < max_args ? arg_count : max_args;
        // Argument k's slot is at BP + 6 + 2(n - k): the last argument lowest.
        // The slots are checked for a wrap once, as a block.
        const auto first_slot = static_cast<std::uint16_t>(cpu.bp + 6 + 2 * (arg_count_ - cached));
        const auto& mem = machine.memory();
        if (mem.contiguous_run(cpu.ss, first_slot) >= 2u * cached) [[likely]] {
            const std::uint8_t* slots = mem.run(cpu.ss, first_slot, 2u * cached).data();
            for (unsigned k = 1; k <= cached; ++k) {
                const std::uint8_t* w = slots + 2 * (cached - k);
                stacked_[k - 1] = static_cast<std::uint16_t>(w[0] | (w[1] << 8));
            }
        } else {
            for (unsigned k = 1; k <= cached; ++k) stacked_[k - 1] = stack_slot(k);
        }
    }
    // The same entry for a caller that has just pushed the frame itself:
    // `offsets` (arg_count of them, at most max_args) are the words it
    // pushed, which are what the stack would give back, so they are taken
    // as they are rather than read again. They outlive the call.
    CallContext(Library& library, machine::Machine& machine, machine::Registers& cpu, unsigned arg_count,
                const ArgOffsets& offsets)
        : library_(&library),
          machine_(&machine),
          cpu_(&cpu),
          data_(machine.memory(), cpu.ds),
          arg_count_(arg_count),
          offsets_(&offsets) {}
    CallContext(Library& library, machine::Registers& cpu, unsigned arg_count);
    // A context kept by a caller for all its calls: its registers and a view
    // of its data segment, made once. Library::call binds the arguments of
    // each call to it, which saves making the view and the context afresh
    // every time; the caller's DS must stay the view's segment.
    CallContext(Library& library, machine::Machine& machine, machine::Registers& cpu,
                const machine::SegmentView& data)
        : library_(&library),
          machine_(&machine),
          cpu_(&cpu),
          data_(data),
          arg_count_(0),
          offsets_(&stacked_),
          stacked_{} {}
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    Library& library() { return *library_; }
    machine::Machine& machine() { return *machine_; }
    machine::Memory& memory() { return data_.memory(); }
    ModuleData& data();

    // The caller's data segment, and the registers as the routine found them.
    std::uint16_t data_segment() const { return data_.segment(); }
    const machine::SegmentView& data_view() const { return data_; }
    const machine::Registers& cpu() const { return *cpu_; }
    unsigned arg_count() const { return arg_count_; }

    // The offset pushed for argument k (1-based). The offsets are read from
    // the stack once, on entry, as a routine loads them into its registers.
    // A routine names its arguments by constant k, so the test folds away.
    std::uint16_t arg_offset(unsigned k) const {
        if (k - 1 < max_args) [[likely]]
            return (*offsets_)[k - 1];
        return stack_slot(k);
    }
    static constexpr unsigned max_args = frame::max_args;

    // The words at the offsets of arguments K..., read as unsigned_value(K)...
    // would read them, with one check for all: where the highest of the
    // offsets leaves a whole word below the segment's end (and the top of
    // the 1 MiB), every word is a host load; otherwise each goes through the
    // wrapping accessor.
    template <unsigned... K>
    std::array<std::uint16_t, sizeof...(K)> unsigned_values() const {
        std::array<std::uint16_t, sizeof...(K)> words;
        if (unsigned_values_in_place<K...>(words)) [[likely]]
            return words;
        return {data_.read16(arg_offset(K))...};
    }
    // Only the first half of that: false, with `words` untouched, where any
    // of the words would wrap. It makes no call, for a routine's fast path
    // that must keep nothing across one.
    template <unsigned... K>
    bool unsigned_values_in_place(std::array<std::uint16_t, sizeof...(K)>& words) const {
        std::uint16_t highest = 0;
        ((highest = arg_offset(K) > highest ? arg_offset(K) : highest), ...);
        const std::uint8_t* base = data_.bytes_at(0, std::uint32_t{highest} + 2);
        if (base == nullptr) return false;
        words = {machine::load16(base + arg_offset(K))...};
        return true;
    }

    // Argument kinds.
    std::int16_t value(unsigned k) const { return static_cast<std::int16_t>(word(arg_offset(k))); }
    std::uint16_t unsigned_value(unsigned k) const { return word(arg_offset(k)); }
    std::uint8_t low_byte(unsigned k) const { return byte(arg_offset(k)); }
    void result(unsigned k, int value) { set_word(arg_offset(k), static_cast<std::uint16_t>(value)); }
    // The descriptor's two words: the length, then the offset of the text
    // (read as one where the descriptor does not wrap).
    StringArg string(unsigned k) {
        const auto descriptor = data_.get<std::uint32_t>(arg_offset(k));
        return StringArg(data_, static_cast<std::uint16_t>(descriptor),
                         static_cast<std::uint16_t>(descriptor >> 16));
    }
    std::uint8_t first_char(unsigned k) { return byte(dos_name(k)); }
    // DOS name and translation table: the text offset, handed on as it is.
    std::uint16_t dos_name(unsigned k) const { return word(static_cast<std::uint16_t>(arg_offset(k) + 2)); }
    std::uint16_t translation_table(unsigned k) const { return dos_name(k); }
    // Buffer address: the INTEGER's value is the offset of the block.
    std::uint16_t buffer(unsigned k) const { return unsigned_value(k); }
    // Block by reference: the argument's own offset starts the block.
    std::uint16_t block(unsigned k) const { return arg_offset(k); }
    std::uint16_t segment(unsigned k) const { return unsigned_value(k); }
    void two_word_result(unsigned low_k, unsigned high_k, std::uint32_t value) {
        result(low_k, static_cast<int>(value & 0xFFFFu));
        result(high_k, static_cast<int>(value >> 16));
    }

    // The caller's data segment, byte and word wise, wrapping at 64 KiB.
    std::uint8_t byte(std::uint16_t offset) const { return data_.read8(offset); }
    std::uint16_t word(std::uint16_t offset) const { return data_.read16(offset); }
    void set_byte(std::uint16_t offset, std::uint8_t v) { data_.write8(offset, v); }
    void set_word(std::uint16_t offset, std::uint16_t v) { data_.write16(offset, v); }

    // Registers for a service call, with DS and ES on the caller's data segment.
    machine::Registers service_registers() const;
    void interrupt(std::uint8_t vector, machine::Registers& regs) { machine_->interrupt(vector, regs); }

private:
    friend class Library;
    std::uint16_t stack_slot(unsigned k) const;

    Library* library_;
    machine::Machine* machine_;
    machine::Registers* cpu_;
    machine::SegmentView data_;  // the caller's data segment, DS on entry
    unsigned arg_count_;
    const ArgOffsets* offsets_;  // argument k's offset at [k - 1]
    ArgOffsets stacked_;         // read off the stack, when no caller gave them
};

}  // namespace qbcall::frame
