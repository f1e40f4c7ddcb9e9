#include "frame/library.hpp"

#include "frame/call_context.hpp"

namespace qbcall::frame {

Library::Library(machine::Machine& machine, const Registry& registry) : machine_(&machine), registry_(&registry) {}

CallStatus Library::far_call(std::string_view name, machine::Registers& cpu) {
    const RoutineInfo* routine = registry_->find(name);
    if (routine == nullptr) return CallStatus::unknown;
    return far_call(*routine, cpu);
}

CallStatus Library::far_call(const RoutineInfo& routine, machine::Registers& cpu) {
    if (!routine.built()) return CallStatus::not_built;
    const auto caller_bp = cpu.bp;
    const auto caller_ds = cpu.ds;
    const auto caller_ss = cpu.ss;
    const auto entry_sp = cpu.sp;
    auto& mem = machine_->memory();

    // PUSH BP; MOV BP,SP (routines without arguments skip this, but the frame
    // pointer is restored either way, so the difference cannot be seen).
    cpu.sp = static_cast<std::uint16_t>(cpu.sp - 2);
    mem.write16(cpu.ss, cpu.sp, caller_bp);
    cpu.bp = cpu.sp;

    // POP BP; RETF 2n. This also runs when a routine is cut short by the
    // host (a batch run whose scripted keys are used up), so the caller's
    // stack is whole whichever way the routine ends.
    struct Return {
        machine::Registers& cpu;
        std::uint16_t bp, ds, ss, sp;
        ~Return() {
            cpu.bp = bp;
            cpu.ds = ds;
            cpu.ss = ss;
            cpu.sp = sp;
        }
    } on_return{cpu, caller_bp, caller_ds, caller_ss,
                static_cast<std::uint16_t>(entry_sp + 4 + 2 * routine.arg_count)};

    CallContext call(*this, cpu, routine.arg_count);
    routine.entry(call);
    return CallStatus::done;
}

}  // namespace qbcall::frame
