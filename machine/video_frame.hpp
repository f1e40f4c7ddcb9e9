// The picture the colour adapter sends to its monitor in a graphics mode,
// made from the hardware's state alone: the planes (or the CGA buffer at
// B8000h), the attribute controller's palette, plane enable, mode control
// and colour select, the DAC and its pel mask, and the CRT controller's
// start address, offset, addressing (byte, word, doubleword) and line
// compare (a split screen: the rows below it show memory from address 0).
// Every view of the screen (the PNG, the terminal, the window) is made from
// this frame; none keeps its own idea of the screen.
//
// The frame has one pixel for each pixel of the mode (320 x 200 in mode
// 13h); `display_width` and `display_height` give the shape the monitor
// shows it in with square pixels: the 200-line modes doubled (640 x 400),
// the 350-line modes filling the same 4:3 tube as 480 lines (640 x 480), the
// 480-line modes as they are.
#pragma once

#include <cstdint>
#include <vector>

namespace qbcall::machine {

class Memory;
class VideoCard;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

struct Frame {
    int width = 0;
    int height = 0;
    int display_width = 0;
    int display_height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The frame of the adapter's graphics mode, or false (the frame untouched)
// when it shows text. `memory` is the machine's, for the CGA modes' buffer.
bool render_frame(const VideoCard& card, const Memory& memory, Frame& frame);

// A DAC entry's 6-bit levels as 8-bit ones (0 -> 0, 63 -> 255).
constexpr std::uint8_t dac_level(std::uint8_t six) {
    return static_cast<std::uint8_t>(((six & 0x3F) << 2) | ((six & 0x3F) >> 4));
}

}  // namespace qbcall::machine
