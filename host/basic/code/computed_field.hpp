// FIELD with widths worked out at run time (computed_field.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "host/basic/code/records.hpp"

namespace qbcall::host::basic {

// FIELD #n, w1 AS a$, w2 AS b$, ... where a width is an expression: the
// widths are taken when the statement runs and the buffer is a block of the
// near heap of the file's record length, kept from one run of the
// statement to the next. The block's offset and size are two words among
// the module's variables (`block`), so RUN, CHAIN and CLEAR, which empty
// the heap, forget it with them.
struct ComputedField : FieldStmt {
    std::vector<NodePtr> widths;  // whole, one per item of `fields`
    std::uint16_t block = 0;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
