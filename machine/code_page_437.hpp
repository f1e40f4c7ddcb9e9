// Code page 437, the PC's character set, as UTF-8 text.
//
// The text screen shows every code as its glyph, the control codes too
// (01h is a smiling face); code 0 and FFh show as a blank. Whatever turns
// the screen into host text (the print-screen service, a terminal view)
// writes each cell's glyph in this form.
#pragma once

#include <cstdint>
#include <string_view>

namespace qbcall::machine {

std::string_view cp437_utf8(std::uint8_t code);

}  // namespace qbcall::machine
