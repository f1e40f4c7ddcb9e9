// Code page 437, the PC's character set, as UTF-8 text.
//
// The text screen shows every code as its glyph, the control codes too
// (01h is a smiling face); code 0 and FFh show as a blank. Whatever turns
// the screen into host text (the print-screen service, a terminal view)
// writes each cell's glyph in this form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qbcall::machine {

std::string_view cp437_utf8(std::uint8_t code);

// The code of a Unicode character in code page 437: ASCII is itself (its
// control codes too), every other glyph of the table is its code (the
// smiling face U+263A is 01h), and the no-break space is FFh. nullopt for a
// character the code page has no code for.
std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point);

}  // namespace qbcall::machine
