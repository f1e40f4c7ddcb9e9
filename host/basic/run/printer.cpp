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

#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "machine/dos/names.hpp"

namespace qbcall::host::basic {

namespace {

constexpr int illegal_function_call = 5;
constexpr int bad_file_name = 64;
constexpr std::uint16_t no_limit = 255;

PrinterPort& port_of(Runtime& rt, std::int32_t n) {
    return rt.files.printers[static_cast<std::size_t>(std::clamp(n, 1, 3))];
}

// LPOS(n): n 0 or 1 LPT1, 2 LPT2, 3 LPT3; the head's column, from 1.
}  // namespace

const BuiltinCode builtin_LPOS{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    const std::int32_t n = c.args[0]->whole(rt);
    if (n < 0 || n > 3) fail(illegal_function_call);
    return static_cast<std::int32_t>(port_of(rt, n).head + 1);
}};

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

void PrinterWidth::exec(Runtime& rt) {
    std::int32_t port = 1;
    if (device) {
        const std::string name = machine::dos::to_upper(trimmed(device->str(rt)));
        if (name.size() != 5 || name.compare(0, 3, "LPT") != 0 || name[3] < '1' || name[3] > '3' ||
            name[4] != ':')
            fail(bad_file_name);
        port = name[3] - '0';
    }
    const std::int32_t w = width->whole(rt);
    if (w < 1 || w > 255) fail(illegal_function_call);
    port_of(rt, port).width = static_cast<std::uint16_t>(w);
}

}  // namespace qbcall::host::basic
