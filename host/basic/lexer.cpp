/*
 * Turns program text into a flat vector of tokens in one forward pass. The entry function builds a
 * one-shot Lexer whose run() calls step() until the text is used up. Each step() fixes the token's
 * position, looks at one character and hands over to the reader for that kind, which must move i_
 * past what it took. An include comment calls tokenize() again, one level deeper, and its tokens
 * are appended in place. All levels share the list of file names, and a malformed include or an
 * overflowing number ends the run with a SyntaxError.
 */
#include "host/basic/lexer.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qbcall::host::basic {

namespace {

// The cast matters: isalpha is undefined for a negative char, which bytes above 7Fh can be.
bool is_name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
// A dot is part of a name, so A.B is one token. An underscore is not, so a continuation mark
// written straight after a name is still seen.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

class Lexer {
public:
    // The text, file list and loader are held by view or reference, so they must outlive the
    // lexer. The tokens own their strings and may outlive all three.
    Lexer(std::string_view text, std::uint32_t file, SourceFiles& files, const IncludeLoader& loader,
          int depth)
        : text_(text), file_(file), files_(files), loader_(loader), depth_(depth) {}

    std::vector<Token> run() {
        while (i_ < text_.size()) step();
        token_pos_ = here();
        // A last line without a newline is closed here, with the position just past the text. No
        // tokens at all gives an empty vector, and no end_of_file token is added.
        if (!out_.empty() && out_.back().kind != Tok::end_of_line) push(Tok::end_of_line, "");
        return std::move(out_);
    }

private:
    Pos here() const { return Pos{file_, line_, static_cast<std::uint32_t>(i_ - line_begin_ + 1)}; }

    // Takes the position step() saved, since i_ has often moved past the token by now. The
    // returned reference holds only until the next push.
    Token& push(Tok kind, std::string text) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        t.pos = token_pos_;
        t.line_start = at_line_start_;
        at_line_start_ = false;
        out_.push_back(std::move(t));
        return out_.back();
    }

    void new_line() {
        ++line_;
        line_begin_ = i_;
        at_line_start_ = true;
    }

    void step() {
        const char c = text_[i_];
        token_pos_ = here();
        if (c == '\n') {
            // Blank and comment-only lines add no further end_of_line. The push comes before
            // new_line() because it clears at_line_start_, which the next line's first token needs
            // set.
            if (out_.empty() || out_.back().kind != Tok::end_of_line) push(Tok::end_of_line, "");
            ++i_;
            new_line();
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\x1a') {
            ++i_;
            return;
        }
        // Unlike new_line(), this leaves at_line_start_ as it is, so after A + _ the first token
        // of the next line is not marked as a line start. The line count still advances, keeping
        // positions true.
        if (c == '_' && rest_is_blank_to_eol(i_ + 1)) {
            // Continuation: skip to the next line and carry on as if joined.
            while (i_ < text_.size() && text_[i_] != '\n') ++i_;
            if (i_ < text_.size()) {
                ++i_;
                ++line_;
                line_begin_ = i_;
            }
            return;
        }
        if (c == '\'') {
            comment(i_ + 1);
            return;
        }
        // There are no escapes: "a""b" gives two string tokens, a and b.
        if (c == '"') {
            std::size_t j = i_ + 1;
            std::string s;
            while (j < text_.size() && text_[j] != '"' && text_[j] != '\n') s += text_[j++];
            if (j < text_.size() && text_[j] == '"') ++j;  // an unclosed string ends at the line's end
            i_ = j;
            push(Tok::string, std::move(s));
            return;
        }
        if (is_digit(c) || (c == '.' && i_ + 1 < text_.size() && is_digit(text_[i_ + 1]))) {
            number();
            return;
        }
        if (c == '&') {
            radix_number();
            return;
        }
        if (is_name_start(c)) {
            name();
            return;
        }
        static constexpr std::string_view pairs[] = {"<=", ">=", "<>", "=<", "=>", "><"};
        // Pairs are tried before single characters, or <= would split into < and =. Reversed
        // spellings are normalised, so the parser meets only <=, >= and <>.
        for (auto p : pairs) {
            if (text_.substr(i_, 2) == p) {
                std::string op(p);
                if (op == "=<") op = "<=";
                if (op == "=>") op = ">=";
                if (op == "><") op = "<>";
                i_ += 2;
                push(Tok::op, op);
                return;
            }
        }
        if (std::string_view("+-*/\\^=<>(),;:#.?").find(c) != std::string_view::npos) {
            ++i_;
            push(Tok::op, std::string(1, c));
            return;
        }
        ++i_;
        push(Tok::op, std::string(1, c));  // the parser reports it as a syntax error
    }

    bool rest_is_blank_to_eol(std::size_t j) const {
        while (j < text_.size() && (text_[j] == ' ' || text_[j] == '\t' || text_[j] == '\r')) ++j;
        return j >= text_.size() || text_[j] == '\n';
    }

    std::size_t eol_from(std::size_t j) const {
        while (j < text_.size() && text_[j] != '\n') ++j;
        return j;
    }

    // A comment, from just after ' or REM. It may hold a metacommand.
    void comment(std::size_t j) {
        const std::size_t end = eol_from(j);
        std::string body(text_.substr(j, end - j));
        i_ = end;
        std::size_t k = 0;
        while (k < body.size() && (body[k] == ' ' || body[k] == '\t')) ++k;
        if (k >= body.size() || body[k] != '$') return;
        std::string word;
        ++k;
        while (k < body.size() && std::isalpha(static_cast<unsigned char>(body[k])) != 0)
            word += upper(body[k++]);
        if (word != "INCLUDE") return;
        const std::size_t q1 = body.find('\'', k);
        const std::size_t q2 = q1 == std::string::npos ? q1 : body.find('\'', q1 + 1);
        // Errors in an include point at the start of the comment, where token_pos_ still stands.
        if (q2 == std::string::npos) throw SyntaxError(token_pos_, "Expected: '$INCLUDE: 'file'");
        const std::string name = body.substr(q1 + 1, q2 - q1 - 1);
        // The outermost text has depth 0 when the default is used, so eight nested levels are read
        // and a ninth is refused. This also stops a file that includes itself.
        if (depth_ >= 8) throw SyntaxError(token_pos_, "Too many nested $INCLUDE files");
        auto content = loader_ ? loader_(name) : std::nullopt;
        if (!content) throw SyntaxError(token_pos_, "File not found: " + name);
        // The name is added before the recursion because its index goes into the positions of the
        // inner tokens. A file included twice gets two entries.
        files_.names.push_back(name);
        const auto index = static_cast<std::uint32_t>(files_.names.size() - 1);
        auto inner = tokenize(*content, index, files_, loader_, depth_ + 1);
        // Ends a statement standing before the comment on the same line, so that it does not run
        // into the first included one.
        if (!out_.empty() && out_.back().kind != Tok::end_of_line) push(Tok::end_of_line, "");
        for (auto& t : inner) out_.push_back(std::move(t));
    }

    void name() {
        std::string word;
        while (i_ < text_.size() && is_name_char(text_[i_])) word += upper(text_[i_++]);
        char suffix = 0;
        if (i_ < text_.size() && std::string_view("%&!#$").find(text_[i_]) != std::string_view::npos) {
            // '#' right after a name is a suffix only when no digit follows (PRINT #1 is not).
            suffix = text_[i_++];
        }
        // The whole word has been read by now, so REMARK stays a name.
        if (word == "REM" && suffix == 0) {
            comment(i_);
            return;
        }
        auto& t = push(Tok::name, std::move(word));
        t.suffix = suffix;
    }

    void number() {
        const std::size_t start = i_;
        std::string digits;
        bool point = false;
        bool exponent = false;
        char exp_letter = 0;
        // Counts digits from the first nonzero one, on both sides of the point: 0.00123 has three,
        // 1.2345678 has eight and so becomes a double.
        int significant = 0;
        bool leading = true;
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (is_digit(c)) {
                if (c != '0' || !leading) {
                    leading = false;
                    ++significant;
                }
                digits += c;
                ++i_;
            } else if (c == '.' && !point) {
                point = true;
                digits += c;
                ++i_;
            } else {
                break;
            }
        }
        if (i_ < text_.size() && (upper(text_[i_]) == 'E' || upper(text_[i_]) == 'D')) {
            std::size_t j = i_ + 1;
            if (j < text_.size() && (text_[j] == '+' || text_[j] == '-')) ++j;
            // The letter is taken only when a digit follows, after an optional sign. Otherwise 1E
            // is the number 1 and then the name E.
            if (j < text_.size() && is_digit(text_[j])) {
                exp_letter = upper(text_[i_]);
                exponent = true;
                // strtod knows no D exponent, so 1D2 is converted as 1E2. exp_letter keeps the D,
                // which makes the type double.
                digits += 'E';
                i_ = i_ + 1;
                if (text_[i_] == '+' || text_[i_] == '-') digits += text_[i_++];
                while (i_ < text_.size() && is_digit(text_[i_])) digits += text_[i_++];
            }
        }
        char suffix = 0;
        if (i_ < text_.size() && std::string_view("%&!#").find(text_[i_]) != std::string_view::npos)
            suffix = text_[i_++];
        const double value = std::strtod(digits.c_str(), nullptr);
        Type type;
        switch (suffix) {
        case '%':
            type = Type::integer;
            break;
        case '&':
            type = Type::long_;
            break;
        case '!':
            type = Type::single;
            break;
        case '#':
            type = Type::double_;
            break;
        default:
            // Without a suffix the spelling decides: 32767 is an integer, 40000 a long, 3000000000
            // a double, 1.5 a single. A minus sign is a token of its own, so the 32768 in -32768
            // is a long.
            if (exp_letter == 'D')
                type = Type::double_;
            else if (point || exponent)
                type = significant > 7 ? Type::double_ : Type::single;
            else if (value <= 32767)
                type = Type::integer;
            else if (value <= 2147483647.0)
                type = Type::long_;
            else
                type = Type::double_;
        }
        // Only a suffix can lead here, as in 40000%; the default case picks a type that fits.
        if ((type == Type::integer && value > 32767) || (type == Type::long_ && value > 2147483647.0))
            throw SyntaxError(token_pos_, "Overflow");
        auto& t = push(Tok::number, std::string(text_.substr(start, i_ - start)));
        t.number = value;
        t.number_type = type;
        t.suffix = suffix;
    }

    // &Hxxxx and &Oooo (or &ooo): the bit pattern, so &HFFFF is -1.
    void radix_number() {
        std::size_t j = i_ + 1;
        int base = 8;
        if (j < text_.size() && upper(text_[j]) == 'H') {
            base = 16;
            ++j;
        } else if (j < text_.size() && upper(text_[j]) == 'O') {
            ++j;
        }
        std::uint64_t v = 0;
        std::size_t count = 0;
        while (j < text_.size()) {
            const char c = upper(text_[j]);
            int d = -1;
            if (is_digit(c))
                d = c - '0';
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || d >= base) break;
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Tested after each digit, so v stays within 32 bits and the next multiplication
            // cannot overflow its 64.
            if (v > 0xFFFFFFFFu) throw SyntaxError(token_pos_, "Overflow");
            ++j;
            ++count;
        }
        // With no digits only the & is consumed; a letter H or O after it is read again as part of
        // a name.
        if (count == 0) {
            ++i_;
            push(Tok::op, "&");
            return;
        }
        char suffix = 0;
        if (j < text_.size() && (text_[j] == '%' || text_[j] == '&')) suffix = text_[j++];
        const std::size_t start = i_;
        i_ = j;
        auto& t = push(Tok::number, std::string(text_.substr(start, j - start)));
        // Up to 16 bits the pattern is a signed integer, so &H8000 is -32768, while &H8000& is the
        // long 32768. Wider values are longs: &HFFFFFFFF is -1.
        if (suffix != '&' && v <= 0xFFFF) {
            t.number_type = Type::integer;
            t.number = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
        } else {
            if (suffix == '%') throw SyntaxError(token_pos_, "Overflow");
            t.number_type = Type::long_;
            t.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        }
        t.suffix = suffix;
    }

    std::string_view text_;
    std::uint32_t file_;
    SourceFiles& files_;
    const IncludeLoader& loader_;
    int depth_;
    std::size_t i_ = 0;
    std::uint32_t line_ = 1;
    // Offset of the current line's first character; here() subtracts it to get columns counted
    // from 1.
    std::size_t line_begin_ = 0;
    bool at_line_start_ = true;
    Pos token_pos_;
    std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text, std::uint32_t file, SourceFiles& files,
                            const IncludeLoader& loader, int depth) {
    return Lexer(text, file, files, loader, depth).run();
}

}  // namespace qbcall::host::basic
