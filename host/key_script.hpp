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
//
// {Wait 1.5} is a pause: the next key comes 1.5 seconds of machine time
// after the one before it (seconds with up to two decimals, more than 0 and
// at most 86400; see machine::ScriptedKeys). A pause at the end, with no
// key after it, changes nothing.
#pragma once

#include <string_view>
#include <vector>

#include "machine/bios_keyboard.hpp"

namespace qbcall::host {

std::vector<machine::Keystroke> parse_key_script(std::string_view script);

// The script that types `keys`, with their pauses (as parse_key_script
// reads it back, key for key): characters as themselves, other keys by
// name, a run of one named key as {Name N}, and a line break after each
// {Enter} (line breaks are for reading; --keys-from leaves them out). A
// pause is written to the hundredth of a second, and one shorter than
// `shortest_wait` not at all. Keys the notation has no way to write are
// left out and counted in `unwritten`.
std::string key_script_text(const std::vector<machine::Keystroke>& keys, machine::MachineTime shortest_wait,
                            std::size_t& unwritten);

}  // namespace qbcall::host
