/*
 * Completes CallContext where Library's full definition is needed, and supplies the wrapping stack
 * read and service registers.
 */
#include "frame/call_context.hpp"

#include "frame/library.hpp"

namespace qbcall::frame {

CallContext::CallContext(Library& library, machine::Registers& cpu, unsigned arg_count)
    : CallContext(library, library.machine(), cpu, arg_count) {}

ModuleData& CallContext::data() {
    return library_->data();
}

std::uint16_t CallContext::stack_slot(unsigned k) const {
    // With three arguments, argument 1 is at BP+10 and argument 3 at BP+6.
    const auto slot = static_cast<std::uint16_t>(cpu_->bp + 6 + 2 * (arg_count_ - k));
    return data_.memory().read16(cpu_->ss, slot);
}

machine::Registers CallContext::service_registers() const {
    // A separate set, so loading it for a service leaves cpu_ unchanged.
    machine::Registers r;
    r.ds = data_.segment();
    r.es = data_.segment();
    r.ss = cpu_->ss;
    r.sp = cpu_->sp;
    r.bp = cpu_->bp;
    return r;
}

}  // namespace qbcall::frame
