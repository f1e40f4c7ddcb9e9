// QuickBASIC's memory statements and functions: CLEAR, FRE and SETMEM. Where each kind of storage lives is in
// docs/basic.md.
#pragma once

#include <cstdint>

#include "host/basic/commands.hpp"

namespace qbcall::host::basic {

// CLEAR [, [, stack]] as a command row; find_command finds it.
const CommandRule* find_memory_command(std::string_view word);

// FRE(x): `string_argument` for FRE("") and FRE(s$), else `number` is the
// numeric argument.
std::int32_t free_memory(Runtime& rt, bool string_argument, std::int32_t number);

// SETMEM(change): the far heap's new size in bytes.
std::int32_t set_far_heap(Runtime& rt, std::int32_t change);

}  // namespace qbcall::host::basic
