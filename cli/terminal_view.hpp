// Showing the modelled text screen on a host terminal.
//
// The screen shown is the one the BIOS data area names: the display adapter's
// buffer, the displayed page, the column count and the row count. Characters
// are code page 437 glyphs (control codes included) written as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/cp437.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// Plain text: one line per screen row, trailing blanks removed.
std::string render_text(const machine::Machine& machine);

// ANSI colour: the 16 foreground colours, 8 backgrounds and blink of the
// colour adapter; intensity, underline, reverse and hidden text of the
// monochrome adapter. Every row ends with a reset and a newline.
std::string render_ansi(const machine::Machine& machine);

}  // namespace qbcall::cli
