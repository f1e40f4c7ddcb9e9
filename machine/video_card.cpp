/*
 * Emulates the registers and plane memory of the CGA, EGA and VGA cards. The four planes are
 * interleaved, so the 32-bit word at four times a plane address holds one byte of each plane and a
 * single operation serves all four. Loading a mode or writing a port changes the raw registers,
 * and the note_ methods then work out the flags and masks that window_write relies on and tell the
 * memory which writes it may do itself. Reads through the window fill the latches that later
 * writes combine with. The pixel functions at the end bypass the window logic and work from the
 * current mode's layout.
 */
#include "machine/video_card.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace qbcall::machine {

// Byte p of a loaded word has to be plane p: the shifts by 8 * p, the expand table and the
// single-byte stores all count on it.
static_assert(std::endian::native == std::endian::little, "the planes are read four at a time as host words");

namespace {

using K = ModeKind;

// The BIOS's modes. Page sizes and counts are those of a card with 256 KiB
// (64 KiB a plane); the CGA has 16 KiB at B8000h.
constexpr std::array<VideoMode, 14> vga_modes = {{
    {0x00, K::text, 0, 0, 40, 25, 16, 0x0800, 8, colour_segment, 16, 400},
    {0x01, K::text, 0, 0, 40, 25, 16, 0x0800, 8, colour_segment, 16, 400},
    {0x02, K::text, 0, 0, 80, 25, 16, 0x1000, 8, colour_segment, 16, 400},
    {0x03, K::text, 0, 0, 80, 25, 16, 0x1000, 8, colour_segment, 16, 400},
    {0x04, K::cga_four_colour, 320, 200, 40, 25, 8, 0x4000, 1, colour_segment, 4, 200},
    {0x05, K::cga_four_colour, 320, 200, 40, 25, 8, 0x4000, 1, colour_segment, 4, 200},
    {0x06, K::cga_two_colour, 640, 200, 80, 25, 8, 0x4000, 1, colour_segment, 2, 200},
    {0x0D, K::planar, 320, 200, 40, 25, 8, 0x2000, 8, 0xA000, 16, 200},
    {0x0E, K::planar, 640, 200, 80, 25, 8, 0x4000, 4, 0xA000, 16, 200},
    {0x0F, K::planar, 640, 350, 80, 25, 14, 0x8000, 2, 0xA000, 4, 350},
    {0x10, K::planar, 640, 350, 80, 25, 14, 0x8000, 2, 0xA000, 16, 350},
    {0x11, K::planar, 640, 480, 80, 30, 16, 0xA000, 1, 0xA000, 2, 480},
    {0x12, K::planar, 640, 480, 80, 30, 16, 0xA000, 1, 0xA000, 16, 480},
    {0x13, K::chained, 320, 200, 40, 25, 8, 0x2000, 1, 0xA000, 256, 200},
}};

// The EGA's text cells are 8 x 14 on its 350-line monitor.
constexpr std::array<VideoMode, 4> ega_text_modes = {{
    {0x00, K::text, 0, 0, 40, 25, 14, 0x0800, 8, colour_segment, 16, 350},
    {0x01, K::text, 0, 0, 40, 25, 14, 0x0800, 8, colour_segment, 16, 350},
    {0x02, K::text, 0, 0, 80, 25, 14, 0x1000, 8, colour_segment, 16, 350},
    {0x03, K::text, 0, 0, 80, 25, 14, 0x1000, 8, colour_segment, 16, 350},
}};

// The CGA's text pages: 16 KiB hold 8 of 40 columns, 4 of 80.
constexpr std::array<VideoMode, 4> cga_text_modes = {{
    {0x00, K::text, 0, 0, 40, 25, 8, 0x0800, 8, colour_segment, 16, 200},
    {0x01, K::text, 0, 0, 40, 25, 8, 0x0800, 8, colour_segment, 16, 200},
    {0x02, K::text, 0, 0, 80, 25, 8, 0x1000, 4, colour_segment, 16, 200},
    {0x03, K::text, 0, 0, 80, 25, 8, 0x1000, 4, colour_segment, 16, 200},
}};

// Byte p of the word is FFh where bit p of `bits` is set.
constexpr std::array<std::uint32_t, 16> expand = [] {
    // Entry 5, planes 0 and 2, is 00FF00FFh. ANDing a plane word with an entry keeps the chosen
    // planes whole and zeroes the others.
    std::array<std::uint32_t, 16> t{};
    for (unsigned b = 0; b < 16; ++b)
        for (unsigned p = 0; p < 4; ++p)
            if ((b >> p) & 1) t[b] |= 0xFFu << (8 * p);
    return t;
}();

// Copies the byte into all four planes: 3Ch becomes 3C3C3C3Ch. A byte is at most FFh, so the
// product carries nothing from one plane into the next.
constexpr std::uint32_t broadcast(std::uint8_t v) {
    return 0x01010101u * v;
}

// Going through memcpy lets the byte array be read as a word without breaking the aliasing rules;
// store32 does the same for writing.
std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Register values of each mode: sequencer 01h-04h, graphics controller
// 00h-08h, attribute controller 00h-14h, CRT controller 07h, 09h, 13h, 14h,
// 17h, 18h, miscellaneous output.
struct ModeRegisters {
    // Element 0 here is register 01h, so users copy the array to seq_ from position 1 and set
    // register 00h separately. The arrays gc and attr start at register 00h and are assigned
    // whole.
    std::array<std::uint8_t, 4> seq;
    std::array<std::uint8_t, 9> gc;
    std::array<std::uint8_t, 21> attr;
    std::uint8_t overflow, max_scan, offset, underline, crtc_mode, misc;
};

constexpr std::array<std::uint8_t, 16> text_palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// Pairs with cga_compatible_colour: the upper eight entries carry the intensity in bit 4, where
// that function looks for it. Changing one without the other gives wrong colours in the 200-line
// modes.
constexpr std::array<std::uint8_t, 16> cga_compatible_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};

std::array<std::uint8_t, 21> attributes(const std::array<std::uint8_t, 16>& palette, std::uint8_t mode,
                                        std::uint8_t planes, std::uint8_t panning) {
    // The entries not set below stay 0.
    std::array<std::uint8_t, 21> a{};
    std::copy(palette.begin(), palette.end(), a.begin());
    a[attr::mode_control] = mode;
    a[attr::plane_enable] = planes;
    a[attr::panning] = panning;
    return a;
}

// Works out a mode's register values from its table row. Values shared by several kinds are set
// first and the switch then overrides them, so a kind that sets misc or underline itself must do
// so after the common part. Registers that no branch touches stay 0.
ModeRegisters registers_for(const VideoMode& m, Adapter adapter) {
    const bool vga = adapter == Adapter::vga;
    ModeRegisters r{};
    // The VGA shows each row of a 200-line graphics mode twice, filling 400 lines, by setting bit
    // 7 of the maximum scan line register. The EGA has real 200-line scans and text has its own
    // heights, so both leave the bit clear.
    const std::uint8_t double_scan = vga && m.scan_lines == 200 && m.kind != K::text ? 0x80 : 0x00;
    r.overflow = m.scan_lines == 480 ? 0x3E : 0x1F;  // bit 4: line compare bit 8
    r.underline = 0x00;
    r.misc = m.scan_lines == 480 ? 0xE3 : m.scan_lines == 350 ? 0xA3 : 0x63;
    switch (m.kind) {
    case K::text:
        r.seq = {static_cast<std::uint8_t>(m.columns == 40 ? 0x08 : 0x00), 0x03, 0x00, 0x02};
        r.gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
        r.attr = attributes(text_palette, vga ? 0x0C : 0x08, 0x0F, vga ? 0x08 : 0x00);
        // The register holds the last scan line of a cell, one less than its height: 16 lines give
        // 4Fh and 14 lines give 4Dh.
        r.max_scan = static_cast<std::uint8_t>(0x40 | (m.char_height - 1));
        // The offset is half the cells in a row: 28h for 80 columns, 14h for 40.
        r.offset = static_cast<std::uint8_t>(m.columns / 2);
        r.underline = static_cast<std::uint8_t>(m.char_height - 1);
        r.crtc_mode = 0xA3;
        r.misc = vga ? 0x67 : 0xA7;
        break;
    case K::cga_four_colour: {
        r.seq = {0x09, 0x03, 0x00, 0x02};
        r.gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0F, 0x00, 0xFF};
        r.attr = attributes(
            {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17},
            0x01, 0x03, 0x00);
        r.max_scan = static_cast<std::uint8_t>(double_scan | 0x41);
        r.offset = 0x14;
        r.crtc_mode = 0xA2;
        break;
    }
    case K::cga_two_colour: {
        r.seq = {0x01, 0x01, 0x00, 0x06};
        r.gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x00, 0xFF};
        std::array<std::uint8_t, 16> p{};
        // Each palette entry but 0 is the same colour, so a pixel that is on shows alike whatever
        // its index.
        p.fill(0x17);
        p[0] = 0x00;
        r.attr = attributes(p, 0x01, 0x01, 0x00);
        r.max_scan = static_cast<std::uint8_t>(double_scan | 0x41);
        r.offset = 0x28;
        r.crtc_mode = 0xC2;
        break;
    }
    case K::planar: {
        const bool low = m.width == 320;
        r.seq = {static_cast<std::uint8_t>(low ? 0x09 : 0x01), 0x0F, 0x00, 0x06};
        r.gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
        if (m.number == 0x0F) {
            // Only planes 0 and 2 carry the picture in this mode. The colour compare therefore
            // ignores planes 1 and 3, and the plane enable value 05h leaves them off the display.
            r.gc[gc::colour_dont_care] = 0x05;
            r.attr = attributes({0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
                                 0x18, 0x00, 0x00},
                                0x0B, 0x05, 0x00);
        } else if (m.number == 0x11) {
            std::array<std::uint8_t, 16> p{};
            // With every entry but 0 at 3Fh, a pixel with a bit set in any plane comes out as full
            // white, which gives two colours from four planes.
            p.fill(0x3F);
            p[0] = 0x00;
            r.attr = attributes(p, 0x01, 0x0F, 0x00);
        } else {
            // The palette must match the colour table load_default_dac picks by the same 200-line
            // test. Value 14h, for one, is brown through ega_colour but bright red through
            // cga_compatible_colour.
            r.attr =
                attributes(m.scan_lines == 200 ? cga_compatible_palette : text_palette, 0x01, 0x0F, 0x00);
        }
        r.max_scan = static_cast<std::uint8_t>(double_scan | 0x40);
        // A row takes width / 8 bytes in each plane and the register counts in twos: 640 pixels
        // are 80 bytes and give 40.
        r.offset = static_cast<std::uint8_t>(m.width / 16);
        r.underline = m.scan_lines == 350 ? 0x0F : 0x00;
        r.crtc_mode = m.number == 0x11 ? 0xC3 : 0xE3;
        break;
    }
    case K::chained: {
        r.seq = {0x01, 0x0F, 0x00, 0x0E};
        r.gc = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
        std::array<std::uint8_t, 16> p{};
        // The palette passes each value through unchanged, so the pixel's byte itself picks the
        // DAC entry.
        for (std::uint8_t i = 0; i < 16; ++i) p[i] = i;
        r.attr = attributes(p, 0x41, 0x0F, 0x00);
        r.max_scan = 0x41;
        r.offset = 0x28;
        r.underline = 0x40;
        r.crtc_mode = 0xA3;
        break;
    }
    }
    return r;
}

// Entry 6 is brown, with green at 21, where the pattern of the other entries would give a dark
// yellow with green at 42.
constexpr std::array<Dac6, 16> cga_colours = {{{0, 0, 0},
                                               {0, 0, 42},
                                               {0, 42, 0},
                                               {0, 42, 42},
                                               {42, 0, 0},
                                               {42, 0, 42},
                                               {42, 21, 0},
                                               {42, 42, 42},
                                               {21, 21, 21},
                                               {21, 21, 63},
                                               {21, 63, 21},
                                               {21, 63, 63},
                                               {63, 21, 21},
                                               {63, 21, 63},
                                               {63, 63, 21},
                                               {63, 63, 63}}};

}  // namespace

// The DAC tables the VGA BIOS loads: the EGA's 64 colours (rgbRGB: bits 0-2
// blue, green, red at two thirds, bits 3-5 the same at one third) for the
// 350- and 400-line modes; for the 200-line modes the 64 entries that give
// a CGA monitor's 16 colours (bits 0-2 the colour, bit 4 its intensity);
// greys for the monochrome mode 0Fh; and for mode 13h 256 colours: the 16,
// a grey ramp, nine runs of 24 hues (three brightnesses by three
// saturations), eight blacks.
Dac6 ega_colour(std::uint8_t v) {
    // Each component adds 42 for its high bit and 21 for its low bit, so it reaches 63 at most.
    // For 14h, bit 2 gives red 42 and bit 4 gives green 21, which is brown.
    auto level = [v](int high, int low) {
        return static_cast<std::uint8_t>(((v >> high) & 1) * 42 + ((v >> low) & 1) * 21);
    };
    return {level(2, 5), level(1, 4), level(0, 3)};
}

// Moves bit 4 down to bit 3 to form an index from 0 to 15: 14h becomes 4 + 8 = 12, bright red.
// Bits 3 and 5 have no effect.
Dac6 cga_compatible_colour(std::uint8_t v) {
    return cga_colours[(v & 0x07) | ((v & 0x10) >> 1)];
}

Dac6 cga_colour(std::uint8_t index) {
    return cga_colours[index & 0x0F];
}

// The parts fill 16 + 16 + 9 * 24 = 248 entries, and the last eight keep the black of the zeroed
// array.
std::array<Dac6, 256> default_256_colours() {
    std::array<Dac6, 256> t{};
    for (std::size_t i = 0; i < 16; ++i) t[i] = cga_colours[i];
    constexpr std::array<std::uint8_t, 16> greys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                    28, 32, 36, 40, 45, 50, 56, 63};
    for (std::size_t i = 0; i < 16; ++i) t[16 + i] = {greys[i], greys[i], greys[i]};
    // Levels low, a, b, c, high of each run.
    constexpr std::array<std::array<std::uint8_t, 5>, 9> runs = {{{0, 16, 31, 47, 63},
                                                                  {31, 39, 47, 55, 63},
                                                                  {45, 49, 54, 58, 63},
                                                                  {0, 7, 14, 21, 28},
                                                                  {14, 17, 21, 24, 28},
                                                                  {20, 22, 24, 26, 28},
                                                                  {0, 4, 8, 12, 16},
                                                                  {8, 10, 12, 14, 16},
                                                                  {11, 12, 13, 15, 16}}};
    // The hue wheel from blue through magenta, red, yellow, green and cyan,
    // as steps 0 (low) to 4 (high) of red, green and blue.
    constexpr std::array<std::array<std::uint8_t, 3>, 24> wheel = {{
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    }};
    std::size_t at = 32;
    // The wheel holds steps, not levels, so one wheel serves all nine runs. The second hue {1, 0,
    // 4} in the first run picks levels 16, 0 and 63 and lands at entry 33.
    for (const auto& run : runs)
        for (const auto& hue : wheel) t[at++] = {run[hue[0]], run[hue[1]], run[hue[2]]};
    return t;
}

// Gives the table row for a mode, or null when the adapter lacks it or no row has the number, as
// with 07h. Modes 0 to 3 are found by position, so the first four rows of each table must stay in
// number order. The rows are static, so the pointer stays valid.
const VideoMode* find_video_mode(Adapter adapter, std::uint8_t number) {
    if (number <= 3) {
        if (adapter == Adapter::ega) return &ega_text_modes[number];
        if (adapter == Adapter::cga) return &cga_text_modes[number];
        return &vga_modes[number];
    }
    for (const auto& m : vga_modes) {
        if (m.number != number) continue;
        if (adapter == Adapter::cga && m.number > 0x06) return nullptr;
        if (adapter == Adapter::ega && m.number > 0x10) return nullptr;
        return &m;
    }
    return nullptr;
}

VideoCard::VideoCard(Adapter adapter, Memory& memory, PortBus& ports, CrtController& crtc,
                     CrtStatusPort& status)
    : adapter_(adapter),
      memory_(memory),
      crtc_(crtc),
      status_(status),
      mode_(*find_video_mode(adapter, 3)),
      planes_(static_cast<std::uint8_t*>(std::calloc(4 * plane_size, 1))) {
    // The planes are zeroed memory from calloc, which reports failure by null, so the exception
    // has to be raised by hand.
    if (planes_ == nullptr) throw std::bad_alloc();
    // A CGA has none of these registers, so it claims no ports. On the other cards a read of the
    // status port must reset the attribute flip-flop, and the status object gets a pointer to the
    // flag for that.
    if (adapter_ != Adapter::cga) {
        registration_ = ports.attach(vga_port::attribute, vga_port::graphics_data, *this);
        status_.clear_on_read(&attr_flip_flop_);
    }
    const auto regs = registers_for(mode_, adapter_);
    std::copy(regs.seq.begin(), regs.seq.end(), seq_.begin() + 1);
    seq_[0] = 0x03;
    gc_ = regs.gc;
    attr_ = regs.attr;
    misc_ = regs.misc;
    if (adapter_ == Adapter::vga) load_default_dac(mode_);
    // Both calls refresh the description of fast writes held by the memory. The first does so
    // before the addressing is known, and the second replaces it with one built on the complete
    // state.
    note_write_mode();
    note_addressing();
}

// The status port and the memory hold pointers into this object. They have to be withdrawn here,
// or a later port read or window write would touch freed storage; both objects must therefore
// outlive the card.
VideoCard::~VideoCard() {
    status_.clear_on_read(nullptr);
    if (memory_.window() == this) {
        memory_.attach_window(nullptr);
        memory_.set_window_writes({});
    }
}

void VideoCard::load_default_dac(const VideoMode& mode) {
    // Outside mode 13h just the first 64 entries are loaded, so the rest are black.
    dac_.fill({});
    if (mode.kind == K::chained) {
        dac_ = default_256_colours();
    } else if (mode.number == 0x0F) {
        for (std::uint8_t i = 0; i < 64; ++i) {
            // Matches the palette of mode 0Fh, which uses 00h, 08h and 18h: bit 3 adds 42 and bit
            // 4 adds 21, giving the greys 0, 42 and 63.
            const auto v = static_cast<std::uint8_t>(((i >> 3) & 1) * 42 + ((i >> 4) & 1) * 21);
            dac_[i] = {v, v, v};
        }
    } else {
        const bool cga_monitor = mode.scan_lines == 200;
        for (std::uint8_t i = 0; i < 64; ++i)
            dac_[i] = cga_monitor ? cga_compatible_colour(i) : ega_colour(i);
    }
    pel_mask_ = 0xFF;
}

// Puts the card in a mode: registers first, then the state derived from them, then the scan
// timing, and last, if asked, the clearing of display memory. A CGA skips the register part. With
// clear false the old contents stay and are shown in the new mode's layout.
void VideoCard::load_mode(const VideoMode& mode, bool clear) {
    mode_ = mode;
    if (adapter_ != Adapter::cga) {
        const auto r = registers_for(mode, adapter_);
        seq_[0] = 0x03;
        std::copy(r.seq.begin(), r.seq.end(), seq_.begin() + 1);
        gc_ = r.gc;
        attr_ = r.attr;
        attr_index_ = 0x20;
        // The next write to the attribute port is then taken as an index, whatever half-finished
        // pair came before.
        attr_flip_flop_ = false;
        misc_ = r.misc;
        latch_ = 0;
        crtc_.set_reg(crtc_reg::overflow, r.overflow);
        crtc_.set_reg(crtc_reg::max_scan_line, r.max_scan);
        crtc_.set_reg(crtc_reg::offset, r.offset);
        crtc_.set_reg(crtc_reg::underline, r.underline);
        crtc_.set_reg(crtc_reg::mode_control, r.crtc_mode);
        // With the higher line compare bits set in overflow and max_scan for each mode, the VGA's
        // value is 3FFh = 1023, past the end of each scan set below, so the screen is not split.
        crtc_.set_reg(crtc_reg::line_compare, 0xFF);
        if (adapter_ == Adapter::vga) load_default_dac(mode);
        // These read the registers just copied, so they must come after the copies; before them
        // they would describe the mode being left.
        note_write_mode();
        note_addressing();
        attach_window();
    }
    // The scan: the text modes keep the colour adapter's 60 Hz; the VGA's
    // graphics modes have its 31.5 kHz lines, 449 a frame (70 Hz) or 525 in
    // the 480-line modes (60 Hz); the EGA's 350-line modes 21.8 kHz, 364
    // lines (60 Hz); the 200-line modes of the EGA and CGA the CGA's scan.
    if (mode.kind == K::text || adapter_ == Adapter::cga ||
        (adapter_ == Adapter::ega && mode.scan_lines == 200))
        status_.set_scan(MachineTime{912}, 262, 20, 20);
    else if (adapter_ == Adapter::ega)
        status_.set_scan(MachineTime{655}, 364, 14, 3);
    else if (mode.scan_lines == 480)
        status_.set_scan(MachineTime{455}, 525, 45, 2);
    else
        status_.set_scan(MachineTime{455}, 449, 49, 2);
    // A text mode's buffer is left untouched here even when clear is true.
    if (!clear) return;
    if (mode.kind == K::planar || mode.kind == K::chained) {
        std::memset(planes_.get(), 0, 4 * plane_size);
    } else if (mode.kind != K::text) {
        // The CGA has 16 KiB; the EGA and VGA show their 32 KiB window there.
        memory_.fill(colour_segment, 0, adapter_ == Adapter::cga ? 0x4000 : 0x8000, 0);
    }
}

// The graphics controller's memory map decides whether the planes answer at
// A0000h (maps 0 and 1; of map 0's 128 KiB only the first 64 are modelled).
void VideoCard::attach_window() {
    // Planar and chained modes load 05h, which is map 1, and the planes answer. The text and CGA
    // modes load 0Dh to 0Fh, which is map 3, and the window is taken away.
    const unsigned map = (gc_[gc::misc] >> 2) & 3;
    memory_.attach_window(map <= 1 ? this : nullptr);
}

void VideoCard::note_write_mode() {
    // A plain write stores the processor's byte unaltered: write mode 0, no rotation, no logic
    // function, no set/reset, and a full bit mask. Each of these conditions is needed, since any
    // other setting changes the byte on its way.
    plain_writes_ = (gc_[gc::mode] & 3) == 0 && (gc_[gc::rotate] & 0x1F) == 0 &&
                    (gc_[gc::enable_set_reset] & 0x0F) == 0 && gc_[gc::bit_mask] == 0xFF;
    // Here set/reset supplies all four planes and the written byte does not matter. The rotate
    // count is therefore not tested, just the function bits above it.
    set_reset_fill_ = (gc_[gc::mode] & 3) == 0 && (gc_[gc::rotate] & 0x18) == 0 &&
                      (gc_[gc::enable_set_reset] & 0x0F) == 0x0F;
    // fill_ holds the bits that come from set/reset and keep_ marks those that come from the
    // latches. Colour 5 with bit mask F0h gives fill_ 00F000F0h and keep_ 0F0F0F0Fh.
    fill_ = expand[gc_[gc::set_reset] & 0x0Fu] & broadcast(gc_[gc::bit_mask]);
    keep_ = ~broadcast(gc_[gc::bit_mask]);
    note_fast_writes();
}

// The writes the memory may make into the planes itself (WindowWrites):
// those whose result depends only on the byte written and the registers,
// never on the latches, and (chain-4) that reach their plane whatever the
// offset. Everything else goes through window_write.
void VideoCard::note_fast_writes() {
    WindowWrites w;
    w.planes = planes_.get();
    w.select = map_bytes_;
    // In chain-4 the offset picks the plane, so all four must be open in the map mask; with one
    // closed, some offsets would have to be dropped.
    if (addressing_ == Addressing::chain4 && plain_writes_ && map_mask_ == 0x0F) {
        w.kind = WindowWrites::Kind::chained;
    } else if (addressing_ == Addressing::sequential && plain_writes_) {
        w.kind = WindowWrites::Kind::planar;
        w.pass = 0xFFFFFFFFu;
    } else if (addressing_ == Addressing::sequential && set_reset_fill_ && keep_ == 0) {
        // keep_ is 0 when the bit mask is FFh; with any other mask the result would need the
        // latches.
        w.kind = WindowWrites::Kind::planar;
        w.fill = fill_;
    }
    // With all four planes open nothing of the old word survives, so no merge with memory is
    // needed.
    if (w.kind == WindowWrites::Kind::planar && map_mask_ == 0x0F) w.kind = WindowWrites::Kind::whole;
    // This is sent even when no case matched, so that a description from earlier registers does
    // not stay in force.
    memory_.set_window_writes(w);
}

void VideoCard::note_addressing() {
    const std::uint8_t memory_mode = seq_[seq::memory_mode];
    // Bit 3 is tested first because chain-4 overrides the odd/even bit. Of the values the modes
    // load, 0Eh gives chain-4, 06h sequential and 02h odd/even.
    addressing_ = (memory_mode & 0x08) != 0   ? Addressing::chain4
                  : (memory_mode & 0x04) == 0 ? Addressing::odd_even
                                              : Addressing::sequential;
    map_mask_ = seq_[seq::map_mask] & 0x0Fu;
    map_bytes_ = expand[map_mask_];
    note_fast_writes();
}

void VideoCard::set_sequencer(std::uint8_t index, std::uint8_t value) {
    // The index port lets through 0 to 7, more than there are registers; values for the others are
    // dropped.
    if (index < seq_.size()) seq_[index] = value;
    note_addressing();
}

void VideoCard::set_graphics(std::uint8_t index, std::uint8_t value) {
    if (index >= gc_.size()) return;
    gc_[index] = value;
    // Most graphics registers feed the precomputed write masks, so they are refreshed on each
    // change. The memory map alone decides about the window, hence the separate test.
    note_write_mode();
    if (index == gc::misc) attach_window();
}

void VideoCard::set_attribute(std::uint8_t index, std::uint8_t value) {
    // Palette entries, the first 16, have six bits; the remaining registers keep the whole byte.
    if (index < attr_.size()) attr_[index] = index < 16 ? static_cast<std::uint8_t>(value & 0x3F) : value;
}

// Where a processor offset lands in the planes: the plane address, the
// planes a write reaches (after the map mask) and the plane a read in read
// mode 0 returns.
std::uint32_t VideoCard::plane_address(std::uint16_t offset, unsigned& plane_select,
                                       unsigned& read_plane) const {
    const std::uint8_t memory_mode = seq_[seq::memory_mode];
    const unsigned map_mask = seq_[seq::map_mask] & 0x0Fu;
    if ((memory_mode & 0x08) != 0) {  // chain-4
        const unsigned plane = offset & 3u;
        plane_select = map_mask & (1u << plane);
        read_plane = plane;
        // The low two bits choose the plane and are cleared from the address, so each plane uses
        // one address in four: offset 5 is plane 1 at address 4.
        return offset & ~3u;
    }
    if (addressing_ == Addressing::odd_even) {
        const unsigned odd = offset & 1u;
        // Even offsets reach planes 0 and 2, odd ones planes 1 and 3. With map mask 03h, offset 3
        // writes plane 1 alone, at address 2.
        plane_select = map_mask & (odd != 0 ? 0x0Au : 0x05u);
        read_plane = (gc_[gc::read_map] & 2u) | odd;
        return offset & ~1u;
    }
    plane_select = map_mask;
    read_plane = gc_[gc::read_map] & 3u;
    return offset;
}

std::uint8_t VideoCard::window_read(std::uint16_t offset) {
    unsigned select = 0, plane = 0;
    const std::uint32_t a = plane_address(offset, select, plane);
    // The latches take all four planes on each read, in either read mode. Programs read a byte
    // just for this effect before a masked write, so the load cannot be skipped when the result is
    // unused.
    latch_ = load32(planes_.get() + std::size_t{a} * 4);
    if ((gc_[gc::mode] & 0x08) == 0) return static_cast<std::uint8_t>(latch_ >> (8 * plane));
    // Read mode 1: a 1 for each pixel whose colour, in the planes that count
    // (colour don't care), is the colour compare's.
    const unsigned care = gc_[gc::colour_dont_care] & 0x0Fu;
    const unsigned colour = gc_[gc::colour_compare] & 0x0Fu;
    // Starts with all eight pixels matching, and each plane that counts strikes out those that
    // differ. A plane byte of F0h compared with 1 leaves F0h, and with 0 leaves 0Fh. If no plane
    // counts, the answer is FFh.
    std::uint8_t match = 0xFF;
    for (unsigned p = 0; p < 4; ++p)
        if ((care >> p) & 1u)
            match = static_cast<std::uint8_t>(
                match & ~((latch_ >> (8 * p)) ^ (((colour >> p) & 1u) != 0 ? 0xFFu : 0x00u)));
    return match;
}

// Performs a processor write through the window. Each addressing scheme has its own path, and
// within each the cheap cases decided by note_write_mode come before write_through_logic. The
// shortcuts must give the same bytes as that function would.
void VideoCard::window_write(std::uint16_t offset, std::uint8_t value) {
    if (addressing_ == Addressing::chain4) {
        // One plane: a byte store of its own when the byte goes in as it is.
        const unsigned plane = offset & 3u;
        if (((map_mask_ >> plane) & 1u) == 0) return;
        std::uint8_t* at = planes_.get() + std::size_t{offset & ~3u} * 4;
        if (plain_writes_) [[likely]] {
            at[plane] = value;
            return;
        }
        write_through_logic(at, 1u << plane, value);
        return;
    }
    if (addressing_ == Addressing::sequential) {
        std::uint8_t* at = planes_.get() + std::size_t{offset} * 4;
        const std::uint32_t s = map_bytes_;
        if (plain_writes_) [[likely]] {
            store32(at, (load32(at) & ~s) | (broadcast(value) & s));
        } else if (set_reset_fill_) {
            // Bits outside the bit mask come from the latches, that is from the last window read,
            // and not from the byte now in memory. Planes outside the map mask do keep their
            // memory contents.
            store32(at, (load32(at) & ~s) | ((fill_ | (latch_ & keep_)) & s));
        } else {
            write_through_logic(at, map_mask_, value);
        }
        return;
    }
    // What remains is odd/even addressing, where the planes reached change with the offset and the
    // mask has to be expanded for each write.
    unsigned select = 0, plane = 0;
    const std::uint32_t a = plane_address(offset, select, plane);
    std::uint8_t* at = planes_.get() + std::size_t{a} * 4;
    const std::uint32_t s = expand[select];
    if (plain_writes_) [[likely]] {
        store32(at, (load32(at) & ~s) | (broadcast(value) & s));
        return;
    }
    if (set_reset_fill_) {
        store32(at, (load32(at) & ~s) | ((fill_ | (latch_ & keep_)) & s));
        return;
    }
    write_through_logic(at, select, value);
}

void VideoCard::write_through_logic(std::uint8_t* at, unsigned select, std::uint8_t value) {
    const std::uint32_t latch = latch_;
    const unsigned rotation = gc_[gc::rotate] & 7u;
    // Rotates right: 81h by 1 gives C0h. The shifts are done in int, so for a rotation of 0 the
    // left shift by 8 is well defined and the cast drops its bits.
    const auto rotated = static_cast<std::uint8_t>((value >> rotation) | (value << (8 - rotation)));
    const std::uint32_t set_reset = expand[gc_[gc::set_reset] & 0x0Fu];
    auto alu = [&](std::uint32_t d) {
        switch ((gc_[gc::rotate] >> 3) & 3u) {
        case 1:
            return d & latch;
        case 2:
            return d | latch;
        case 3:
            return d ^ latch;
        default:
            return d;
        }
    };
    std::uint32_t mask = broadcast(gc_[gc::bit_mask]);
    std::uint32_t d = 0;
    switch (gc_[gc::mode] & 3u) {
    case 0: {
        const std::uint32_t enable = expand[gc_[gc::enable_set_reset] & 0x0Fu];
        // Enabled planes take their set/reset bit, the others the rotated byte; the logic function
        // then combines both with the latches.
        d = alu((broadcast(rotated) & ~enable) | (set_reset & enable));
        break;
    }
    case 1:
        // Write mode 1 stores the latches as they are, without the bit mask, so one read and one
        // write copy a byte in all four planes.
        d = latch;
        mask = 0xFFFFFFFFu;
        break;
    case 2:
        // Write mode 2 takes the low four bits as a colour: 5 gives FFh in planes 0 and 2 and 00h
        // in the others. With bit mask 80h only the leftmost pixel gets it.
        d = alu(expand[value & 0x0Fu]);
        break;
    default:  // 3: the rotated byte ANDed with the bit mask is the mask
        mask = broadcast(static_cast<std::uint8_t>(rotated & gc_[gc::bit_mask]));
        // Write mode 3 uses set/reset for all planes, whatever the enable register says.
        d = alu(set_reset);
        break;
    }
    // The bit mask comes after the logic function and chooses between its result and the latches,
    // pixel by pixel; the map mask below then chooses whole planes.
    d = (d & mask) | (latch & ~mask);
    const std::uint32_t s = expand[select];
    store32(at, (load32(at) & ~s) | (d & s));
}

// Gives register contents back on the VGA. The EGA's registers cannot be read, so for it nearly
// all ports return FFh.
std::uint8_t VideoCard::read(std::uint16_t port) {
    const bool vga = adapter_ == Adapter::vga;
    switch (port) {
    case vga_port::attribute:
        return vga ? attr_index_ : 0xFF;
    case vga_port::attribute_read:
        return vga ? attribute(attr_index_ & 0x1F) : 0xFF;
    case vga_port::misc_write:
        return 0x10;  // input status 0: the switch sense line
    case vga_port::sequencer_index:
        return vga ? seq_index_ : 0xFF;
    case vga_port::sequencer_data:
        return vga ? sequencer(seq_index_) : 0xFF;
    case vga_port::pel_mask:
        return vga ? pel_mask_ : 0xFF;
    case vga_port::dac_read_index:
        return vga ? (dac_reading_ ? 0x03 : 0x00) : 0xFF;
    case vga_port::dac_write_index:
        return vga ? dac_write_ : 0xFF;
    case vga_port::dac_data: {
        if (!vga) return 0xFF;
        const Dac6 c = dac_[dac_read_];
        const std::uint8_t v = dac_step_ == 0 ? c.r : dac_step_ == 1 ? c.g : c.b;
        // Three reads give red, green and blue of one entry, and after the third the index moves
        // on, so a program can read a run of colours after setting the index once.
        if (++dac_step_ == 3) {
            dac_step_ = 0;
            ++dac_read_;
        }
        return v;
    }
    case vga_port::feature_read:
        return vga ? 0x00 : 0xFF;
    case vga_port::misc_read:
        return vga ? misc_ : 0xFF;
    case vga_port::graphics_index:
        return vga ? gc_index_ : 0xFF;
    case vga_port::graphics_data:
        return vga ? graphics(gc_index_) : 0xFF;
    default:
        return 0xFF;
    }
}

void VideoCard::write(std::uint16_t port, std::uint8_t value) {
    const bool vga = adapter_ == Adapter::vga;
    switch (port) {
    case vga_port::attribute:
        // One port takes index and data in turn. Reading the status port clears the flag, which is
        // how a program makes sure that its next write is the index.
        if (!attr_flip_flop_)
            attr_index_ = value & 0x3F;
        else
            set_attribute(attr_index_ & 0x1F, value);
        attr_flip_flop_ = !attr_flip_flop_;
        break;
    case vga_port::misc_write:
        misc_ = value;
        break;
    case vga_port::sequencer_index:
        seq_index_ = value & 0x07;
        break;
    case vga_port::sequencer_data:
        set_sequencer(seq_index_, value);
        break;
    case vga_port::pel_mask:
        if (vga) pel_mask_ = value;
        break;
    case vga_port::dac_read_index:
        if (!vga) break;
        dac_read_ = value;
        // Reads and writes of the data port share one step counter, so setting either index starts
        // again at red.
        dac_step_ = 0;
        dac_reading_ = true;
        break;
    case vga_port::dac_write_index:
        if (!vga) break;
        dac_write_ = value;
        dac_step_ = 0;
        dac_reading_ = false;
        break;
    case vga_port::dac_data:
        if (!vga) break;
        // Components are held until the third arrives and then set together, so the display does
        // not show an entry with mixed old and new parts.
        dac_pending_[dac_step_] = value & 0x3F;
        if (++dac_step_ == 3) {
            dac_step_ = 0;
            set_dac(dac_write_++, {dac_pending_[0], dac_pending_[1], dac_pending_[2]});
        }
        break;
    case vga_port::graphics_index:
        gc_index_ = value & 0x0F;
        break;
    case vga_port::graphics_data:
        set_graphics(gc_index_, value);
        break;
    default:
        break;
    }
}

// The BIOS's pixels. Planar: bit p of the colour in plane p (the bits XOR
// with what is there when bit 7 is set); chained: the byte; CGA: 2 or 1
// bits in the byte of the row's bank, leftmost pixel in the high bits.
void VideoCard::put_pixel(std::uint16_t page_offset, unsigned x, unsigned y, std::uint8_t value) {
    // Text modes have a width and height of 0 in the table, so this test also turns away every
    // pixel in them.
    if (x >= mode_.width || y >= mode_.height) return;
    const bool xor_it = (value & 0x80) != 0;
    switch (mode_.kind) {
    case K::planar: {
        // At 640 pixels a row is 80 bytes, so x = 10, y = 2 is byte 161 of the page and bit 20h.
        const auto a = static_cast<std::uint16_t>(page_offset + y * (mode_.width / 8u) + x / 8u);
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7u));
        for (unsigned p = 0; p < 4; ++p) {
            std::uint8_t b = plane_byte(p, a);
            const bool on = ((unsigned{value} >> p) & 1u) != 0;
            if (xor_it) {
                if (on) b ^= bit;
            } else {
                b = static_cast<std::uint8_t>(on ? (b | bit) : (b & ~bit));
            }
            set_plane_byte(p, a, b);
        }
        break;
    }
    case K::chained: {
        // Uses the same split as chain-4 addressing: x = 5, y = 1 gives 325, which is plane 1 at
        // address 324. The whole byte is the colour, so bit 7 does not ask for XOR, and with one
        // page the page offset is not used.
        const auto n = static_cast<std::uint16_t>(y * 320u + x);
        set_plane_byte(n & 3u, static_cast<std::uint16_t>(n & ~3u), value);
        break;
    }
    case K::cga_four_colour:
    case K::cga_two_colour: {
        const bool four = mode_.kind == K::cga_four_colour;
        const auto off =
            static_cast<std::uint16_t>((y & 1u) * 0x2000u + (y >> 1) * 80u + (four ? x / 4u : x / 8u));
        // Odd rows lie 2000h above even ones. In four colours x = 10, y = 3 is byte 2000h + 80 +
        // 2, and pixel 2 of that byte sits at shift 2.
        const unsigned shift = four ? (3u - (x & 3u)) * 2u : 7u - (x & 7u);
        const unsigned mask = (four ? 3u : 1u) << shift;
        const unsigned bits = (value & (four ? 3u : 1u)) << shift;
        std::uint8_t b = memory_.read8(colour_segment, off);
        b = static_cast<std::uint8_t>(xor_it ? (b ^ bits) : ((b & ~mask) | bits));
        memory_.write8(colour_segment, off, b);
        break;
    }
    case K::text:
        break;
    }
}

// Undoes put_pixel with the same address arithmetic, so a change to one layout must be made in
// both. Off the screen, and in text modes, it returns 0, which cannot be told from a pixel of
// colour 0.
std::uint8_t VideoCard::get_pixel(std::uint16_t page_offset, unsigned x, unsigned y) const {
    if (x >= mode_.width || y >= mode_.height) return 0;
    switch (mode_.kind) {
    case K::planar: {
        const auto a = static_cast<std::uint16_t>(page_offset + y * (mode_.width / 8u) + x / 8u);
        const unsigned bit = 7u - (x & 7u);
        unsigned v = 0;
        // Gathers one bit from each plane, plane p giving bit p of the colour.
        for (unsigned p = 0; p < 4; ++p) v |= ((unsigned{plane_byte(p, a)} >> bit) & 1u) << p;
        return static_cast<std::uint8_t>(v);
    }
    case K::chained: {
        const auto n = static_cast<std::uint16_t>(y * 320u + x);
        return plane_byte(n & 3u, static_cast<std::uint16_t>(n & ~3u));
    }
    case K::cga_four_colour:
    case K::cga_two_colour: {
        const bool four = mode_.kind == K::cga_four_colour;
        const auto off =
            static_cast<std::uint16_t>((y & 1u) * 0x2000u + (y >> 1) * 80u + (four ? x / 4u : x / 8u));
        const unsigned shift = four ? (3u - (x & 3u)) * 2u : 7u - (x & 7u);
        return static_cast<std::uint8_t>((unsigned{memory_.read8(colour_segment, off)} >> shift) &
                                         (four ? 3u : 1u));
    }
    case K::text:
        break;
    }
    return 0;
}

}  // namespace qbcall::machine
