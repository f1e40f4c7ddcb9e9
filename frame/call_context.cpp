#include "frame/call_context.hpp"

#include "frame/library.hpp"

#include <utility>

namespace qbcall::frame {

CallContext::CallContext(Library& library, machine::Registers& cpu, unsigned arg_count)
    : library_(&library), machine_(&library.machine()), cpu_(&cpu),
      arg_count_(arg_count), cached_(arg_count < max_args ? arg_count : max_args) {
    // Argument k's slot is at BP + 6 + 2(n - k): the last argument lowest.
    const auto first_slot = static_cast<std::uint16_t>(cpu.bp + 6 + 2 * (arg_count_ - cached_));
    auto& mem = machine_->memory();
    if (mem.contiguous_run(cpu.ss, first_slot) >= 2u * cached_) {
        const std::uint8_t* slots = std::as_const(mem).run(cpu.ss, first_slot, 2u * cached_).data();
        for (unsigned k = 1; k <= cached_; ++k) {
            const std::uint8_t* w = slots + 2 * (cached_ - k);
            offsets_[k - 1] = static_cast<std::uint16_t>(w[0] | (w[1] << 8));
        }
    } else {
        for (unsigned k = 1; k <= cached_; ++k) offsets_[k - 1] = stack_slot(k);
    }
}

ModuleData& CallContext::data() { return library_->data(); }

std::uint16_t CallContext::stack_slot(unsigned k) const {
    const auto slot = static_cast<std::uint16_t>(cpu_->bp + 6 + 2 * (arg_count_ - k));
    return machine_->memory().read16(cpu_->ss, slot);
}

StringArg CallContext::string(unsigned k) {
    const std::uint16_t descriptor = arg_offset(k);
    return StringArg(machine_->memory(), cpu_->ds, word(descriptor),
                     word(static_cast<std::uint16_t>(descriptor + 2)));
}

std::uint8_t CallContext::first_char(unsigned k) { return byte(dos_name(k)); }

machine::Registers CallContext::service_registers() const {
    machine::Registers r;
    r.ds = cpu_->ds;
    r.es = cpu_->ds;
    r.ss = cpu_->ss;
    r.sp = cpu_->sp;
    r.bp = cpu_->bp;
    return r;
}

}  // namespace qbcall::frame
