// The lexer: program text to tokens, with file, line and column on each.
//
// Keywords are not told apart from names here; the parser does that, so a
// token of kind name carries the upper-cased word and its type suffix.
// `_` at the end of a line joins the next line, `'` and REM start comments,
// and the metacommand '$INCLUDE: 'FILE' splices the named file's tokens in
// place (other metacommands are read as comments).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/types.hpp"

namespace qbcall::host::basic {

enum class Tok : std::uint8_t { name, number, string, op, end_of_line, end_of_file };

struct Token {
    Tok kind = Tok::end_of_file;
    std::string text;   // name: upper case, no suffix; op: the symbol; string: the characters
    char suffix = 0;    // name or number: %, &, !, #, $ or 0
    double number = 0;  // number: its value
    Type number_type = Type::integer;
    bool line_start = false;  // the first token of a physical line
    Pos pos;
};

// Reads the text of an included file by the name the program gives; empty
// when it cannot be read.
using IncludeLoader = std::function<std::optional<std::string>(const std::string& name)>;

struct SourceFiles {
    std::vector<std::string> names;
};

std::vector<Token> tokenize(std::string_view text, std::uint32_t file, SourceFiles& files,
                            const IncludeLoader& loader, int depth = 0);

}  // namespace qbcall::host::basic
