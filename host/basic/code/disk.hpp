// The statements on whole files by name: KILL, NAME, FILES, BSAVE, BLOAD
// (disk.cpp). All but NAME are rows of its command table.
#pragma once

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// NAME old AS new
struct NameStmt : Stmt {
    NodePtr old_name, new_name;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
