// One instance of the library, loaded into one modelled machine.
//
// It holds the module data and makes the far call into a routine: it builds
// the routine's frame on the caller's stack, runs the routine and returns as
// RETF 2n does, restoring BP, DS and SS whatever the routine did.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/call_context.hpp"
#include "frame/module_data.hpp"
#include "frame/registry.hpp"
#include "machine/machine.hpp"

namespace qbcall::frame {

class Library {
public:
    // The routines it holds are the registry's (routines::registry() for the
    // library's own 128); the registry must outlive the instance.
    Library(machine::Machine& machine, const Registry& registry);

    machine::Machine& machine() { return *machine_; }
    const Registry& registry() const { return *registry_; }
    ModuleData& data() { return data_; }

    // A whole CALL as compiled code makes it: pushes the routine's offsets
    // in CALL order (offsets[0] is argument 1) and the far return address
    // CS:return_offset, then pushes BP and enters the routine, DS as cpu holds it.
    // The routine gets the offsets as pushed, without reading them back.
    // The routine must be built.
    void call(const RoutineInfo& routine, machine::Registers& cpu, const ArgOffsets& offsets,
              std::uint16_t return_offset) {
        CallContext context(*this, *machine_, cpu, machine::SegmentView(machine_->memory(), cpu.ds));
        call(routine, context, offsets, return_offset);
    }
    // The same CALL for a caller that keeps a context of its own (its
    // registers and a view of its data segment, which must be DS). The
    // context is bound to this call's offsets and given back as it was when
    // the routine ends, so a call made while a routine runs finds its own.
    // Where SS is DS, as in a BASIC program, the frame goes through the same view.
    [[gnu::always_inline]] void call(const RoutineInfo& routine, CallContext& context,
                                     const ArgOffsets& offsets, std::uint16_t return_offset) {
        machine::Registers& cpu = *context.cpu_;
        const unsigned n = checked_count(routine);
        const Return on_return{cpu};  // RETF 2n drops everything pushed here
        if (cpu.ss == context.data_.segment()) [[likely]]
            push_frame(context.data_, cpu, offsets, n, return_offset);
        else
            push_frame(machine::SegmentView(machine_->memory(), cpu.ss), cpu, offsets, n, return_offset);
        const Binding bound{context, n, offsets};
        machine_->clock().work_cycles() += machine::timing::cost::routine_call;
        routine.entry(context);
    }

private:
    [[gnu::always_inline]] static unsigned checked_count(const RoutineInfo& routine) {
        const unsigned n = routine.arg_count;
        if (n > max_args) [[unlikely]]
            throw std::length_error("a call passes at most 16 arguments");
        return n;
    }

    // From BP up: the caller's BP, the return offset and segment, then the
    // offsets with the last argument lowest. One check for the block, then
    // one store a word. BP and SP are left on the frame.
    [[gnu::always_inline]] static void push_frame(const machine::SegmentView& stack, machine::Registers& cpu,
                                                  const ArgOffsets& offsets, unsigned n,
                                                  std::uint16_t return_offset) {
        const auto bp = static_cast<std::uint16_t>(cpu.sp - 2 * (n + 3));
        if (std::uint8_t* p = stack.bytes_at(bp, static_cast<std::uint16_t>(2 * (n + 3)))) [[likely]] {
            machine::store16(p, cpu.bp);
            machine::store16(p + 2, return_offset);
            machine::store16(p + 4, cpu.cs);
            store_offsets(p + 6, offsets, n);
        } else {
            stack.write16(bp, cpu.bp);
            stack.write16(static_cast<std::uint16_t>(bp + 2), return_offset);
            stack.write16(static_cast<std::uint16_t>(bp + 4), cpu.cs);
            for (unsigned i = 0; i < n; ++i)
                stack.write16(static_cast<std::uint16_t>(bp + 6 + 2 * (n - 1 - i)), offsets[i]);
        }
        cpu.sp = bp;
        cpu.bp = bp;
    }

    // A kept context bound to one call's arguments, for as long as the call runs.
    struct Binding {
        Binding(CallContext& c, unsigned n, const ArgOffsets& given)
            : context(c), arg_count(c.arg_count_), offsets(c.offsets_) {
            c.arg_count_ = n;
            c.offsets_ = &given;
        }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;
        ~Binding() {
            context.arg_count_ = arg_count;
            context.offsets_ = offsets;
        }
        CallContext& context;
        unsigned arg_count;
        const ArgOffsets* offsets;
    };

    // Argument i + 1's offset at slots + 2(n - 1 - i), the last argument
    // lowest; unrolled, as there are never more than max_args.
    [[gnu::always_inline]] static void store_offsets(std::uint8_t* slots, const ArgOffsets& offsets,
                                                     unsigned n) {
        static_assert(max_args == 16);
        std::uint8_t* top = slots + 2 * n;  // past argument 1's slot
        switch (n) {
        case 16:
            machine::store16(top - 32, offsets[15]);
            [[fallthrough]];
        case 15:
            machine::store16(top - 30, offsets[14]);
            [[fallthrough]];
        case 14:
            machine::store16(top - 28, offsets[13]);
            [[fallthrough]];
        case 13:
            machine::store16(top - 26, offsets[12]);
            [[fallthrough]];
        case 12:
            machine::store16(top - 24, offsets[11]);
            [[fallthrough]];
        case 11:
            machine::store16(top - 22, offsets[10]);
            [[fallthrough]];
        case 10:
            machine::store16(top - 20, offsets[9]);
            [[fallthrough]];
        case 9:
            machine::store16(top - 18, offsets[8]);
            [[fallthrough]];
        case 8:
            machine::store16(top - 16, offsets[7]);
            [[fallthrough]];
        case 7:
            machine::store16(top - 14, offsets[6]);
            [[fallthrough]];
        case 6:
            machine::store16(top - 12, offsets[5]);
            [[fallthrough]];
        case 5:
            machine::store16(top - 10, offsets[4]);
            [[fallthrough]];
        case 4:
            machine::store16(top - 8, offsets[3]);
            [[fallthrough]];
        case 3:
            machine::store16(top - 6, offsets[2]);
            [[fallthrough]];
        case 2:
            machine::store16(top - 4, offsets[1]);
            [[fallthrough]];
        case 1:
            machine::store16(top - 2, offsets[0]);
            [[fallthrough]];
        default:
            break;
        }
    }

    // POP BP; RETF 2n, as the destructor of what the call saved. It also runs
    // when a routine is cut short by the host (a batch run whose scripted
    // keys are used up), so the caller's stack is whole whichever way the
    // routine ends. BP, SP, CS, DS and SS are put back (SP as it was before
    // the pushes, which is where RETF 2n leaves it; CS as RETF pops it); ES
    // is left as the routine left it.
    //
    // BP and SP lie side by side and go as one 4-byte block, CS, DS and SS
    // on their own. No wider read: a read that takes in part of a register
    // stored just before the call (as a caller setting DS would) cannot be
    // forwarded from the store and waits for it to reach the cache, about
    // 15 cycles on every call.
    struct Return {
        explicit Return(machine::Registers& regs) : cpu(regs), cs(regs.cs), ds(regs.ds), ss(regs.ss) {
            std::memcpy(&bp_sp, &regs.bp, sizeof bp_sp);
        }
        Return(const Return&) = delete;
        Return& operator=(const Return&) = delete;
        ~Return() {
            std::memcpy(&cpu.bp, &bp_sp, sizeof bp_sp);
            cpu.cs = cs;
            cpu.ds = ds;
            cpu.ss = ss;
        }
        static_assert(offsetof(machine::Registers, sp) == offsetof(machine::Registers, bp) + 2);
        machine::Registers& cpu;
        std::uint32_t bp_sp;
        std::uint16_t cs;
        std::uint16_t ds;
        std::uint16_t ss;
    };

    machine::Machine* machine_;
    const Registry* registry_;
    ModuleData data_{};
};

}  // namespace qbcall::frame
