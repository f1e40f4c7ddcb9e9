#include "screen/text_screen.hpp"

#include "machine/bios_data_area.hpp"

namespace qbcall::screen {

ScreenParams locate_screen(const machine::Machine& machine) {
    namespace bda = machine::bda;
    const auto& mem = machine.memory();
    const auto equipment = mem.read16(bda::segment, bda::equipment_word);
    const bool mono = (equipment & bda::equipment_video_mask) == bda::equipment_video_mono;
    return ScreenParams{
        mono,
        mono ? machine::mono_segment : machine::colour_segment,
        mem.read16(bda::segment, bda::columns),
        static_cast<std::uint16_t>(mem.read16(bda::segment, bda::crtc_base) + machine::crtc_status_offset),
    };
}

}  // namespace qbcall::screen
