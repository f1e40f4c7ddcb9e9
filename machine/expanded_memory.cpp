/*
 * Dispatches on the function number in AH; the handler then overwrites AH with the status. No call
 * changes the settings, so calls need no order.
 */
#include "machine/expanded_memory.hpp"

namespace qbcall::machine {

namespace {
constexpr std::uint8_t ok = 0x00;
constexpr std::uint8_t function_not_defined = 0x84;
constexpr std::uint16_t page_frame_segment = 0xE000;
// The high four bits hold the major version and the low four the minor, so 40h reads as 4.0.
constexpr std::uint8_t version_4_0 = 0x40;
}  // namespace

void ExpandedMemoryManager::service(Registers& regs) {
    switch (regs.ah()) {
    case 0x40:
        get_status(regs);
        break;
    case 0x41:
        get_page_frame(regs);
        break;
    case 0x42:
        get_page_counts(regs);
        break;
    case 0x46:
        get_version(regs);
        break;
    default:
        // Only AH changes here; BX and DX keep the caller's values.
        regs.set_ah(function_not_defined);
        break;
    }
}

void ExpandedMemoryManager::get_status(Registers& regs) {
    regs.set_ah(ok);
}

void ExpandedMemoryManager::get_page_frame(Registers& regs) {
    regs.set_ah(ok);
    regs.bx = page_frame_segment;
}

// With the default settings BX and DX both come back as 64.
void ExpandedMemoryManager::get_page_counts(Registers& regs) {
    regs.set_ah(ok);
    regs.bx = settings_.free_pages;
    regs.dx = settings_.total_pages;
}

void ExpandedMemoryManager::get_version(Registers& regs) {
    regs.set_ah(ok);
    regs.set_al(version_4_0);
}

}  // namespace qbcall::machine
