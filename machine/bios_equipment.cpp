/*
 * Each service is one word read from the BIOS data area at the call; only AX changes.
 */
#include "machine/bios_equipment.hpp"

#include "machine/bios_data_area.hpp"

namespace qbcall::machine {

void BiosEquipment::equipment_list(Registers& regs) {
    regs.ax = memory_.read16(bda::segment, bda::equipment_word);
}

void BiosEquipment::memory_size(Registers& regs) {
    regs.ax = memory_.read16(bda::segment, bda::memory_size_kb);
}

}  // namespace qbcall::machine
