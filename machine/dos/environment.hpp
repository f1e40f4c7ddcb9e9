// The running program's environment and command line, where DOS keeps them.
//
// DOS gives each program an environment block: the strings NAME=value, each
// ended by a zero, an empty string (a second zero) after the last, then a
// word 0001h and the program's full name. The word at PSP:002Ch is the
// block's segment. The command line follows the program's name on DOS's
// command line: its length at PSP:0080h, its text from PSP:0081h, a CR
// after it (127 bytes in all, so at most 126 characters of text). The same
// bytes are the default transfer area, so a program that wants its command
// line reads it before its first search.
//
// The block lies at 0E00:0000, below the PSP, with room for 4 KiB. What
// goes in it is the host's choice: the machine starts with a small DOS-like
// set (COMSPEC, PATH, PROMPT), never the host's own environment, which is
// not what a DOS program expects and may hold secrets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/memory.hpp"

namespace qbcall::machine::dos {

inline constexpr std::uint16_t environment_segment = 0x0E00;
inline constexpr std::size_t environment_bytes = 0x1000;  // up to the PSP at 0F00h
inline constexpr std::size_t most_command_tail = 126;

// The strings a machine's environment starts with.
std::vector<std::string> default_environment();

// A NAME=value string as DOS's SET makes it: the name upper-cased, neither
// part holding a zero byte, the name not empty and without '='. nullopt
// for a string that is no such setting.
std::optional<std::string> environment_string(std::string_view setting);

// Writes the block and points PSP:002Ch at it. False (and nothing
// written) when the strings and the name do not fit.
bool write_environment(Memory& memory, const std::vector<std::string>& strings, std::string_view program);
// The strings of the block PSP:002Ch points at, up to the empty one; its
// program name. Both stop at the block's end whatever the bytes say.
std::vector<std::string> read_environment(const Memory& memory);
std::string environment_program(const Memory& memory);

// Writes the command line at PSP:0080h (cut to 126 characters).
void write_command_tail(Memory& memory, std::string_view tail);
std::string read_command_tail(const Memory& memory);

}  // namespace qbcall::machine::dos
