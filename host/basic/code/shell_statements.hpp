// SHELL (shell_statements.cpp): the command interpreter inside the machine.
#pragma once

#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// SHELL [command$]: the command line as COMMAND /C runs it, or with none the
// interpreter's prompt until EXIT.
struct ShellStmt : Stmt {
    NodePtr command;  // string; null: the prompt
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
