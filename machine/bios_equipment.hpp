// The BIOS equipment list (interrupt 11h) and memory size (interrupt 12h).
//
// Both answer from the BIOS data area, which the machine fills from its
// configuration at power-on, so a program that reads or changes the fields
// there sees what the services report:
//   11h  AX = equipment word (0040:0010): bit 0 diskette drives present,
//        bit 1 maths coprocessor, bits 4-5 initial video mode, bits 6-7
//        diskette drives - 1, bits 9-11 serial ports, bit 12 game adapter,
//        bits 14-15 printers
//   12h  AX = conventional memory in KB (0040:0013)
#pragma once

#include "machine/memory.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

class BiosEquipment {
public:
    explicit BiosEquipment(Memory& memory) : memory_(memory) {}

    void equipment_list(Registers& regs);  // interrupt 11h
    void memory_size(Registers& regs);     // interrupt 12h

private:
    Memory& memory_;
};

}  // namespace qbcall::machine
