// One instance of the library, loaded into one modelled machine.
//
// It holds the module data and makes the far call into a routine: it builds
// the routine's frame on the caller's stack, runs the routine and returns as
// RETF 2n does, restoring BP, DS and SS whatever the routine did.
#pragma once

#include <string>
#include <string_view>

#include "frame/call_context.hpp"
#include "frame/module_data.hpp"
#include "frame/registry.hpp"
#include "machine/machine.hpp"

namespace qbcall::frame {

enum class CallStatus {
    done,           // the routine ran and returned
    unknown,        // no routine of that name
    not_built,      // listed, but not available in this build yet
};

class Library {
public:
    explicit Library(machine::Machine& machine, const Registry& registry = Registry::standard());

    machine::Machine& machine() { return *machine_; }
    const Registry& registry() const { return *registry_; }
    ModuleData& data() { return data_; }

    // Enters the routine with the CPU state of a far call: SS:SP addresses the
    // far return address, with the argument offsets above it. On return SP
    // has dropped the return address and the routine's arguments.
    CallStatus far_call(std::string_view name, machine::Registers& cpu);
    CallStatus far_call(const RoutineInfo& routine, machine::Registers& cpu) {
        if (!routine.built()) [[unlikely]]
            return CallStatus::not_built;
        // PUSH BP; MOV BP,SP (routines without arguments skip this, but the
        // frame pointer is restored either way, so the difference cannot be seen).
        const Return on_return{cpu, routine.arg_count};
        cpu.sp = static_cast<std::uint16_t>(cpu.sp - 2);
        machine_->memory().write16(cpu.ss, cpu.sp, on_return.bp);
        cpu.bp = cpu.sp;
        CallContext call(*this, *machine_, cpu, routine.arg_count);
        routine.entry(call);
        return CallStatus::done;
    }

private:
    // POP BP; RETF 2n, as the destructor of what the call saved. It also runs
    // when a routine is cut short by the host (a batch run whose scripted
    // keys are used up), so the caller's stack is whole whichever way the
    // routine ends.
    struct Return {
        Return(machine::Registers& regs, unsigned arg_count)
            : cpu(regs), bp(regs.bp), ds(regs.ds), ss(regs.ss),
              sp(static_cast<std::uint16_t>(regs.sp + 4 + 2 * arg_count)) {}
        Return(const Return&) = delete;
        Return& operator=(const Return&) = delete;
        ~Return() {
            cpu.bp = bp;
            cpu.ds = ds;
            cpu.ss = ss;
            cpu.sp = sp;
        }
        machine::Registers& cpu;
        std::uint16_t bp, ds, ss, sp;
    };

    machine::Machine* machine_;
    const Registry* registry_;
    ModuleData data_{};
};

}  // namespace qbcall::frame
