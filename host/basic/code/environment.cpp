// COMMAND$, ENVIRON$ and ENVIRON: the program's command line and its DOS
// environment, as DOS keeps them for the running program (the block PSP:002Ch
// points at, the command line at PSP:0080h; machine/dos/environment.hpp).
#include "machine/dos/environment.hpp"

#include <algorithm>
#include <array>

#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/files.hpp"
#include "machine/dos/names.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {

namespace env = machine::dos;

using env::to_upper;

// The name part of NAME=value, upper-cased, as DOS compares names.
std::string name_of(std::string_view setting) {
    return to_upper(setting.substr(0, setting.find('=')));
}

// ENVIRON$("name"): the value of the variable (names compared without
// regard to case), "" when there is none; ENVIRON$(n): the n-th string,
// NAME=value whole, "" past the last; n from 1 to 255.
std::string environ_function(Runtime& rt, BuiltinCall& c) {
    const auto strings = env::read_environment(rt.machine->memory());
    if (c.args[0]->type == Type::string) {
        const std::string wanted = to_upper(c.args[0]->str(rt));
        if (wanted.empty()) fail(Error::illegal_function_call);
        for (const auto& s : strings)
            if (name_of(s) == wanted) return s.substr(s.find('=') + 1);
        return {};
    }
    const std::int32_t n = c.args[0]->whole(rt);
    if (n < 1 || n > 255) fail(Error::illegal_function_call);
    return static_cast<std::size_t>(n) <= strings.size() ? strings[static_cast<std::size_t>(n - 1)]
                                                         : std::string();
}

}  // namespace

// The command line after the program's name, blanks at either end
// removed and letters in capitals, as QuickBASIC gives it.
const BuiltinCode builtin_COMMAND_S{
    .str = [](Runtime& rt, BuiltinCall&) { return to_upper(trimmed(rt.command_line)); }};

const BuiltinCode builtin_ENVIRON_S{.str = environ_function};

namespace {

// ENVIRON "name=value": sets the variable (the name in capitals, blanks
// around it dropped); an empty value removes it. A setting
// without '=' is "Illegal function call", one the block cannot hold "Out
// of memory".
void environ_statement(Runtime& rt, const std::vector<NodePtr>& args) {
    std::string text = args[0]->str(rt);
    const auto eq = text.find('=');
    if (eq == std::string::npos) fail(Error::illegal_function_call);
    const std::string name = to_upper(trimmed(text.substr(0, eq)));
    const std::string value = text.substr(eq + 1);
    if (name.empty() || name.find(' ') != std::string::npos || text.find('\0') != std::string::npos)
        fail(Error::illegal_function_call);
    auto& memory = rt.machine->memory();
    auto strings = env::read_environment(memory);
    const auto program = env::environment_program(memory);
    const auto at = std::find_if(strings.begin(), strings.end(),
                                 [&](const std::string& s) { return name_of(s) == name; });
    if (value.empty()) {
        if (at != strings.end()) strings.erase(at);
    } else if (at != strings.end()) {
        *at = name + "=" + value;
    } else {
        strings.push_back(name + "=" + value);
    }
    if (!env::write_environment(memory, strings, program)) fail(Error::out_of_memory);
}

}  // namespace

const CommandRun command_ENVIRON = environ_statement;

}  // namespace qbcall::host::basic
