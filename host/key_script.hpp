// The notation of scripted key input, as `qbcall run --keys` takes it.
//
// Plain characters stand for themselves, typed on the US layout (capitals and
// the upper signs with Shift held). Names in braces stand for other keys,
// case-insensitive, optionally after modifiers and before a repeat count of
// at most 1000:
//
//   {Enter} {Esc} {Tab} {Backspace} {Space} {F1} .. {F12}
//   {Up} {Down} {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}
//   {Pad0} .. {Pad9} {Pad.} {Pad+} {Pad-} {Pad*} {Pad/} {PadEnter}
//   {Shift+F1} {Ctrl+Left} {Alt+X} {Ctrl+Shift+Home} {Down 3} {x 5}
//
// A single character in braces is that character ("{{}" is "{"). Each key
// becomes the word the BIOS stores for it with those shifts held (see
// machine/key_layout.hpp); a combination with no code (Ctrl+1), an unknown
// name, a bad count or an unclosed brace throws std::invalid_argument naming
// it and where it is.
#pragma once

#include <string_view>
#include <vector>

#include "machine/bios_keyboard.hpp"

namespace qbcall::host {

std::vector<machine::Keystroke> parse_key_script(std::string_view script);

}  // namespace qbcall::host
