// The final screen of a BASIC run as the tests compare it: the rows down to
// the last one written, joined by \n.
#pragma once

#include <string>

#include "host/basic/program.hpp"

namespace qbcall::testing_support {

inline std::string screen_text(machine::Machine& m) {
    auto rows = host::basic::screen_rows(m);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "\n" : "") + rows[i];
    return out;
}

}  // namespace qbcall::testing_support
