// What does each command and computes each built-in function of the
// language table: command_ID and builtin_ID for each row, defined with the
// feature they belong to (files.cpp, sound.cpp, pages.cpp, ...).
#pragma once

#include "host/basic/code/builtins.hpp"
#include "host/basic/code/commands.hpp"

namespace qbcall::host::basic {

#define QB_COMMAND(word, id, forms, parse) extern const CommandRun command_##id;
#define QB_FUNCTION(name, id, result, forms) extern const BuiltinCode builtin_##id;
#include "host/basic/lang/language.def"

}  // namespace qbcall::host::basic
