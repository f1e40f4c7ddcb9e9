// The built-in functions: one table row each, with its name, its result,
// its argument forms and the function that computes it.
//
// Argument forms are letters, one per argument:
//   s string   i INTEGER   l LONG   d real (as DOUBLE)   x any number, type kept
//   * a number (as LONG) or a string   v a variable (by reference)   a an array name
// Forms after a '|' are optional.
// Results: s string, i INTEGER, l LONG, f SINGLE, d DOUBLE, x the first
// argument's type, r SINGLE (DOUBLE for a DOUBLE argument).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qbcall::host::basic {

struct Runtime;
struct Node;
struct BuiltinCall;

struct BuiltinRule {
    std::string_view name;  // with its $ where it has one
    char result = 'i';
    std::string_view args;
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

const BuiltinRule* find_builtin(std::string_view name);
// The functions on files (files.cpp); find_builtin also finds them.
const BuiltinRule* find_file_builtin(std::string_view name);
// COMMAND$ and ENVIRON$ (environment.cpp).
const BuiltinRule* find_environment_builtin(std::string_view name);
// SCREEN(row, column) (pages.cpp).
const BuiltinRule* find_page_builtin(std::string_view name);
// PLAY(n) and VARPTR$ (sound.cpp).
const BuiltinRule* find_sound_builtin(std::string_view name);
// LPOS (printer.cpp).
const BuiltinRule* find_printer_builtin(std::string_view name);

}  // namespace qbcall::host::basic
