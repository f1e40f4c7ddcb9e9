/*
 * Lexes BASIC source into tokens on demand: peek fills a queue through lex_one, which calls step
 * on the innermost text until a token comes out or the texts run out. The texts form a stack, so
 * an $INCLUDE found in a comment puts the included text on top, and the outer one resumes after
 * it. All tokens but the end-of-file one pass through push, which records the last token's kind,
 * text and place; later decisions about line ends and DATA rest on that record. Metacommands act
 * when lexed, which with lookahead can be before the tokens in front of them are taken.
 */
#include "host/basic/lang/tokens.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qbcall::host::basic {

namespace {

bool is_name_start(char c) {
    // The cast is needed because isalpha is undefined for negative values, which bytes above 0x7F
    // have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_name_char(char c) {
    // A dot may stand inside a name, so A.B is one name, but cannot begin one, which leaves .5 to
    // be a number.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Included files nest at most this deep, so a file that includes itself ends.
constexpr std::size_t max_include_depth = 8;

}  // namespace

TokenCursor::TokenCursor(std::string_view program, SourceFiles& files, const IncludeLoader& loader)
    : program_(program), files_(files), loader_(loader) {
    rewind();
}

// Goes back to the program's first character for another pass. files_ and names_ are kept, so the
// includes count from 1 again and find their texts already loaded.
void TokenCursor::rewind() {
    sources_.clear();
    sources_.push_back(Source{program_, 0});
    ahead_.clear();
    includes_met_ = 0;
    dynamic_arrays_ = false;
    any_token_ = false;
    last_kind_ = Tok::end_of_line;
    last_pos_ = Pos{};
}

Token TokenCursor::peek(std::size_t ahead) {
    while (ahead_.size() <= ahead) {
        // Looking past the end gives the end-of-file token, whatever the distance.
        if (!ahead_.empty() && ahead_.back().kind == Tok::end_of_file) return ahead_.back();
        lex_one();
    }
    return ahead_[ahead];
}

Token TokenCursor::next() {
    Token t = peek();
    // The end-of-file token stays queued, so further calls keep returning it.
    if (t.kind != Tok::end_of_file) ahead_.pop_front();
    return t;
}

// Adds at least one token to the queue. It loops because blanks, plain comments and empty lines
// use up text without making a token.
void TokenCursor::lex_one() {
    while (true) {
        if (sources_.empty()) {
            Token eof;
            eof.kind = Tok::end_of_file;
            eof.pos = last_pos_;
            ahead_.push_back(eof);
            return;
        }
        Source& s = sources_.back();
        if (s.i >= s.text.size()) {
            // The end of a text closes its last line.
            token_pos_ = here();
            // The position had to be taken before this, since here() reads the top text, which now
            // goes away.
            sources_.pop_back();
            if (any_token_ && last_kind_ != Tok::end_of_line) {
                push(Tok::end_of_line, "");
                return;
            }
            continue;
        }
        if (step()) return;
    }
}

Pos TokenCursor::here() const {
    const Source& s = sources_.back();
    // Columns count bytes from 1, so a tab is one column.
    return Pos{s.file, s.line, static_cast<std::uint32_t>(s.i - s.line_begin + 1)};
}

// The token's place comes from token_pos_, which must be set beforehand. Callers fill in the
// suffix or the number through the returned reference.
Token& TokenCursor::push(Tok kind, std::string_view text) {
    Token t;
    t.kind = kind;
    t.text = text;
    t.pos = token_pos_;
    if (!sources_.empty()) {
        // Only the first token after a line break gets true, as pushing it clears the flag. This
        // is how a line number is told from other numbers.
        t.line_start = sources_.back().at_line_start;
        sources_.back().at_line_start = false;
    }
    any_token_ = true;
    last_kind_ = kind;
    last_text_ = t.text;
    last_line_start_ = t.line_start;
    last_pos_ = t.pos;
    ahead_.push_back(t);
    return ahead_.back();
}

void TokenCursor::end_line_if_open() {
    if (any_token_ && last_kind_ != Tok::end_of_line) push(Tok::end_of_line, "");
}

std::string_view TokenCursor::intern(std::string&& word) {
    // The view is of the stored copy, so it outlives the caller's word, and equal words share one
    // entry.
    return *names_.insert(std::move(word)).first;
}

// Handles one item at the current position and tells whether the queue grew. The text must not be
// used up, and each path that returns false has to move on, or lex_one would loop forever.
bool TokenCursor::step() {
    Source& s = sources_.back();
    const std::string_view text = s.text;
    const char c = text[s.i];
    token_pos_ = here();
    if (c == '\n') {
        // An empty line makes no token, so two end-of-line tokens never follow each other.
        const bool made = any_token_ && last_kind_ != Tok::end_of_line;
        if (made) push(Tok::end_of_line, "");
        ++s.i;
        ++s.line;
        s.line_begin = s.i;
        // Set after the push above, which clears the flag.
        s.at_line_start = true;
        return made;
    }
    // Skipping the carriage return makes CR LF count as one line break. 0x1A, the DOS end-of-file
    // mark, is also passed over, so text after it is still read.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\x1a') {
        ++s.i;
        return false;
    }
    if (c == '_' && rest_is_blank_to_eol(s.i + 1)) {
        // Continuation: skip to the next line and carry on as if joined.
        while (s.i < text.size() && text[s.i] != '\n') ++s.i;
        if (s.i < text.size()) {
            ++s.i;
            ++s.line;
            // at_line_start is left alone here: a number that begins the continued line is not a
            // line number.
            s.line_begin = s.i;
        }
        return false;
    }
    if (c == '\'') {
        // A comment usually adds nothing, but an $INCLUDE after a statement first closes that
        // line, so the queue's size decides.
        const std::size_t before = ahead_.size();
        comment(s.i + 1);
        return ahead_.size() != before;
    }
    if (c == '"') {
        std::size_t j = s.i + 1;
        while (j < text.size() && text[j] != '"' && text[j] != '\n') ++j;
        const std::string_view body = text.substr(s.i + 1, j - s.i - 1);
        if (j < text.size() && text[j] == '"') ++j;  // an unclosed string ends at the line's end
        s.i = j;
        push(Tok::string, body);
        return true;
    }
    // A sign is not part of the number: -5 gives an operator and then 5, so number() sees no
    // negative values.
    if (is_digit(c) || (c == '.' && s.i + 1 < text.size() && is_digit(text[s.i + 1]))) {
        number();
        return true;
    }
    if (c == '&') {
        radix_number();
        return true;
    }
    if (is_name_start(c)) {
        const std::size_t before = ahead_.size();
        name();
        return ahead_.size() != before;
    }
    // Two-character relations, each written either way round.
    static constexpr std::string_view pairs[][2] = {{"<=", "<="}, {">=", ">="}, {"<>", "<>"},
                                                    {"=<", "<="}, {"=>", ">="}, {"><", "<>"}};
    // The first spelling is the one in the text, the second the one handed on, so =< comes out as
    // <=. The pairs must be tried before single characters, or < would be split off alone.
    for (const auto& p : pairs) {
        if (text.substr(s.i, 2) == p[0]) {
            s.i += 2;
            push(Tok::op, p[1]);
            return true;
        }
    }
    // Any other character is an operator token of its own; the parser reports
    // the ones it has no use for as syntax errors.
    push(Tok::op, text.substr(s.i, 1));
    ++s.i;
    return true;
}

bool TokenCursor::rest_is_blank_to_eol(std::size_t j) const {
    const std::string_view text = sources_.back().text;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r')) ++j;
    // The end of the text counts as the end of a line.
    return j >= text.size() || text[j] == '\n';
}

// A comment, from just after ' or REM. It may hold a metacommand.
void TokenCursor::comment(std::size_t j) {
    Source& s = sources_.back();
    std::size_t end = j;
    while (end < s.text.size() && s.text[end] != '\n') ++end;
    const std::string_view body = s.text.substr(j, end - j);
    // Moved before any include, so that this text resumes at its line break once the included one
    // is done.
    s.i = end;
    std::size_t k = 0;
    while (k < body.size() && (body[k] == ' ' || body[k] == '\t')) ++k;
    // Only a $ as the first character after blanks makes a metacommand.
    if (k >= body.size() || body[k] != '$') return;
    std::string word;
    ++k;
    while (k < body.size() && std::isalpha(static_cast<unsigned char>(body[k])) != 0)
        word += upper(body[k++]);
    if (word == "DYNAMIC" || word == "STATIC") dynamic_arrays_ = word == "DYNAMIC";
    if (word != "INCLUDE") return;
    // The name is what stands between the next two single quotes: $INCLUDE: 'DEFS.BI' gives
    // DEFS.BI. If either quote is absent, q2 is npos.
    const std::size_t q1 = body.find('\'', k);
    const std::size_t q2 = q1 == std::string_view::npos ? q1 : body.find('\'', q1 + 1);
    if (q2 == std::string_view::npos) throw SyntaxError(token_pos_, "Expected: '$INCLUDE: 'file'");
    include(std::string(body.substr(q1 + 1, q2 - q1 - 1)));
}

void TokenCursor::include(const std::string& name) {
    // The stack also holds the program itself, so with eight includes open its size is 9 and a
    // ninth is refused.
    if (sources_.size() > max_include_depth) throw SyntaxError(token_pos_, "Too many nested $INCLUDE files");
    const std::size_t index = ++includes_met_;  // file numbers follow the order the includes are met
    // The loader runs only for an include not met in an earlier pass. This relies on each pass
    // meeting the includes in the same order; a file included twice gets two numbers and two
    // entries.
    if (index > files_.included.size()) {
        std::optional<IncludedFile> content;
        const std::uint32_t from = sources_.back().file;
        try {
            if (loader_)
                content = loader_(IncludeRequest{name, from == 0 ? std::string() : files_.names[from]});
        } catch (const IncludeError& e) {
            if (!e.where()) throw SyntaxError(token_pos_, e.what());
            // A fault in the file's own text: at its place there.
            files_.names.push_back(e.where()->file);
            SyntaxError fault(Pos{static_cast<std::uint32_t>(index), e.where()->line, e.where()->column},
                              e.what());
            // The faulty text is not stored in files_.included, so its line travels with the
            // error.
            fault.set_source_line(e.where()->line_text);
            throw fault;
        }
        if (!content) throw SyntaxError(token_pos_, "File not found: " + name);
        files_.names.push_back(std::move(content->name));
        // Each text has its own allocation, so views of it stay valid when the list grows.
        files_.included.push_back(std::make_unique<const std::string>(std::move(content->text)));
    }
    // Must come before the new text is stacked, so that the end-of-line token belongs to the
    // including line.
    end_line_if_open();
    sources_.push_back(Source{*files_.included[index - 1], static_cast<std::uint32_t>(index)});
}

namespace {

// The statements whose file number may follow the keyword with no blank
// (PRINT#1, x), as QuickBASIC's own documentation writes them: the '#' is
// the file number's, since a keyword can have no type suffix.
bool takes_file_number(std::string_view word) {
    // The whole word must match, in the upper case name() has made: PRINT#1 gives PRINT, # and 1,
    // while A#1 gives A with suffix # and then 1.
    for (std::string_view w : {"PRINT", "WRITE", "INPUT", "CLOSE", "GET", "PUT", "FIELD", "SEEK", "WIDTH"})
        if (word == w) return true;
    return false;
}

}  // namespace

// Reads a word in upper case and keeps its type suffix apart, so a$ becomes A with suffix $.
void TokenCursor::name() {
    Source& s = sources_.back();
    std::string word;
    while (s.i < s.text.size() && is_name_char(s.text[s.i])) word += upper(s.text[s.i++]);
    char suffix = 0;
    if (s.i < s.text.size() && std::string_view("%&!#$").find(s.text[s.i]) != std::string_view::npos &&
        !(s.text[s.i] == '#' && takes_file_number(word)))
        suffix = s.text[s.i++];
    if (word == "REM" && suffix == 0) {
        comment(s.i);
        return;
    }
    // Decided before the push, which would overwrite the last-token record that at_statement_start
    // reads.
    const bool data = word == "DATA" && suffix == 0 && at_statement_start();
    push(Tok::name, intern(std::move(word))).suffix = suffix;
    if (data) data_items();
}

bool TokenCursor::at_statement_start() const {
    if (!any_token_ || last_kind_ == Tok::end_of_line || sources_.back().at_line_start) return true;
    // In 10 DATA 1,2 the number 10 came first on its line, so DATA begins a statement; after PRINT
    // 10 it would not.
    return (last_kind_ == Tok::op && last_text_ == ":") || (last_kind_ == Tok::number && last_line_start_);
}

// The rest of a DATA statement, up to a ':' outside quotes or the line's
// end, is read as written: its items may be words with blanks in them.
void TokenCursor::data_items() {
    Source& s = sources_.back();
    std::size_t j = s.i;
    bool quoted = false;
    // A colon inside quotes belongs to the data: DATA "A:B", C : PRINT yields "A:B", C with the
    // quotes kept. An unclosed quote takes in everything up to the line's end.
    while (j < s.text.size() && s.text[j] != '\n' && (quoted || s.text[j] != ':')) {
        if (s.text[j] == '"') quoted = !quoted;
        ++j;
    }
    std::size_t begin = s.i;
    while (begin < j && (s.text[begin] == ' ' || s.text[begin] == '\t')) ++begin;
    std::size_t end = j;
    while (end > begin && (s.text[end - 1] == ' ' || s.text[end - 1] == '\t' || s.text[end - 1] == '\r'))
        --end;
    token_pos_ = Pos{s.file, s.line, static_cast<std::uint32_t>(begin - s.line_begin + 1)};
    s.i = j;
    // Pushed even when empty, so a data token always follows the DATA name. The ':' is left for
    // the next step.
    push(Tok::data, s.text.substr(begin, end - begin));
}

void TokenCursor::number() {
    Source& s = sources_.back();
    const std::string_view text = s.text;
    const std::size_t start = s.i;
    std::string digits;
    bool point = false;
    bool exponent = false;
    char exp_letter = 0;
    int significant = 0;
    bool leading = true;
    while (s.i < text.size()) {
        const char c = text[s.i];
        if (is_digit(c)) {
            // Leading zeros do not count towards precision: 0.00123 has three significant digits,
            // 100 has three as well.
            if (c != '0' || !leading) {
                leading = false;
                ++significant;
            }
            digits += c;
            ++s.i;
        } else if (c == '.' && !point) {
            point = true;
            digits += c;
            ++s.i;
        } else {
            break;
        }
    }
    if (s.i < text.size() && (upper(text[s.i]) == 'E' || upper(text[s.i]) == 'D')) {
        std::size_t j = s.i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // Without a digit after it the letter is not an exponent, so 1ELSE reads as 1 and then
        // ELSE.
        if (j < text.size() && is_digit(text[j])) {
            exp_letter = upper(text[s.i]);
            exponent = true;
            // A D exponent is also written as E, the form strtod understands.
            digits += 'E';
            ++s.i;
            if (text[s.i] == '+' || text[s.i] == '-') digits += text[s.i++];
            while (s.i < text.size() && is_digit(text[s.i])) digits += text[s.i++];
        }
    }
    char suffix = 0;
    if (s.i < text.size() && std::string_view("%&!#").find(text[s.i]) != std::string_view::npos)
        suffix = text[s.i++];
    const double value = std::strtod(digits.c_str(), nullptr);
    Type type;
    // A suffix settles the type alone. Otherwise a D exponent means DOUBLE, a point or E means
    // SINGLE up to seven significant digits, and whole numbers go by size: 32767 is INTEGER, 32768
    // LONG, 2147483648 DOUBLE.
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
    // A number written without a suffix that SINGLE cannot hold is DOUBLE,
    // as QuickBASIC takes 1E39 as 1D+39; past DOUBLE's range, or past the
    // range its suffix names, it is an overflow.
    const bool outside_single = value > std::numeric_limits<float>::max() ||
                                (value != 0 && value < std::numeric_limits<float>::denorm_min());
    // Has to precede the range test, which would reject 1E39 as a SINGLE. 1E39! keeps its type and
    // does overflow.
    if (type == Type::single && suffix == 0 && outside_single) type = Type::double_;
    if ((type == Type::integer && value > 32767) || (type == Type::long_ && value > 2147483647.0) ||
        (type == Type::single && value > std::numeric_limits<float>::max()) || std::isinf(value))
        throw SyntaxError(token_pos_, "Overflow");
    Token& t = push(Tok::number, text.substr(start, s.i - start));
    t.number = value;
    t.number_type = type;
    t.suffix = suffix;
}

// &Hxxxx and &Oooo (or &ooo): the bit pattern, so &HFFFF is -1.
void TokenCursor::radix_number() {
    Source& s = sources_.back();
    const std::string_view text = s.text;
    std::size_t j = s.i + 1;
    unsigned base = 8;
    if (j < text.size() && upper(text[j]) == 'H') {
        base = 16;
        ++j;
    } else if (j < text.size() && upper(text[j]) == 'O') {
        ++j;
    }
    std::uint64_t v = 0;
    std::size_t count = 0;
    while (j < text.size()) {
        const char c = upper(text[j]);
        unsigned d = base;
        if (is_digit(c))
            d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        // d keeps the value of base for a character that is no digit, so this one test ends the
        // number there and also at an 8 or 9 in octal.
        if (d >= base) break;
        v = v * base + d;
        // Tested after every digit, so the 64-bit v cannot wrap however long the number is.
        if (v > 0xFFFFFFFFu) throw SyntaxError(token_pos_, "Overflow");
        ++j;
        ++count;
    }
    // With no digits the & is an operator by itself, and a following H or O is read again as a
    // name.
    if (count == 0) {
        push(Tok::op, text.substr(s.i, 1));
        ++s.i;
        return;
    }
    char suffix = 0;
    if (j < text.size() && (text[j] == '%' || text[j] == '&')) suffix = text[j++];
    const std::size_t start = s.i;
    s.i = j;
    Token& t = push(Tok::number, text.substr(start, j - start));
    // Up to 16 bits the pattern is a signed INTEGER unless & asks for LONG: &H8000 is -32768,
    // &H8000& is 32768. Larger patterns are LONG, so &HFFFFFFFF is -1.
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

}  // namespace qbcall::host::basic
