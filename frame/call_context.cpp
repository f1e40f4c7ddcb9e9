#include "frame/call_context.hpp"

#include "frame/library.hpp"

namespace qbcall::frame {

CallContext::CallContext(Library& library, machine::Registers& cpu, unsigned arg_count)
    : library_(&library), machine_(&library.machine()), cpu_(&cpu), arg_count_(arg_count) {}

ModuleData& CallContext::data() { return library_->data(); }

std::uint16_t CallContext::arg_offset(unsigned k) const {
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
