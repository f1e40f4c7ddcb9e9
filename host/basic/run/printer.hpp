// The printer ports' heads and line widths (printer.cpp): LPOS, WIDTH
// LPRINT and WIDTH "LPTn:".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// The text that goes to printer port `port` (1 to 3) for `text`: the same
// text, or in `scratch` with CR LF put in where a line passes the port's
// width; the port's head moves over it.
std::string_view printer_text(Runtime& rt, std::uint8_t port, std::string_view text, std::string& scratch);

// WIDTH LPRINT width; WIDTH device$, width for LPT1: to LPT3:.
struct PrinterWidth : Stmt {
    NodePtr device;  // string; null: LPRINT's printer, LPT1
    NodePtr width;   // whole
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
