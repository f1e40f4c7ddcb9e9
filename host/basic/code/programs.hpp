// RUN, CHAIN and COMMON (programs.cpp): the statements and what passes from
// one run to the next.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/basic/lang/tokens.hpp"
#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// A COMMON variable's value as CHAIN hands it on: its type, the layout of
// its bytes (what the next program's COMMON must match) and the bytes
// themselves (a string's text). An array brings its shape and its elements:
// their bytes one after another, or for strings each one's text.
struct CommonValue {
    Type type = Type::integer;
    std::string layout;  // layout_of: "%", "$*10", "{%,$*20}", ...
    bool array = false;
    bool dimensioned = false;  // an array: DIMmed when CHAIN ran
    std::uint8_t dims = 0;
    std::array<std::int32_t, ArrayDesc::max_dims> lower{};
    std::array<std::int32_t, ArrayDesc::max_dims> count{};
    std::string text;
    std::vector<std::string> texts;  // the elements of an array of strings
};

// A value's layout as a short text: the type's suffix, "*n" for STRING * n,
// a record's fields in braces. Two programs agree on a COMMON variable when
// their layouts are the same, whatever the TYPE is called in each.
std::string layout_of(Type type, const Shape& shape);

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
