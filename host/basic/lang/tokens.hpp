// The token cursor: program text read as tokens on demand, with file, line
// and column on each.
//
// Nothing is tokenized ahead: the cursor lexes as the parser asks, keeping
// only the few tokens the parser looks ahead at. A token's text is a view:
// into the program's own text (strings, numbers), into the cursor's table of
// upper-cased names (one copy per distinct name), or into a constant
// (operators). So compiling holds the source once plus a few tokens, however
// long the program is, and a token is a small value that is copied freely.
//
// Keywords are not told apart from names here; the parser does that, so a
// name token carries the upper-cased word and its type suffix. `_` at the
// end of a line joins the next line, `'` and REM start comments, and the
// metacommand '$INCLUDE: 'FILE' reads the named file's tokens in place
// (their positions name that file); '$DYNAMIC and '$STATIC set the default
// for arrays (dynamic_arrays()); other metacommands are comments.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/basic/lang/types.hpp"

namespace qbcall::host::basic {

// data: the items of a DATA statement as written, the one token after DATA.
enum class Tok : std::uint8_t { name, number, string, op, data, end_of_line, end_of_file };

struct Token {
    std::string_view text;  // name: upper case, no suffix; op: the symbol; string: the characters
    double number = 0;      // number: its value
    Pos pos;
    Tok kind = Tok::end_of_file;
    char suffix = 0;  // name or number: %, &, !, #, $ or 0
    Type number_type = Type::integer;
    bool line_start = false;  // the first token of a physical line

    bool is_op(std::string_view symbol) const { return kind == Tok::op && text == symbol; }
    // A keyword: a name without a suffix.
    bool is_word(std::string_view word) const { return kind == Tok::name && suffix == 0 && text == word; }
    bool ends_line() const { return kind == Tok::end_of_line || kind == Tok::end_of_file; }
};

// An $INCLUDE to be read: the name as the metacommand writes it, and the
// file it is written in, by the name the loader gave that file when it
// read it (empty for the program itself).
struct IncludeRequest {
    std::string name;
    std::string from;
};

// An included file's text and the name messages give the file: where the
// loader found it.
struct IncludedFile {
    std::string text;
    std::string name;
};

// A file that is there but may not be included (too large, a device, a
// character with no code) throws IncludeError. Its message is the syntax
// error's: at the metacommand, or, for a fault inside the file's text, at
// that file's line and column.
class IncludeError : public std::runtime_error {
public:
    struct Where {
        std::string file;
        std::uint32_t line = 0;
        std::uint32_t column = 0;
        std::string line_text;
    };
    using std::runtime_error::runtime_error;
    IncludeError(const std::string& message, Where where)
        : std::runtime_error(message), where_(std::move(where)) {}
    const std::optional<Where>& where() const { return where_; }

private:
    std::optional<Where> where_;
};

// Reads included files: nullopt when there is no such file. A loader that
// knows files by name alone (a test's table of texts) can be given as a
// function of the name giving the text; messages name its files as written.
class IncludeLoader {
public:
    using Find = std::function<std::optional<IncludedFile>(const IncludeRequest&)>;
    IncludeLoader() = default;
    template <typename F>
    requires std::is_invocable_r_v<std::optional<IncludedFile>, F&, const IncludeRequest&> IncludeLoader(
        F find)
        : find_(std::move(find)) {}  // NOLINT: a loader is its function
    template <typename ByName>
    requires std::is_invocable_r_v<std::optional<std::string>, ByName&, const std::string&> IncludeLoader(
        ByName by_name)  // NOLINT
        : find_([f = std::move(by_name)](const IncludeRequest& r) mutable -> std::optional<IncludedFile> {
              auto text = f(r.name);
              if (!text) return std::nullopt;
              return IncludedFile{std::move(*text), r.name};
          }) {}

    explicit operator bool() const { return static_cast<bool>(find_); }
    std::optional<IncludedFile> operator()(const IncludeRequest& request) const { return find_(request); }

private:
    Find find_;
};

// The names of the program's files (the program first, then each included
// file in the order met) and the texts of the included ones, which the
// tokens point into.
struct SourceFiles {
    std::vector<std::string> names;
    std::vector<std::unique_ptr<const std::string>> included;  // included[k] is file k + 1
};

class TokenCursor {
public:
    TokenCursor(std::string_view program, SourceFiles& files, const IncludeLoader& loader);

    // The token `ahead` places on; the end-of-file token repeats at the end.
    // Tokens are values, so one held while the cursor moves stays good.
    Token peek(std::size_t ahead = 0);
    Token next();
    // Whether '$DYNAMIC (rather than '$STATIC, the default) is the last of
    // the two metacommands read so far: arrays DIMmed with constant bounds
    // are then made at run time too.
    bool dynamic_arrays() const { return dynamic_arrays_; }
    // Back to the first token, for a second pass. Included files are not
    // read again: the second pass meets them in the same order.
    void rewind();

private:
    // One text being read: the program or an included file.
    struct Source {
        std::string_view text;
        std::uint32_t file = 0;
        std::size_t i = 0;
        std::uint32_t line = 1;
        std::size_t line_begin = 0;
        bool at_line_start = true;
    };

    void lex_one();  // appends at least one token to ahead_
    bool step();     // reads one item of the current source; true when it made a token
    Pos here() const;
    Token& push(Tok kind, std::string_view text);
    void end_line_if_open();
    bool rest_is_blank_to_eol(std::size_t j) const;
    void comment(std::size_t j);
    void include(const std::string& name);
    void name();
    bool at_statement_start() const;
    void data_items();
    void number();
    void radix_number();
    std::string_view intern(std::string&& upper);

    std::string_view program_;
    SourceFiles& files_;
    const IncludeLoader& loader_;
    std::vector<Source> sources_;  // the program at the bottom, the innermost include on top
    std::deque<Token> ahead_;
    std::unordered_set<std::string> names_;
    std::size_t includes_met_ = 0;
    bool dynamic_arrays_ = false;
    bool any_token_ = false;
    Tok last_kind_ = Tok::end_of_line;
    std::string_view last_text_;
    bool last_line_start_ = false;
    Pos last_pos_;
    Pos token_pos_;
};

}  // namespace qbcall::host::basic
