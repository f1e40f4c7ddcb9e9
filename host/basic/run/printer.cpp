// The printer ports' heads: where on its line each LPTn's head is, which
// LPOS tells, and the line width WIDTH LPRINT and WIDTH "LPTn:" set.
//
// Everything BASIC sends to a port (LPRINT, PRINT # to a file OPENed on
// LPTn:) moves that port's head: a carriage return takes it back to the
// start of the line, a backspace one place left, a line feed only moves
// the paper; every other byte, control codes and printer escapes included,
// counts one place, as BASIC's own count does (so LPOS is where BASIC
// thinks the head is, not where an escape sequence may have put it). When
// a byte would print past the width, a CR LF goes first. The width starts
// at 80, as QuickBASIC's printer's does; 255 means no limit, which is what
// programs that send printer graphics or long escape sequences set.
#include "host/basic/run/printer.hpp"

#include <algorithm>
#include <array>

namespace qbcall::host::basic {

namespace {

constexpr std::uint16_t no_limit = 255;

}  // namespace

PrinterPort& port_of(Runtime& rt, std::int32_t n) {
    return rt.files.printers[static_cast<std::size_t>(std::clamp(n, 1, 3))];
}

std::string_view printer_text(Runtime& rt, std::uint8_t port, std::string_view text, std::string& scratch) {
    PrinterPort& p = port_of(rt, port);
    // Most text fits its line and goes as it is; only a wrap makes a copy.
    bool copied = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            p.head = 0;
        } else if (ch == '\b') {
            if (p.head > 0) --p.head;
        } else if (ch != '\n') {
            if (p.width != no_limit && p.head >= p.width) {
                if (!copied) scratch.assign(text.substr(0, i));
                copied = true;
                scratch += "\r\n";
                p.head = 0;
            }
            ++p.head;
        }
        if (copied) scratch += ch;
    }
    return copied ? std::string_view(scratch) : text;
}

}  // namespace qbcall::host::basic
