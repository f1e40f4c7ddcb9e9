// The plain parts of statements that the parser reads and hands the
// builder as they are: no node kinds here.
#pragma once

#include <memory>

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// The operators of expressions.
enum class Op : std::uint8_t {
    add,
    sub,
    mul,
    div,
    idiv,
    mod,
    pow,
    eq,
    ne,
    lt,
    le,
    gt,
    ge,
    and_,
    or_,
    xor_,
    eqv,
    imp,
    neg,
    not_,
    concat
};

// One item of PRINT's list.
struct PrintItem {
    enum Kind { value, tab, spc, comma, semicolon } kind = value;
    NodePtr expr;
};

// Where RESUME goes back to.
enum class ResumeTo : std::uint8_t { again, next, label };

// KEY ON, KEY OFF, KEY LIST.
enum class KeyLineShow : std::uint8_t { on, off, list };

}  // namespace qbcall::host::basic
