// The text screen as a BASIC test compares it: the rows down to the last
// one written, trailing blanks gone, joined by line feeds.
#pragma once

#include <string>

#include "host/basic/console.hpp"
#include "machine/machine.hpp"

namespace qbcall::testing_support {

inline std::string screen_text(const machine::Machine& m) {
    auto rows = host::basic::screen_rows(m);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "\n" : "") + rows[i];
    return out;
}

}  // namespace qbcall::testing_support
