// The statement parser: QuickBASIC statements, read and handed to the compiler.
#include <algorithm>
#include <set>

#include "host/basic/compiler.hpp"

namespace qbcall::host::basic {

namespace {
// Words that cannot be labels or variables.
const std::set<std::string, std::less<>> reserved = {
    "ABS",     "AND",    "AS",     "ASC",    "ATN",    "BASE",      "BEEP",   "CALL",   "CASE",   "CDBL",
    "CHR",     "CINT",   "CLNG",   "CLS",    "COLOR",  "CONST",     "COS",    "CSNG",   "CSRLIN", "DATE",
    "DECLARE", "DEF",    "DEFDBL", "DEFINT", "DEFLNG", "DEFSNG",    "DEFSTR", "DIM",    "DO",     "DOUBLE",
    "ELSE",    "ELSEIF", "END",    "EQV",    "EXIT",   "EXP",       "FIX",    "FOR",    "FRE",    "FUNCTION",
    "GOSUB",   "GOTO",   "HEX",    "IF",     "IMP",    "INKEY",     "INP",    "INPUT",  "INSTR",  "INT",
    "INTEGER", "IS",     "LBOUND", "LCASE",  "LEFT",   "LEN",       "LET",    "LINE",   "LOCATE", "LOG",
    "LONG",    "LOOP",   "LTRIM",  "MID",    "MOD",    "NEXT",      "NOT",    "OCT",    "OPTION", "OR",
    "OUT",     "PEEK",   "POKE",   "POS",    "PRINT",  "RANDOMIZE", "REDIM",  "RETURN", "RIGHT",  "RND",
    "RTRIM",   "SADD",   "SEG",    "SELECT", "SGN",    "SHARED",    "SIN",    "SINGLE", "SLEEP",  "SPACE",
    "SPC",     "SQR",    "STATIC", "STEP",   "STOP",   "STR",       "STRING", "SUB",    "SWAP",   "SYSTEM",
    "TAB",     "TAN",    "THEN",   "TIME",   "TIMER",  "TO",        "UBOUND", "UCASE",  "UNTIL",  "VAL",
    "VARPTR",  "VARSEG", "WEND",   "WHILE",  "XOR",    "KEY",       "SCREEN", "WIDTH",  "ON",     "USING"};

// Statements of QuickBASIC this host does not run yet: reported by name
// rather than misread as assignments.
const std::set<std::string, std::less<>> not_yet = {
    "OPEN",   "CLOSE",  "DATA",    "READ",   "RESTORE", "TYPE",    "ERASE",  "LPRINT", "WRITE",
    "FIELD",  "GET",    "PUT",     "RESUME", "ERROR",   "CHAIN",   "COMMON", "SHELL",  "KILL",
    "NAME",   "MKDIR",  "RMDIR",   "CHDIR",  "FILES",   "PLAY",    "SOUND",  "DRAW",   "PSET",
    "PRESET", "CIRCLE", "PAINT",   "VIEW",   "WINDOW",  "PALETTE", "LSET",   "RSET",   "SEEK",
    "LOCK",   "UNLOCK", "ENVIRON", "IOCTL",  "TRON",    "TROFF",   "CLEAR",  "RUN",    "WAIT"};
}  // namespace

// The lookup is exact, so the word must already be in upper case and without its type suffix. The
// transparent comparator lets a string_view be searched without building a string.
bool is_reserved_word(std::string_view word) {
    return reserved.count(word) != 0;
}

// An end-of-file token is appended even to an empty program, so peek and next always have a token
// to return. It takes the position of the last real token, which gives errors at the end of the
// source a place to point to. Names start out as SINGLE for each letter until a DEFINT or similar
// changes that.
Compiler::Compiler(std::vector<Token> tokens, const frame::Registry& registry, Program& program)
    : tokens_(std::move(tokens)), registry_(&registry), program_(&program) {
    Token eof;
    eof.kind = Tok::end_of_file;
    eof.pos = tokens_.empty() ? Pos{} : tokens_.back().pos;
    tokens_.push_back(eof);
    deftype_.fill(Type::single);
}

// The index is clamped to the last token, the end-of-file marker. Looking one token ahead at the
// very end therefore gives end-of-file again and callers need no bounds check.
const Token& Compiler::peek(std::size_t ahead) const {
    return tokens_[std::min(i_ + ahead, tokens_.size() - 1)];
}
// The end-of-file token is handed out without moving past it, so i_ stays a valid index. The
// result refers into tokens_, and callers keep such references while they read further tokens, so
// the vector must not grow or be reordered once parsing has begun.
const Token& Compiler::next() {
    const Token& t = tokens_[i_];
    if (i_ + 1 < tokens_.size()) ++i_;
    return t;
}
bool Compiler::at_op(std::string_view op) const {
    return peek().kind == Tok::op && peek().text == op;
}
// A keyword matches only when it has no type suffix: PRINT is the word, while a name spelt PRINT
// with a $ is not.
bool Compiler::at_word(std::string_view w) const {
    return peek().kind == Tok::name && peek().suffix == 0 && peek().text == w;
}
bool Compiler::accept_op(std::string_view op) {
    if (!at_op(op)) return false;
    next();
    return true;
}
bool Compiler::accept_word(std::string_view w) {
    if (!at_word(w)) return false;
    next();
    return true;
}
void Compiler::expect_op(std::string_view op) {
    if (!accept_op(op)) syntax_error(peek(), "Expected: " + std::string(op));
}
void Compiler::expect_word(std::string_view w) {
    if (!accept_word(w)) syntax_error(peek(), "Expected: " + std::string(w));
}
// ELSE counts as an end so that a statement inside a single-line IF stops before it. In IF a THEN
// PRINT ELSE BEEP, PRINT finds no items and leaves ELSE for the IF to take.
bool Compiler::at_statement_end() const {
    const Token& t = peek();
    return t.kind == Tok::end_of_line || t.kind == Tok::end_of_file || (t.kind == Tok::op && t.text == ":") ||
           at_word("ELSE");
}
// Control does not come back from here. Callers rely on that: several use a token or a cast result
// right after the check, and label_name has no return on its error path.
void Compiler::syntax_error(const Token& at, const std::string& message) const {
    throw SyntaxError(at.pos, message);
}

// ---- the program -----------------------------------------------------------

void Compiler::prescan() {
    const auto saved_deftype = deftype_;
    bool statement_start = true;
    while (peek().kind != Tok::end_of_file) {
        const Token& t = peek();
        if (t.kind == Tok::end_of_line || (t.kind == Tok::op && t.text == ":")) {
            statement_start = true;
            next();
            continue;
        }
        // statement_start is left as it is, still true from the line before, so that a SUB or
        // DEFINT after a line number is still recognised.
        if (t.line_start && (t.kind == Tok::number ||
                             (t.kind == Tok::name && peek(1).kind == Tok::op && peek(1).text == ":"))) {
            // A line number or label: the statement follows it.
            next();
            continue;
        }
        // Keywords of interest count only as the first word of a statement. Anything later on,
        // such as the SUB in END SUB or EXIT SUB, is passed over and does not open a procedure.
        if (!statement_start || t.kind != Tok::name || t.suffix != 0) {
            statement_start = false;
            next();
            continue;
        }
        // Clearing the flag here also keeps the loop moving. A word that matches none of the cases
        // below is not consumed now; the next round sees the same token with the flag off and
        // steps over it.
        statement_start = false;
        static const std::map<std::string, Type, std::less<>> defs = {{"DEFINT", Type::integer},
                                                                      {"DEFLNG", Type::long_},
                                                                      {"DEFSNG", Type::single},
                                                                      {"DEFDBL", Type::double_},
                                                                      {"DEFSTR", Type::string}};
        if (auto d = defs.find(t.text); d != defs.end()) {
            next();
            deftype_statement(d->second);
        } else if (t.text == "SUB" || t.text == "FUNCTION") {
            const bool is_function = t.text == "FUNCTION";
            next();
            const Token& name = next();
            if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
            auto params = param_list();
            // STATIC is read past here and leaves no mark on the recorded procedure.
            accept_word("STATIC");
            for (const auto& p : params)
                if (p.by_value) syntax_error(name, "BYVAL is only for DECLAREs of library routines");
            // The count comes first because indexing the map with an unknown name would insert an
            // empty entry, which would then be dereferenced.
            if (procs_.count(name.text) != 0 && procs_[name.text]->defined)
                syntax_error(name, "Duplicate definition");
            auto proc = std::make_unique<Procedure>();
            proc->name = name.text;
            proc->is_function = is_function;
            proc->result_type = is_function ? name_type(name) : Type::single;
            proc->params = std::move(params);
            proc->defined = true;
            proc->pos = name.pos;
            // procs_ holds a plain pointer while the program owns the object. The pointer is taken
            // before the move and stays good when the procedures vector grows, since only the
            // owning pointers are moved.
            procs_[name.text] = proc.get();
            program_->procedures.push_back(std::move(proc));
        } else if (t.text == "DECLARE") {
            next();
            const bool is_function = accept_word("FUNCTION");
            if (!is_function) expect_word("SUB");
            const Token& name = next();
            if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
            auto params = param_list();
            if (!is_function) {
                // A DECLARE SUB that names a routine in the registry must list as many parameters
                // as the routine takes: two parameters for a routine with an arg_count of 3 is an
                // error. The check is left out when a procedure of that name has already been met
                // in this pass.
                if (const auto* routine = registry_->find(name.text);
                    routine != nullptr && (procs_.count(name.text) == 0)) {
                    if (params.size() != routine->arg_count) {
                        syntax_error(name, "Argument-count mismatch: " + name.text + " takes " +
                                               std::to_string(routine->arg_count) + " arguments");
                    }
                }
            }
            // A second DECLARE of the same name replaces the first.
            declared_[name.text] = std::move(params);
        }
    }
    // A DECLARE of one of the program's own procedures must match its header.
    for (const auto& [name, proc] : procs_) {
        // The comparison covers the number of parameters, their types and whether each is an
        // array; parameter names may differ. DECLARE SUB S (a%) against SUB S (b%) passes, against
        // SUB S (a&) it fails. The error is placed at the procedure header, not at the DECLARE.
        auto d = declared_.find(name);
        if (d == declared_.end()) continue;
        bool same = d->second.size() == proc->params.size();
        for (std::size_t k = 0; same && k < proc->params.size(); ++k)
            same = d->second[k].type == proc->params[k].type &&
                   d->second[k].is_array == proc->params[k].is_array;
        if (!same) throw SyntaxError(proc->pos, "Parameter type mismatch");
    }
    // The letter types go back to their starting state because the second pass meets the same
    // DEFINT lines again and applies them in order. Without this, a DEFINT late in the program
    // would already affect the names above it.
    deftype_ = saved_deftype;
    i_ = 0;
}

// Compiles one source line: an optional line number or label, then its statements, then the line
// end. A name followed by a colon is a label only if it is not a reserved word, a procedure of the
// program or a registry routine, so CLS: and a call such as Redraw: with a SUB Redraw remain
// statements.
void Compiler::statement_line() {
    const Token& first = peek();
    if (first.line_start && first.kind == Tok::number) {
        place_label(first.text, first.pos);
        next();
    } else if (first.line_start && first.kind == Tok::name && first.suffix == 0 && peek(1).kind == Tok::op &&
               peek(1).text == ":" && reserved.count(first.text) == 0 && procs_.count(first.text) == 0 &&
               registry_->find(first.text) == nullptr) {
        place_label(first.text, first.pos);
        // Two tokens are skipped for a named label, the name and its colon; a line number has no
        // colon of its own.
        next();
        next();
    }
    statements_until_end_of_line(false);
    if (peek().kind == Tok::end_of_line)
        next();
    else if (peek().kind != Tok::end_of_file)
        syntax_error(peek(), "Expected: end-of-statement");
}

// Runs statements separated by colons until the line ends. Empty ones are fine, since a colon is
// simply skipped at the top of the loop. With in_single_if set it also returns at ELSE without
// consuming it, as if_statement looks for that word itself; without it, ELSE is passed on to
// statement as part of a block IF.
void Compiler::statements_until_end_of_line(bool in_single_if) {
    while (true) {
        if (peek().kind == Tok::end_of_line || peek().kind == Tok::end_of_file) return;
        if (accept_op(":")) continue;
        if (in_single_if && at_word("ELSE")) return;
        statement(in_single_if);
        if (!at_statement_end()) syntax_error(peek(), "Expected: end-of-statement");
        if (in_single_if && at_word("ELSE")) return;
    }
}

// Line numbers and named labels share one set of names, both kept as the token text, which is also
// what statement_line passes to place_label.
std::string Compiler::label_name(const Token& t) const {
    if (t.kind == Tok::number || (t.kind == Tok::name && t.suffix == 0)) return t.text;
    syntax_error(t, "Expected: label or line number");
}

// An empty result has two meanings: there was no AS at all, or it was AS ANY. In both cases
// param_list keeps the type that came from the name.
std::optional<Type> Compiler::as_type() {
    if (!accept_word("AS")) return std::nullopt;
    const Token& t = next();
    if (t.kind == Tok::name && t.suffix == 0) {
        if (t.text == "INTEGER") return Type::integer;
        if (t.text == "LONG") return Type::long_;
        if (t.text == "SINGLE") return Type::single;
        if (t.text == "DOUBLE") return Type::double_;
        if (t.text == "STRING") {
            if (at_op("*")) syntax_error(peek(), "Fixed-length strings are not supported yet");
            return Type::string;
        }
        if (t.text == "ANY") return std::nullopt;
    }
    syntax_error(t, "Expected: INTEGER, LONG, SINGLE, DOUBLE or STRING");
}

// A missing list and an empty pair of parentheses both give no parameters. An array parameter is
// written with empty parentheses, as in a(), so a size between them is an error.
std::vector<Procedure::Param> Compiler::param_list() {
    std::vector<Procedure::Param> params;
    if (!accept_op("(")) return params;
    if (!accept_op(")")) {
        do {
            const bool by_value = accept_word("BYVAL");
            if (at_word("SEG")) syntax_error(peek(), "SEG parameters are not supported");
            const Token& name = next();
            if (name.kind != Tok::name) syntax_error(name, "Expected: parameter");
            Procedure::Param p{name.text, name_type(name), false, by_value};
            if (accept_op("(")) {
                expect_op(")");
                p.is_array = true;
            }
            if (auto t = as_type()) {
                // A suffix and an AS clause may appear together only if they agree: a% AS INTEGER
                // is accepted, a% AS LONG is not.
                if (name.suffix != 0 && *t != p.type) syntax_error(name, "Parameter type mismatch");
                p.type = *t;
            }
            params.push_back(p);
        } while (accept_op(","));
        expect_op(")");
    }
    return params;
}

// ---- statements ------------------------------------------------------------------

void Compiler::statement(bool in_single_if) {
    const Token& t = peek();
    if (t.kind == Tok::op && t.text == "?") {
        next();
        print_statement();
        return;
    }
    if (t.kind != Tok::name) syntax_error(t);
    // A name with a suffix gives an empty word, which matches no keyword, and so ends up at the
    // MID$ test or in assignment_or_call.
    const std::string word = t.suffix == 0 ? t.text : std::string();
    const Pos pos = t.pos;
    if (word == "PRINT") {
        next();
        print_statement();
    } else if (word == "LET") {
        next();
        assignment_or_call(true);
    } else if (word == "IF") {
        next();
        if_statement();
    } else if (word == "ELSEIF" || word == "ELSE") {
        if (in_single_if) syntax_error(t);
        next();
        if (blocks_.empty() || blocks_.back().kind != Block::if_ || blocks_.back().saw_else)
            syntax_error(t, word + " without IF");
        auto& b = blocks_.back();
        // The branch just finished needs a jump over the remaining branches, and it must be
        // emitted before the pending test is given its target. If that jump lands at index 7, the
        // failed test goes to 8, the start of the new branch; the other order would send it
        // straight into the jump.
        auto* j = emit<Jump>(pos);
        b.exits.push_back(here() - 1);
        (void)j;
        if (b.pending) b.pending->target = here();
        b.pending = nullptr;
        if (word == "ELSEIF") {
            auto cond = condition(expression(), pos);
            expect_word("THEN");
            auto* cj = emit<CondJump>(pos);
            cj->cond = std::move(cond);
            cj->when = false;
            // The new test waits here for its target, which is set by the next ELSEIF or ELSE of
            // this IF or when the block is closed.
            blocks_.back().pending = cj;
        } else {
            blocks_.back().saw_else = true;
        }
    } else if (word == "SELECT") {
        next();
        select_statement();
    } else if (word == "CASE") {
        next();
        if (blocks_.empty() || blocks_.back().kind != Block::select_) syntax_error(t, "CASE without SELECT");
        auto& b = blocks_.back();
        if (b.saw_else) syntax_error(t, "CASE after CASE ELSE");
        // Before the first CASE there is no earlier branch to leave, so no jump is emitted.
        if (!b.first_case) {
            emit<Jump>(pos);
            b.exits.push_back(here() - 1);
        }
        b.first_case = false;
        if (b.pending) b.pending->target = here();
        b.pending = nullptr;
        if (accept_word("ELSE")) {
            b.saw_else = true;
            // CASE ELSE has no test, so nothing is left pending, and saw_else makes a further CASE
            // an error.
            return;
        }
        // The items of one CASE are joined with OR into a single condition. CASE 1, 5 TO 9, IS >
        // 20 becomes s = 1 OR (s >= 5 AND s <= 9) OR s > 20, where s is the hidden copy of the
        // selector. Each comparison needs its own clone of s because a node has one owner.
        NodePtr test;
        do {
            const Pos p = peek().pos;
            NodePtr one;
            if (accept_word("IS")) {
                const Token& op = next();
                static const std::map<std::string, Op, std::less<>> ops = {{"=", Op::eq}, {"<>", Op::ne},
                                                                           {"<", Op::lt}, {"<=", Op::le},
                                                                           {">", Op::gt}, {">=", Op::ge}};
                auto o = ops.find(op.text);
                if (op.kind != Tok::op || o == ops.end()) syntax_error(op, "Expected: relational operator");
                one = binary(o->second, clone_lvalue(*b.selector), expression(), p);
            } else {
                auto low = expression();
                if (accept_word("TO")) {
                    auto high = expression();
                    one = binary(Op::and_, binary(Op::ge, clone_lvalue(*b.selector), std::move(low), p),
                                 binary(Op::le, clone_lvalue(*b.selector), std::move(high), p), p);
                } else {
                    one = binary(Op::eq, clone_lvalue(*b.selector), std::move(low), p);
                }
            }
            test = test ? binary(Op::or_, std::move(test), std::move(one), p) : std::move(one);
        } while (accept_op(","));
        auto* cj = emit<CondJump>(pos);
        cj->cond = std::move(test);
        // The jump is taken when no item matches, and leads to the next CASE once that is known.
        cj->when = false;
        blocks_.back().pending = cj;
    } else if (word == "FOR") {
        next();
        for_statement();
    } else if (word == "NEXT") {
        next();
        next_statement();
    } else if (word == "DO") {
        next();
        do_statement();
    } else if (word == "LOOP") {
        next();
        loop_statement();
    } else if (word == "WHILE") {
        next();
        while_statement();
    } else if (word == "WEND") {
        next();
        if (blocks_.empty() || blocks_.back().kind != Block::while_) syntax_error(t, "WEND without WHILE");
        auto b = std::move(blocks_.back());
        blocks_.pop_back();
        // The jump goes back to the start of the test, so the condition is worked out again on
        // each round. The failed test is sent past this jump: with the test at 10 and this jump at
        // 13, the loop is left at 14.
        auto* j = emit<Jump>(pos);
        j->target = b.start;
        for (auto e : b.exits) static_cast<Jump*>(program_->code[e].get())->target = here();
        if (b.pending) b.pending->target = here();
    } else if (word == "EXIT") {
        next();
        exit_statement();
    } else if (word == "GOTO" || word == "GOSUB") {
        next();
        const Token& l = next();
        Stmt* s = word == "GOTO" ? static_cast<Stmt*>(emit<Jump>(pos)) : static_cast<Stmt*>(emit<Gosub>(pos));
        // The label may come later in the program, so the jump is queued with the label name and
        // position and gets its target afterwards.
        pending_jumps_.push_back({s, label_name(l), l.pos});
    } else if (word == "RETURN") {
        next();
        if (!at_statement_end()) syntax_error(peek(), "RETURN to a label is not supported");
        emit<Return>(pos);
    } else if (word == "DIM") {
        next();
        dim_statement(true);
    } else if (word == "REDIM") {
        syntax_error(t, "REDIM is not supported yet");
    } else if (not_yet.count(word) != 0) {
        syntax_error(t, word + " is not supported yet");
    } else if (word == "ON") {
        next();
        if (at_word("ERROR")) syntax_error(peek(), "ON ERROR is not supported yet");
        auto* j = emit<OnJump>(pos);
        j->selector = convert(expression(), Type::long_, pos);
        if (accept_word("GOSUB"))
            j->gosub = true;
        else
            expect_word("GOTO");
        do {
            const Token& l = next();
            // A placeholder keeps the place of each label in the list. The queue stores the index
            // and not the address of the entry, because targets may be reallocated while more
            // labels are added.
            j->targets.push_back(0);
            pending_on_.push_back({j, j->targets.size() - 1, label_name(l), l.pos});
        } while (accept_op(","));
    } else if (word == "CONST") {
        next();
        const_statement();
    } else if (word == "DEFINT") {
        next();
        deftype_statement(Type::integer);
    } else if (word == "DEFLNG") {
        next();
        deftype_statement(Type::long_);
    } else if (word == "DEFSNG") {
        next();
        deftype_statement(Type::single);
    } else if (word == "DEFDBL") {
        next();
        deftype_statement(Type::double_);
    } else if (word == "DEFSTR") {
        next();
        deftype_statement(Type::string);
    } else if (word == "OPTION") {
        next();
        expect_word("BASE");
        const Token& n = next();
        if (n.kind != Tok::number || (n.number != 0 && n.number != 1)) syntax_error(n, "Expected: 0 or 1");
        option_base_ = static_cast<int>(n.number);
    } else if (word == "DECLARE") {
        next();
        declare_statement();
    } else if (word == "SUB") {
        next();
        sub_statement(false);
    } else if (word == "FUNCTION") {
        next();
        sub_statement(true);
    } else if (word == "END") {
        next();
        end_statement();
    } else if (word == "STOP") {
        next();
        emit<End>(pos);
    } else if (word == "SYSTEM") {
        next();
        emit<End>(pos);
    } else if (word == "CALL") {
        next();
        const Token& name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        call_statement(name, true);
    } else if (word == "SHARED") {
        next();
        shared_statement();
    } else if (word == "STATIC") {
        next();
        static_statement();
    } else if (word == "CLS") {
        next();
        action(act_cls, 0, 1);
    } else if (word == "LOCATE") {
        next();
        action(act_locate, 0, 5);
    } else if (word == "COLOR") {
        next();
        action(act_color, 0, 3);
    } else if (word == "BEEP") {
        next();
        action(act_beep, 0, 0);
    } else if (word == "RANDOMIZE") {
        next();
        action(act_randomize, 0, 1);
    } else if (word == "SLEEP") {
        next();
        action(act_sleep, 0, 1);
    } else if (word == "POKE") {
        next();
        action(act_poke, 2, 2);
    } else if (word == "OUT") {
        next();
        action(act_out, 2, 2);
    } else if (word == "WIDTH") {
        next();
        action(act_width, 0, 2);
    } else if (word == "KEY" || word == "SCREEN") {
        // KEY OFF / KEY ON / SCREEN 0: the text screen is all there is.
        next();
        while (!at_statement_end()) next();
    } else if (word == "DEF") {
        next();
        expect_word("SEG");
        auto* a = emit<Action>(pos);
        a->id = act_def_seg;
        // A plain DEF SEG leaves the argument list empty, which is how it is told from DEF SEG =
        // 0.
        if (accept_op("=")) a->args.push_back(convert(expression(), Type::long_, pos));
    } else if (word == "SWAP") {
        next();
        auto* a = emit<Action>(pos);
        a->id = act_swap;
        const Token& n1 = next();
        if (n1.kind != Tok::name) syntax_error(n1, "Expected: variable");
        // The first name was read only to check that it is one, and is now put back for expression
        // to read. Stepping back by one is exact, because next always advances past a name: the
        // end-of-file token still follows it.
        --i_;
        auto e1 = expression();
        expect_op(",");
        auto e2 = expression();
        auto* v1 = dynamic_cast<LValue*>(e1.get());
        auto* v2 = dynamic_cast<LValue*>(e2.get());
        if (v1 == nullptr || v2 == nullptr) syntax_error(n1, "Expected: variable");
        if (v1->type != v2->type) syntax_error(n1, "Type mismatch");
        // Ownership is given up only after both checks have passed, so an error thrown above still
        // frees both expressions. The types must be equal, not just both numeric: SWAP a%, b& is
        // refused.
        e1.release();
        e2.release();
        a->targets.emplace_back(v1);
        a->targets.emplace_back(v2);
    } else if (word == "INPUT") {
        next();
        input_statement(false);
    } else if (word == "LINE") {
        next();
        expect_word("INPUT");
        // Here MID$ is the target of an assignment. It is tested on the token itself, since its
        // suffix leaves word empty. The string goes into targets, and args holds start, length and
        // new text.
        input_statement(true);
    } else if (t.text == "MID" && t.suffix == '$' && peek(1).kind == Tok::op && peek(1).text == "(") {
        next();
        expect_op("(");
        auto target = expression();
        auto* v = dynamic_cast<LValue*>(target.get());
        if (v == nullptr || v->type != Type::string) syntax_error(t, "Expected: string variable");
        target.release();
        auto* a = emit<Action>(pos);
        a->id = act_mid;
        a->targets.emplace_back(v);
        expect_op(",");
        a->args.push_back(convert(expression(), Type::long_, pos));
        if (accept_op(","))
            a->args.push_back(convert(expression(), Type::long_, pos));
        else
            a->args.push_back(nullptr);
        expect_op(")");
        expect_op("=");
        a->args.push_back(convert(expression(), Type::string, pos));
    } else
        assignment_or_call(false);
}

// Shared by the simple statements with a list of numeric arguments, each converted to LONG. The
// limits count places between commas, whether filled or not.
void Compiler::action(int id, int min_args, int max_args, bool) {
    const Pos pos = peek().pos;
    auto* a = emit<Action>(pos);
    a->id = id;
    int count = 0;
    if (!at_statement_end()) {
        do {
            if (at_op(",") || at_statement_end()) {
                // An omitted argument is stored as null so that the later ones keep their
                // positions. LOCATE , 5 gives null and 5, and a trailing comma adds one more null;
                // both count towards the limits.
                a->args.push_back(nullptr);
            } else {
                a->args.push_back(convert(expression(), Type::long_, pos));
            }
            ++count;
        } while (accept_op(","));
    }
    if (count < min_args || count > max_args)
        syntax_error(peek(), count < min_args ? "Expected: expression" : "Syntax error");
}

// Decides between an assignment and a call written without CALL. An equals sign right after the
// name always means assignment, which lets a FUNCTION set its result by its own name.
void Compiler::assignment_or_call(bool let) {
    const Token& t = peek();
    if (t.kind != Tok::name || (t.suffix == 0 && reserved.count(t.text) != 0 && !let)) syntax_error(t);
    const bool next_is_assign = peek(1).kind == Tok::op && peek(1).text == "=";
    if (!let && !next_is_assign && t.suffix == 0) {
        const bool known_sub =
            (procs_.count(t.text) != 0 && !procs_[t.text]->is_function) || declared_.count(t.text) != 0;
        const bool routine =
            registry_->find(t.text) != nullptr && find_array(t.text, name_type(t)) == std::nullopt;
        // A procedure of the program or a declared name is called even when a parenthesis follows.
        // A registry routine followed by one is not, since that form is read as an array element
        // on the left of an assignment.
        if (known_sub || (routine && !(peek(1).kind == Tok::op && peek(1).text == "("))) {
            const Token& name = next();
            call_statement(name, false);
            return;
        }
    }
    const Token& name = next();
    LValuePtr target;
    if (at_op("(")) {
        target = element(name, argument_list());
    } else {
        target = variable(name);
    }
    expect_op("=");
    auto value = expression();
    emit_assign(std::move(target), std::move(value), name.pos);
}

// With CALL, parentheses enclose the argument list. Without it, an opening parenthesis belongs to
// the first argument, so S (x), y passes two arguments, the first being a parenthesised
// expression. CALL S, CALL S() and a bare S all pass none.
void Compiler::call_statement(const Token& name, bool parenthesised) {
    ProcedureArguments args;
    const bool parens = parenthesised ? accept_op("(") : false;
    const bool any = parens ? !at_op(")") : !at_statement_end();
    if (any) {
        do procedure_argument(args);
        while (accept_op(","));
    }
    if (parens) expect_op(")");
    emit_call(name.text, name, std::move(args.values), std::move(args.arrays), std::move(args.refs));
}

// Collects the items and decides whether the line is ended afterwards. An empty PRINT keeps
// newline set and gives a blank line. Separators are optional between items, so PRINT "a" "b"
// yields two values in a row.
void Compiler::print_statement() {
    const Pos pos = peek().pos;
    auto* p = emit<Print>(pos);
    p->newline = true;
    if (at_word("USING")) syntax_error(peek(), "PRINT USING is not supported yet");
    if (at_op("#")) syntax_error(peek(), "PRINT # is not supported yet");
    while (!at_statement_end()) {
        if (accept_op(";")) {
            p->items.push_back({PrintItem::semicolon, nullptr});
            p->newline = false;
            continue;
        }
        if (accept_op(",")) {
            p->items.push_back({PrintItem::comma, nullptr});
            p->newline = false;
            continue;
        }
        p->newline = true;
        if ((at_word("TAB") || at_word("SPC")) && peek(1).kind == Tok::op && peek(1).text == "(") {
            const bool tab = at_word("TAB");
            next();
            next();
            auto e = convert(expression(), Type::long_, pos);
            expect_op(")");
            p->items.push_back({tab ? PrintItem::tab : PrintItem::spc, std::move(e)});
            p->newline = false;  // TAB and SPC behave like a following ;
            if (!at_statement_end() && !at_op(";") && !at_op(",")) p->newline = true;
            continue;
        }
        auto e = expression();
        p->items.push_back({PrintItem::value, std::move(e)});
    }
    // A trailing TAB/SPC without a separator still ends the line.
    if (!p->items.empty() && p->items.back().kind != PrintItem::semicolon &&
        p->items.back().kind != PrintItem::comma)
        p->newline = true;
}

// Handles three forms: IF with GOTO, a block IF when THEN ends the line, and the single-line IF.
// The caller has already consumed the keyword, so its position is taken from the token before the
// current one, as in the other block statements below.
void Compiler::if_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    auto cond = condition(expression(), pos);
    auto* cj = emit<CondJump>(pos);
    cj->cond = std::move(cond);
    // By default the jump skips the THEN part, so it is taken when the condition is false.
    cj->when = false;
    if (accept_word("GOTO")) {
        // IF c GOTO label: jump when true.
        const Token& l = next();
        cj->when = true;
        pending_jumps_.push_back({cj, label_name(l), l.pos});
        return;
    }
    expect_word("THEN");
    if (peek().kind == Tok::end_of_line || peek().kind == Tok::end_of_file) {
        // The test stays pending in the block until an ELSEIF, ELSE or the end of the block gives
        // it a target.
        Block b(Block::if_, pos, cj);
        blocks_.push_back(std::move(b));
        return;
    }
    // Single-line IF.
    const Nesting nesting(*this);
    // A bare number after THEN or ELSE is short for a GOTO to that line. A name is not treated
    // that way and starts an ordinary statement. An inner IF returns here only after taking its
    // own ELSE, so an ELSE belongs to the nearest IF.
    auto branch = [&] {
        if (peek().kind == Tok::number) {
            const Token& l = next();
            auto* j = emit<Jump>(l.pos);
            pending_jumps_.push_back({j, l.text, l.pos});
        } else {
            statements_until_end_of_line(true);
        }
    };
    branch();
    if (accept_word("ELSE")) {
        // The jump over the ELSE part comes before the target of the test is set. With the test at
        // 5 and one instruction in each branch, the jump is at 7, the test goes to 8 and the jump
        // to 9.
        auto* j = emit<Jump>(pos);
        cj->target = here();
        branch();
        j->target = here();
    } else {
        cj->target = here();
    }
}

void Compiler::select_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    expect_word("CASE");
    auto value = expression();
    // The selector is worked out once and kept in a hidden variable of its own type. The CASE
    // tests read that variable, so a function call in the selector is not repeated and later
    // changes to its variables do not matter.
    auto selector = hidden(value->type == Type::integer ? Type::integer : value->type);
    emit_assign(clone_lvalue(*selector), std::move(value), pos);
    Block b(Block::select_, pos, nullptr);
    b.selector = std::move(selector);
    blocks_.push_back(std::move(b));
}

// Opens a FOR loop. Limit and step are stored in hidden variables of the counter's type, so
// changing the variables they came from inside the loop has no effect on it. Without STEP the step
// is the whole number 1.
void Compiler::for_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    const Token& name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: variable");
    auto var = variable(name);
    if (!is_numeric(var->type)) syntax_error(name, "Type mismatch");
    expect_op("=");
    auto start = expression();
    expect_word("TO");
    auto limit = expression();
    NodePtr step;
    if (accept_word("STEP"))
        step = expression();
    else
        step = std::make_unique<ConstWhole>(Type::integer, 1);
    auto limit_slot = hidden(var->type);
    auto step_slot = hidden(var->type);
    emit_assign(clone_lvalue(*var), std::move(start), pos);
    emit_assign(clone_lvalue(*limit_slot), std::move(limit), pos);
    emit_assign(clone_lvalue(*step_slot), std::move(step), pos);
    // The entry test has its own target, set by NEXT, so that a loop with nothing to do can skip
    // its body.
    auto* entry = emit<ForStep>(pos);
    entry->initial = true;
    entry->var = clone_lvalue(*var);
    entry->limit = clone_lvalue(*limit_slot);
    entry->step = clone_lvalue(*step_slot);
    Block b(Block::for_, pos, nullptr);
    // The loop starts after the entry test, so NEXT goes back to the body and does not run the
    // entry test again.
    b.start = here();
    b.for_entry = entry;
    // The block takes the counter as a plain pointer, which the matching NEXT puts back under an
    // owner.
    b.for_var = var.release();
    b.for_limit = std::move(limit_slot);
    b.for_step = std::move(step_slot);
    blocks_.push_back(std::move(b));
}

void Compiler::next_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    // Closes the innermost loop, which must be a FOR. A variable after NEXT has to be the counter
    // of that loop, so NEXT j, i closes j first and then i, and the reverse order is an error for
    // nested loops with i outside.
    auto close = [&](const Token* name) {
        if (blocks_.empty() || blocks_.back().kind != Block::for_) throw SyntaxError(pos, "NEXT without FOR");
        auto b = std::move(blocks_.back());
        blocks_.pop_back();
        // The counter is owned again from here on, so it is freed even if the name check below
        // throws.
        std::unique_ptr<LValue> var(b.for_var);
        if (name != nullptr) {
            auto named = variable(*name);
            if (!same_variable(*named, *var)) syntax_error(*name, "NEXT without FOR");
        }
        auto* step = emit<ForStep>(pos);
        step->initial = false;
        step->var = clone_lvalue(*var);
        step->limit = std::move(b.for_limit);
        step->step = std::move(b.for_step);
        step->target = b.start;
        // The entry test and the EXIT FOR jumps all continue after the step instruction. With the
        // entry at 3 and the step at 6, the step goes back to 4 and the others go to 7. The cast
        // holds because exits receives only the indexes of Jump instructions.
        b.for_entry->target = here();
        for (auto e : b.exits) static_cast<Jump*>(program_->code[e].get())->target = here();
    };
    if (at_statement_end()) {
        close(nullptr);
        return;
    }
    do {
        const Token& n = next();
        if (n.kind != Tok::name) syntax_error(n, "Expected: variable");
        close(&n);
    } while (accept_op(","));
}

void Compiler::do_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    Block b(Block::do_, pos, nullptr);
    // The start is taken before the test, so LOOP returns to the condition and not just to the
    // body.
    b.start = here();
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = at_word("UNTIL");
        next();
        auto* cj = emit<CondJump>(pos);
        cj->cond = condition(expression(), pos);
        // The jump leaves the loop: DO UNTIL c leaves when c is true, DO WHILE c when it is false.
        // A bare DO has no test and leaves pending empty.
        cj->when = until;
        b.pending = cj;
    }
    blocks_.push_back(std::move(b));
}

void Compiler::loop_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    if (blocks_.empty() || blocks_.back().kind != Block::do_) syntax_error(peek(), "LOOP without DO");
    auto b = std::move(blocks_.back());
    blocks_.pop_back();
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = at_word("UNTIL");
        next();
        auto* cj = emit<CondJump>(pos);
        cj->cond = condition(expression(), pos);
        // The sense is the opposite of the one in do_statement, because this jump repeats the
        // loop: LOOP WHILE c goes back when c is true, LOOP UNTIL c when it is false.
        cj->when = !until;
        cj->target = b.start;
    } else {
        auto* j = emit<Jump>(pos);
        j->target = b.start;
    }
    // Both the test at DO and any EXIT DO continue after the instruction that closes the loop, so
    // they can be filled in only once it has been emitted.
    if (b.pending) b.pending->target = here();
    for (auto e : b.exits) static_cast<Jump*>(program_->code[e].get())->target = here();
}

void Compiler::while_statement() {
    const Pos pos = tokens_[i_ - 1].pos;
    Block b(Block::while_, pos, nullptr);
    // WEND jumps back to this point, which has to lie before the test for the condition to be
    // checked on each round.
    b.start = here();
    auto* cj = emit<CondJump>(pos);
    cj->cond = condition(expression(), pos);
    cj->when = false;
    b.pending = cj;
    blocks_.push_back(std::move(b));
}

// EXIT SUB and EXIT FUNCTION must match the kind of procedure being compiled. EXIT FOR and EXIT DO
// become a jump that the closing NEXT or LOOP fills in.
void Compiler::exit_statement() {
    const Token& what = next();
    const Pos pos = what.pos;
    if (what.kind == Tok::name && (what.text == "SUB" || what.text == "FUNCTION")) {
        if (proc_ == nullptr || proc_->is_function != (what.text == "FUNCTION"))
            syntax_error(what, "EXIT " + what.text + " not within " + what.text);
        emit<ProcExit>(pos);
        return;
    }
    Block::Kind kind;
    if (what.kind == Tok::name && what.text == "FOR")
        kind = Block::for_;
    else if (what.kind == Tok::name && what.text == "DO")
        kind = Block::do_;
    else
        syntax_error(what, "Expected: DO, FOR, SUB or FUNCTION");
    // The search goes outwards from the innermost block and passes over other kinds, so EXIT FOR
    // works from an IF or a DO inside the loop. It stops at a procedure block, since a loop
    // outside the procedure cannot be left from within it.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        if (it->kind == Block::proc) break;
        if (it->kind == kind) {
            emit<Jump>(pos);
            it->exits.push_back(here() - 1);
            return;
        }
    }
    syntax_error(what, "EXIT " + what.text + " not within " + what.text);
}

// Sets the default type for letters or ranges of letters; it is used by both passes. Letters are
// counted from A, so DEFINT I-N fills entries 8 to 13, and a single letter is a range of one. The
// index is right only for upper-case letters A to Z.
void Compiler::deftype_statement(Type t) {
    do {
        const Token& a = next();
        if (a.kind != Tok::name || a.text.size() != 1 || a.suffix != 0)
            syntax_error(a, "Expected: letter range");
        char first = a.text[0];
        char last = first;
        if (accept_op("-")) {
            const Token& b = next();
            if (b.kind != Tok::name || b.text.size() != 1) syntax_error(b, "Expected: letter");
            last = b.text[0];
        }
        // A range written backwards is accepted: N-I means the same as I-N.
        if (last < first) std::swap(first, last);
        for (char c = first; c <= last; ++c) deftype_[static_cast<std::size_t>(c - 'A')] = t;
    } while (accept_op(","));
}

void Compiler::declare_statement() {
    // Collected by the prescan; here the line is only read.
    while (!at_statement_end()) next();
}

// Reads an optional prompt and the variables to fill. INPUT may list several, LINE INPUT takes
// one, which must be a string.
void Compiler::input_statement(bool line) {
    const Pos pos = peek().pos;
    auto* a = emit<Action>(pos);
    a->id = line ? act_line_input : act_input;
    a->flag = true;  // show "? " after the prompt
    // A semicolon straight after the keyword is accepted and changes nothing in the action.
    if (accept_op(";")) {
    }
    if (peek().kind == Tok::string) {
        a->prompt = next().text;
        // The separator after the prompt decides on the question mark: INPUT "Name"; a$ shows it,
        // INPUT "Name", a$ does not. LINE INPUT never shows it, with or without a prompt. An INPUT
        // without a prompt keeps it.
        if (accept_op(","))
            a->flag = false;
        else
            expect_op(";");
        if (line) a->flag = false;
    } else if (line) {
        a->flag = false;
    }
    do {
        const Token& n = peek();
        auto e = expression();
        auto* v = dynamic_cast<LValue*>(e.get());
        if (v == nullptr || dynamic_cast<Paren*>(e.get()) != nullptr) syntax_error(n, "Expected: variable");
        if (line && v->type != Type::string) syntax_error(n, "Type mismatch");
        // The node is released only after the checks, so a rejected target is still freed by e;
        // from here the action owns it.
        e.release();
        a->targets.emplace_back(v);
    } while (!line && accept_op(","));
}

}  // namespace qbcall::host::basic
