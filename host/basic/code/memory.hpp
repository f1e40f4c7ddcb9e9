// QuickBASIC's memory statements and functions: CLEAR, FRE and SETMEM. Where each kind of storage lives is in
// docs/basic.md.
#pragma once

#include <cstdint>

namespace qbcall::host::basic {
struct Runtime;
}

namespace qbcall::host::basic {

// FRE(x): `string_argument` for FRE("") and FRE(s$), else `number` is the
// numeric argument.
std::int32_t free_memory(Runtime& rt, bool string_argument, std::int32_t number);

// SETMEM(change): the far heap's new size in bytes.
std::int32_t set_far_heap(Runtime& rt, std::int32_t change);

}  // namespace qbcall::host::basic
