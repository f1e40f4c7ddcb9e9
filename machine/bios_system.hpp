// The BIOS system services, interrupt 15h, as far as the modelled AT has
// them: function 88h, the size of extended memory (the memory above 1 MiB).
//
//   88h  AX = extended memory in KB (MachineConfig::extended_kb), carry clear
//
// Any other function is one this BIOS does not have: AH = 86h and carry set,
// as an AT BIOS answers for a function it lacks.
#pragma once

#include <cstdint>

#include "machine/registers.hpp"

namespace qbcall::machine {

class BiosSystem {
public:
    explicit BiosSystem(std::uint16_t extended_kb) : extended_kb_(extended_kb) {}

    void service(Registers& regs);
    void extended_memory_size(Registers& regs);  // 88h

    std::uint16_t extended_kb() const { return extended_kb_; }

private:
    std::uint16_t extended_kb_;
};

}  // namespace qbcall::machine
