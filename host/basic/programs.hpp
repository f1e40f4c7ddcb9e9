// RUN, CHAIN and COMMON (programs.cpp): the statements and what passes from
// one run to the next.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/basic/run.hpp"
#include "host/basic/tokens.hpp"

namespace qbcall::host::basic {

// A COMMON variable's value as CHAIN hands it on: its type and its bytes
// (a string's text).
struct CommonValue {
    Type type = Type::integer;
    std::string text;
};

// Thrown by RUN and CHAIN; run_program starts the next run with it.
struct ProgramSwitch {
    std::optional<std::string> source;  // another program's text; none: this program again
    std::string name;                   // its file, for messages
    IncludeLoader loader;               // for its $INCLUDEs
    std::size_t start = 0;              // RUN label: where this program starts again
    bool keep_files = false;            // CHAIN: the open files stay open
    std::vector<CommonValue> common;    // CHAIN: the COMMON values, in order
};

// RUN [label | file$]
struct RunStmt : Stmt {
    NodePtr file;  // string; null: this program
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// CHAIN file$
struct ChainStmt : Stmt {
    NodePtr file;
    void exec(Runtime& rt) override;
};

// Stores the values CHAIN passed into the COMMON variables of the program
// now starting, by position; a value of another type is "Type mismatch".
void pass_common(Runtime& rt, const std::vector<CommonValue>& values);

}  // namespace qbcall::host::basic
