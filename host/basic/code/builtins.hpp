// The built-in functions: each a row of the language table
// (lang/language.def) with its name, result and argument forms; what
// computes it is builtin_ID, defined with the feature it belongs to and
// declared in code/language.hpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/basic/lang/words.hpp"

namespace qbcall::host::basic {

struct Runtime;
struct Node;
struct BuiltinCall;

// How a built-in function computes its value.
struct BuiltinCode {
    // The one matching the result's kind is set (both numeric ones for 'x').
    std::int32_t (*whole)(Runtime&, BuiltinCall&) = nullptr;
    double (*real)(Runtime&, BuiltinCall&) = nullptr;
    std::string (*str)(Runtime&, BuiltinCall&) = nullptr;
    // A string function whose value is a piece of its source (LEFT$, MID$,
    // RIGHT$) or of a constant (CHR$) may also give it as a view, as
    // Node::view does: where the source lies, or in `scratch`.
    std::string_view (*view)(Runtime&, BuiltinCall&, std::string& scratch) = nullptr;
    // A node of its own for the common forms of a call (LEN of a variable,
    // CHR$), made from the compiled call when it fits (taking its
    // arguments), else null: what it gives is what the call gives.
    std::unique_ptr<Node> (*shortcut)(BuiltinCall&) = nullptr;
};

struct BuiltinRule : BuiltinCode {
    std::string_view name;  // with its $ where it has one
    char result = 'i';
    const Forms* forms = nullptr;
};

const BuiltinRule* find_builtin(std::string_view name);

}  // namespace qbcall::host::basic
