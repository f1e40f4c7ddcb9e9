// The commands: statements that are a keyword and a list of arguments
// (CLS, LOCATE, COLOR, POKE, ...). Each is a row of the language table
// (lang/language.def) with its keyword and argument forms; the function
// that does it is command_ID, defined with the feature it belongs to and
// declared in code/language.hpp. The parser reads the arguments by the
// forms, so a new command of this shape is a row and a function.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "host/basic/lang/words.hpp"

namespace qbcall::host::basic {

struct Runtime;
struct Node;

// The arguments arrive converted to their forms, null where one was left out.
using CommandRun = void (*)(Runtime&, const std::vector<std::unique_ptr<Node>>& args);

struct CommandRule {
    std::string_view word;
    const Forms* forms = nullptr;
    CommandRun run = nullptr;
};

const CommandRule* find_command(std::string_view word);

}  // namespace qbcall::host::basic
