// LPRINT's target (devices.cpp): the file number of the printer file, which
// the first LPRINT opens on LPT1.
#pragma once

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

struct PrinterFile : Node {
    PrinterFile() : Node(Type::long_) {}
    std::int32_t whole(Runtime& rt) override;
};

// WIDTH LPRINT width; WIDTH device$, width for LPT1: to LPT3:.
struct PrinterWidth : Stmt {
    NodePtr device;  // string; null: LPRINT's printer, LPT1
    NodePtr width;   // whole
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
