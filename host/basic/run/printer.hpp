// The printer ports' heads and line widths (printer.cpp), which LPOS,
// WIDTH LPRINT and WIDTH "LPTn:" read and set.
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

// Printer port n (1 to 3; 0 is LPT1 too).
PrinterPort& port_of(Runtime& rt, std::int32_t n);

}  // namespace qbcall::host::basic
