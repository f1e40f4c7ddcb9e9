// The rules of the commands and built-in functions, made once from the
// language table and the functions each row names.
#include "host/basic/code/language.hpp"

#include <unordered_map>
#include <vector>

namespace qbcall::host::basic {

namespace {

// The indexes point at elements of the two vectors, so neither vector may grow once they are
// filled, and a copy of this object would still point into the original.
struct Rules {
    std::vector<CommandRule> commands;
    std::vector<BuiltinRule> builtins;
    std::unordered_map<std::string_view, const CommandRule*> command_index;
    std::unordered_map<std::string_view, const BuiltinRule*> builtin_index;

    Rules() {
#define QB_COMMAND(text, id, forms_text, parse) \
    commands.push_back({.word = text, .forms = &statement_word(text)->forms, .run = command_##id});
// The cast assigns just the BuiltinCode part of the rule, the functions that run it; the name,
// result and forms are then set from the table's row.
#define QB_FUNCTION(text, id, result_, forms_)       \
    {                                                \
        BuiltinRule r;                               \
        static_cast<BuiltinCode&>(r) = builtin_##id; \
        r.name = text;                               \
        r.result = result_;                          \
        r.forms = &function_word(text)->forms;       \
        builtins.push_back(r);                       \
    }
#include "host/basic/lang/language.def"
        // Indexing waits until every row is in, since a push_back can move the elements. Of two
        // rows with the same word, emplace keeps the first.
        for (const auto& c : commands) command_index.emplace(c.word, &c);
        for (const auto& b : builtins) builtin_index.emplace(b.name, &b);
    }
};

// Built on the first lookup and kept until the program ends, so the pointers the finders return
// stay valid between calls.
const Rules& rules() {
    static const Rules r;
    return r;
}

}  // namespace

const CommandRule* find_command(std::string_view word) {
    const auto& index = rules().command_index;
    const auto it = index.find(word);
    return it == index.end() ? nullptr : it->second;
}

const BuiltinRule* find_builtin(std::string_view name) {
    const auto& index = rules().builtin_index;
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace qbcall::host::basic
