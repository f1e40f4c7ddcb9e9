// The BIOS print-screen service, interrupt 05h (Shift+PrtSc on the
// keyboard), and the printer it prints on.
//
// The service prints the displayed text page, each row as a line of UTF-8
// text (each cell's code page 437 glyph, trailing blanks left off, a line
// feed at the end), on the printer the host attached. The status byte at
// 0050:0000 (0040:0100) tells how it went:
//   00h  printed (or never asked)
//   01h  printing: a request made while it is 01h returns at once
//   FFh  failed: no printer attached, or the printer refused the text;
//        nothing is printed then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "machine/memory.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

namespace print_screen_status {
inline constexpr std::uint8_t done = 0x00;
inline constexpr std::uint8_t in_progress = 0x01;
inline constexpr std::uint8_t failed = 0xFF;
}  // namespace print_screen_status

class PrintScreen {
public:
    // A printer takes a page of text and says whether it printed it.
    using Printer = std::function<bool(std::string_view)>;

    explicit PrintScreen(Memory& memory) : memory_(memory) {}

    void attach_printer(Printer printer) { printer_ = std::move(printer); }
    bool has_printer() const { return static_cast<bool>(printer_); }

    void service(Registers& regs);  // interrupt 05h

    // Characters sent to the printer by other roads (DOS's PRN and LPT1),
    // in code page 437: printed as UTF-8 text like the screen pages, CR
    // left out (the host file's lines end in LF), tab, line and form feed
    // kept, other control codes dropped. False without a printer or when it
    // refused them.
    bool print(std::string_view cp437_text);

    // The displayed page as the service prints it.
    std::string screen_text() const;

private:
    Memory& memory_;
    Printer printer_;
};

}  // namespace qbcall::machine
