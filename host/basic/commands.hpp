// The commands: statements that are a keyword and a list of arguments
// (CLS, LOCATE, COLOR, POKE, ...). Each is one table row with its keyword,
// its argument forms and the function that does it; the parser reads the
// arguments by the forms, so a new command of this shape is a row and a
// function here and nothing else.
//
// Argument forms, one letter per argument: l a number (as LONG), d a number
// (as DOUBLE), s a string. Forms after a '|' are optional; an optional
// argument may also be left empty between commas (LOCATE , 5), and the
// function then sees a null node.
#pragma once

#include <string_view>
#include <vector>

#include "host/basic/run.hpp"

namespace qbcall::host::basic {

struct CommandRule {
    std::string_view word;
    std::string_view args;
    void (*run)(Runtime&, const std::vector<NodePtr>& args) = nullptr;
};

const CommandRule* find_command(std::string_view word);
// The commands on files and directories (files.cpp); find_command also finds them.
const CommandRule* find_file_command(std::string_view word);
// KILL, FILES, BSAVE and BLOAD (disk.cpp).
const CommandRule* find_disk_command(std::string_view word);
// ENVIRON (environment.cpp).
const CommandRule* find_environment_command(std::string_view word);
// SOUND and PLAY (sound.cpp).
const CommandRule* find_sound_command(std::string_view word);
// SCREEN, PCOPY, WIDTH and VIEW PRINT (pages.cpp).
const CommandRule* find_page_command(std::string_view word);

// A command with its arguments, already converted to their forms.
struct Command : Stmt {
    const CommandRule* rule = nullptr;
    std::vector<NodePtr> args;
    void exec(Runtime& rt) override { rule->run(rt, args); }
};

}  // namespace qbcall::host::basic
