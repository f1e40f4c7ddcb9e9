// The program as a whole: the prescan, lines and labels, and the tokens'
// small helpers.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

Parser::Parser(TokenCursor& tokens, const frame::Registry& registry, Program& program)
    : tokens_(tokens),
      registry_(&registry),
      program_(&program),
      scopes_(program, program.data_start),
      builder_(program, scopes_, registry) {}

// ---- tokens ---------------------------------------------------------------------

bool Parser::accept_op(std::string_view op) {
    if (!at_op(op)) return false;
    next();
    return true;
}

bool Parser::accept_word(std::string_view w) {
    if (!at_word(w)) return false;
    next();
    return true;
}

void Parser::expect_op(std::string_view op) {
    if (!accept_op(op)) syntax_error(peek(), "Expected: " + std::string(op));
}

void Parser::expect_word(std::string_view w) {
    if (!accept_word(w)) syntax_error(peek(), "Expected: " + std::string(w));
}

bool Parser::at_statement_end() {
    const Token t = peek();
    return t.ends_line() || t.is_op(":") || t.is_word("ELSE");
}

void Parser::syntax_error(const Token& at, const std::string& message) {
    throw SyntaxError(at.pos, message);
}

Parser::Nesting::Nesting(Parser& p) : parser(p) {
    if (++parser.nesting_ > 200) {
        --parser.nesting_;
        syntax_error(parser.peek(), "Expression too complex");
    }
}

Parser::Nesting::~Nesting() {
    --parser.nesting_;
}

Parser::Block& Parser::open_block(Block::Kind kind, Pos pos) {
    Block& b = blocks_.emplace_back();
    b.kind = kind;
    b.pos = pos;
    b.start = builder_.here();
    return b;
}

Parser::Block Parser::close_block() {
    Block b = std::move(blocks_.back());
    blocks_.pop_back();
    for (const Place& p : b.hidden) scopes_.release_hidden(p);
    return b;
}

Parser::Block* Parser::innermost(Block::Kind kind) {
    return !blocks_.empty() && blocks_.back().kind == kind ? &blocks_.back() : nullptr;
}

// ---- the program ----------------------------------------------------------------

// program := { line } end-of-file
void Parser::parse_program() {
    prescan();
    while (peek().kind != Tok::end_of_file) line();
    if (!blocks_.empty()) throw SyntaxError(blocks_.back().pos, open_block_message());
    // Past the last line: an end that is no statement of the text (what
    // fails there, the last flush of the files, has no position).
    builder_.end(Pos{});
    builder_.finish();
    program_->globals_end = scopes_.globals_end();
    scopes_.check_fill(peek().pos);
}

// The prescan reads only the statements that declare procedures and types:
//   SUB name [params] [STATIC]   FUNCTION name [params] [STATIC]
//   DECLARE SUB|FUNCTION name [params]   DEFtype letter-ranges
void Parser::prescan() {
    prescanning_ = true;
    const auto saved_types = scopes_.default_types();
    bool statement_start = true;
    std::string scope;  // "" at module level, else the procedure's name
    while (peek().kind != Tok::end_of_file) {
        const Token t = peek();
        if (t.is_word("GOSUB") || t.is_word("RESUME") || t.is_word("ERROR")) reentered_scopes_.insert(scope);
        if (t.kind == Tok::end_of_line || t.is_op(":")) {
            statement_start = true;
            next();
            continue;
        }
        if (t.line_start && (t.kind == Tok::number || (t.kind == Tok::name && peek(1).is_op(":")))) {
            next();  // a line number or label: the statement follows it
            continue;
        }
        if (!statement_start || t.kind != Tok::name || t.suffix != 0) {
            statement_start = false;
            next();
            continue;
        }
        statement_start = false;
        if (statement_parser(t.text) == &Parser::deftype_statement) {
            next();
            deftype_statement(t);
        } else if (t.text == "SUB" || t.text == "FUNCTION") {
            next();
            scope = std::string(peek().text);
            prescan_procedure(t.text == "FUNCTION");
        } else if (t.text == "END" && (peek(1).is_word("SUB") || peek(1).is_word("FUNCTION"))) {
            scope.clear();
        } else if (t.text == "DECLARE") {
            next();
            prescan_declare();
        } else if (t.text == "TYPE") {
            next();
            prescan_type();
        }
    }
    if (type_before_block_)
        syntax_error(*type_before_block_,
                     "Expected: INTEGER, LONG, SINGLE, DOUBLE, STRING or a TYPE name (the "
                     "program has no TYPE " +
                         std::string(type_before_block_->text) + ")");
    for (const auto& [name, count] : library_declares_) {
        if (scopes_.find_procedure(name.text) != nullptr) continue;
        if (const auto* routine = registry_->find(name.text);
            routine != nullptr && count != routine->arg_count)
            syntax_error(name, "Argument-count mismatch: " + std::string(name.text) + " takes " +
                                   std::to_string(routine->arg_count) +
                                   (routine->arg_count == 1 ? " argument" : " arguments"));
    }
    library_declares_.clear();
    // A DECLARE of one of the program's own procedures must match its header.
    for (const auto& [name, proc] : scopes_.procedures()) {
        const auto* d = scopes_.declaration(name);
        if (d == nullptr) continue;
        bool same = d->size() == proc->params.size();
        for (std::size_t k = 0; same && k < proc->params.size(); ++k)
            same = (*d)[k].is_array == proc->params[k].is_array &&
                   ((*d)[k].any ||
                    ((*d)[k].type == proc->params[k].type && (*d)[k].shape == proc->params[k].shape));
        if (!same) throw SyntaxError(proc->pos, "Parameter type mismatch");
    }
    scopes_.restore_default_types(saved_types);
    scopes_.allow_reuse(reentered_scopes_.count("") == 0);
    tokens_.rewind();
    prescanning_ = false;
}

// SUB name [params] [STATIC], FUNCTION name[suffix] [params] [STATIC]
void Parser::prescan_procedure(bool is_function) {
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
    auto params = param_list();
    accept_word("STATIC");
    for (const auto& p : params)
        if (p.by_value) syntax_error(name, "BYVAL is only for DECLAREs of library routines");
    if (const Procedure* old = scopes_.find_procedure(name.text); old != nullptr && old->defined)
        syntax_error(name, "Duplicate definition");
    auto proc = std::make_unique<Procedure>();
    proc->name = std::string(name.text);
    proc->is_function = is_function;
    proc->result_type = is_function ? scopes_.name_type(name) : Type::single;
    proc->params = std::move(params);
    proc->defined = true;
    proc->pos = name.pos;
    scopes_.add_procedure(std::move(proc));
}

// DECLARE SUB|FUNCTION name [params]
void Parser::prescan_declare() {
    const bool is_function = accept_word("FUNCTION");
    if (!is_function) expect_word("SUB");
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
    auto params = param_list();
    // Whether it declares a library routine is known once the prescan has
    // seen all of the program's own procedures, whose names win.
    if (!is_function) library_declares_.push_back({name, params.size()});
    scopes_.declare(name.text, std::move(params));
}

// line := [line-number | label ':'] [statement {':' statement}] end-of-line
// A name and ':' at the start of a line is a label, unless the name is a SUB
// the program defines or DECLAREs (then it is a call without arguments): a
// label is the program's own name, even where the library has a routine of
// that name.
void Parser::line() {
    const Token first = peek();
    if (first.line_start && first.kind == Tok::number) {
        // ERL gives the number back, so it must be a whole number that fits.
        if (!(first.number >= 0 && first.number <= 4294967295.0)) syntax_error(first, "Syntax error");
        builder_.place_label(first.text, first.pos);
        program_->line_numbers.emplace_back(builder_.here(), static_cast<std::uint32_t>(first.number));
        next();
    } else if (first.line_start && first.kind == Tok::name && first.suffix == 0 && peek(1).is_op(":") &&
               !is_reserved_word(first.text) && scopes_.find_procedure(first.text) == nullptr &&
               scopes_.declaration(first.text) == nullptr) {
        builder_.place_label(first.text, first.pos);
        next();
        next();
    }
    statements_to_end_of_line(false);
    if (peek().kind == Tok::end_of_line)
        next();
    else if (peek().kind != Tok::end_of_file)
        syntax_error(peek(), "Expected: end-of-statement");
}

// statements := statement {':' statement}, ending at the line's end (or, in
// a single-line IF, at its ELSE)
void Parser::statements_to_end_of_line(bool in_single_if) {
    while (true) {
        if (peek().ends_line()) return;
        if (accept_op(":")) continue;
        if (in_single_if && at_word("ELSE")) return;
        statement(in_single_if);
        if (!at_statement_end()) syntax_error(peek(), "Expected: end-of-statement");
        if (in_single_if && at_word("ELSE")) return;
    }
}

// label := name | line-number
std::string_view Parser::label_name(const Token& t) {
    if (t.kind == Tok::number || (t.kind == Tok::name && t.suffix == 0)) return t.text;
    syntax_error(t, "Expected: label or line number");
}

}  // namespace qbcall::host::basic
