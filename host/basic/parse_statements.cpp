// The executable statements: the keyword table and a parsing function for
// each statement with a syntax of its own.
#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "host/basic/devices.hpp"
#include "host/basic/parse.hpp"
#include "host/basic/records.hpp"

namespace qbcall::host::basic {

namespace {

// Words that cannot be labels or variables. These tables are sorted, for a
// binary search, and constant: nothing is built when the program starts.
constexpr std::array<std::string_view, 120> reserved = {
    "ABS",     "AND",    "AS",     "ASC",    "ATN",    "BASE",   "BEEP",   "CALL",      "CASE",   "CDBL",
    "CHR",     "CINT",   "CLNG",   "CLS",    "COLOR",  "CONST",  "COS",    "CSNG",      "CSRLIN", "DATE",
    "DECLARE", "DEF",    "DEFDBL", "DEFINT", "DEFLNG", "DEFSNG", "DEFSTR", "DIM",       "DO",     "DOUBLE",
    "ELSE",    "ELSEIF", "END",    "EQV",    "EXIT",   "EXP",    "FIX",    "FOR",       "FRE",    "FUNCTION",
    "GOSUB",   "GOTO",   "HEX",    "IF",     "IMP",    "INKEY",  "INP",    "INPUT",     "INSTR",  "INT",
    "INTEGER", "IS",     "KEY",    "LBOUND", "LCASE",  "LEFT",   "LEN",    "LET",       "LINE",   "LOCATE",
    "LOG",     "LONG",   "LOOP",   "LTRIM",  "MID",    "MOD",    "NEXT",   "NOT",       "OCT",    "ON",
    "OPTION",  "OR",     "OUT",    "PEEK",   "POKE",   "POS",    "PRINT",  "RANDOMIZE", "REDIM",  "RETURN",
    "RIGHT",   "RND",    "RTRIM",  "SADD",   "SCREEN", "SEG",    "SELECT", "SGN",       "SHARED", "SIN",
    "SINGLE",  "SLEEP",  "SPACE",  "SPC",    "SQR",    "STATIC", "STEP",   "STOP",      "STR",    "STRING",
    "SUB",     "SWAP",   "SYSTEM", "TAB",    "TAN",    "THEN",   "TIME",   "TIMER",     "TO",     "UBOUND",
    "UCASE",   "UNTIL",  "USING",  "VAL",    "VARPTR", "VARSEG", "WEND",   "WHILE",     "WIDTH",  "XOR"};

// Statements of QuickBASIC this host does not run yet: reported by name
// rather than misread as assignments.
constexpr std::array<std::string_view, 8> not_yet = {"CALLS", "IOCTL", "LOCK",   "SHELL",
                                                     "TROFF", "TRON",  "UEVENT", "UNLOCK"};

// Statements of the graphics modes: there is only the text screen.
constexpr std::array<std::string_view, 7> graphics = {"CIRCLE", "DRAW", "PAINT", "PALETTE",
                                                      "PRESET", "PSET", "WINDOW"};

// An entry out of alphabetical order can make the search miss words. The array size must match the
// list too: a larger one leaves empty views at the end, which sort before every word.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::binary_search(words.begin(), words.end(), word);
}

}  // namespace

// Words are listed without a suffix, LEFT$ as LEFT, so the caller has to look at the token's
// suffix itself.
bool is_reserved_word(std::string_view word) {
    return listed(reserved, word);
}

// Gives the member function that parses the statement a word starts, or null when the word is in
// none of the three tables. The word must be upper case and without a suffix, as name tokens carry
// it.
Parser::StatementParser Parser::statement_parser(std::string_view word) {
    struct Row {
        std::string_view word;
        StatementParser parse;
    };
    // Some keywords share a function, which can tell them apart by the keyword token it is handed,
    // as else_statement does for ELSE and ELSEIF.
    static const auto rows = std::to_array<Row>({
        {"PRINT", &Parser::print_statement},    {"LET", &Parser::let_statement},
        {"IF", &Parser::if_statement},          {"ELSEIF", &Parser::else_statement},
        {"ELSE", &Parser::else_statement},      {"SELECT", &Parser::select_statement},
        {"CASE", &Parser::case_statement},      {"FOR", &Parser::for_statement},
        {"NEXT", &Parser::next_statement},      {"DO", &Parser::do_statement},
        {"LOOP", &Parser::loop_statement},      {"WHILE", &Parser::while_statement},
        {"WEND", &Parser::wend_statement},      {"EXIT", &Parser::exit_statement},
        {"GOTO", &Parser::goto_statement},      {"GOSUB", &Parser::goto_statement},
        {"RETURN", &Parser::return_statement},  {"ON", &Parser::on_statement},
        {"END", &Parser::end_statement},        {"STOP", &Parser::stop_statement},
        {"SYSTEM", &Parser::stop_statement},    {"CALL", &Parser::call_statement},
        {"DEF", &Parser::def_statement},        {"SWAP", &Parser::swap_statement},
        {"INPUT", &Parser::input_statement},    {"LINE", &Parser::line_statement},
        {"KEY", &Parser::key_statement},        {"SCREEN", &Parser::screen_statement},
        {"VIEW", &Parser::view_statement},      {"GET", &Parser::get_put_statement},
        {"PUT", &Parser::get_put_statement},    {"DATA", &Parser::data_statement},
        {"READ", &Parser::read_statement},      {"RESTORE", &Parser::restore_statement},
        {"REDIM", &Parser::dim_statement},      {"ERASE", &Parser::erase_statement},
        {"RESUME", &Parser::resume_statement},  {"WRITE", &Parser::write_statement},
        {"ERROR", &Parser::error_statement},    {"DIM", &Parser::dim_statement},
        {"CONST", &Parser::const_statement},    {"DEFINT", &Parser::deftype_statement},
        {"DEFLNG", &Parser::deftype_statement}, {"DEFSNG", &Parser::deftype_statement},
        {"DEFDBL", &Parser::deftype_statement}, {"DEFSTR", &Parser::deftype_statement},
        {"OPTION", &Parser::option_statement},  {"DECLARE", &Parser::declare_statement},
        {"SUB", &Parser::sub_statement},        {"FUNCTION", &Parser::sub_statement},
        {"SHARED", &Parser::shared_statement},  {"STATIC", &Parser::static_statement},
        {"OPEN", &Parser::open_statement},      {"CLOSE", &Parser::close_statement},
        {"SEEK", &Parser::seek_statement},      {"TIMER", &Parser::timer_statement},
        {"NAME", &Parser::name_statement},      {"LPRINT", &Parser::lprint_statement},
        {"RUN", &Parser::run_statement},        {"CHAIN", &Parser::chain_statement},
        {"COMMON", &Parser::common_statement},  {"WIDTH", &Parser::width_statement},
        {"PLAY", &Parser::play_statement},      {"TYPE", &Parser::type_statement},
        {"FIELD", &Parser::field_statement},    {"LSET", &Parser::justify_statement},
        {"RSET", &Parser::justify_statement},
    });
    for (const auto& r : rows)
        if (r.word == word) return r.parse;
    // These lists are searched after the rows, so a word that has a row is parsed even if it is
    // still listed here. The functions returned do nothing but report the word as an error.
    if (listed(not_yet, word)) return &Parser::unsupported_statement;
    if (listed(graphics, word)) return &Parser::graphics_statement;
    return nullptr;
}

// statement := keyword-statement | command | MID$(...) = expr | assignment | sub-call
void Parser::statement(bool in_single_if) {
    // The order of the tests decides the meaning: the keyword table, then the commands, then MID$
    // with a parenthesis, and whatever is left is an assignment or a call. A word with a type
    // suffix skips the first two.
    const Token t = peek();
    // ? is an operator token, so it has to be caught before the test for a name. print_statement
    // uses just the position of the token it is given.
    if (t.is_op("?")) {
        next();
        print_statement(t);
        return;
    }
    if (t.kind != Tok::name) syntax_error(t);
    if (t.suffix == 0) {
        if (const StatementParser parse = statement_parser(t.text)) {
            // if_statement takes the ELSE of a single-line IF itself. Without this test
            // else_statement could attach the word to a block IF around the line.
            if (in_single_if && (t.text == "ELSE" || t.text == "ELSEIF")) syntax_error(t);
            // The keyword is consumed here, so a statement's parsing function starts at the token
            // after it and gets the keyword as its argument.
            next();
            (this->*parse)(t);
            return;
        }
        if (const CommandRule* rule = find_command(t.text)) {
            next();
            command(*rule);
            return;
        }
    }
    // MID$ not followed by a parenthesis goes on to assignment_or_call like another string name.
    if (t.text == "MID" && t.suffix == '$' && peek(1).is_op("(")) {
        next();
        mid_statement(t);
        return;
    }
    assignment_or_call(false);
}

// command := keyword [argument {',' [argument]}], by the rule's argument forms
void Parser::command(const CommandRule& rule) {
    // The keyword is already consumed, so this is the position of the token after it, and it also
    // serves the conversions of the arguments.
    const Pos pos = peek().pos;
    auto& s = builder_.emit<Command>(pos);
    // The node keeps a pointer, so the rule must live as long as the parsed program.
    s.rule = &rule;
    std::string forms;
    // Without a '|' in the rule every letter is a required argument. With "l|ll" the forms become
    // "lll" and required becomes 1.
    std::size_t required = rule.args.size();
    for (char f : rule.args) {
        if (f == '|')
            required = forms.size();
        else
            forms += f;
    }
    std::size_t count = 0;
    std::vector<Pos> missing;  // where each left-out argument would have stood
    if (!at_statement_end()) {
        do {
            // Arguments beyond the last form are still read, as if their form were 'l', so that
            // the count check after the loop can refuse them.
            const char form = count < forms.size() ? forms[count] : 'l';
            if (at_op(",") || at_statement_end()) {
                if (count < required) missing.push_back(peek().pos);
                // A left-out argument takes a null place, which keeps the later ones lined up with
                // their forms: in a list like ", 5" the 5 stays argument 1.
                s.args.push_back(nullptr);
            } else if (form == 's') {
                auto e = expression();
                if (e->type != Type::string) syntax_error(peek(), "Type mismatch");
                s.args.push_back(std::move(e));
            } else {
                // 's' was handled above and 'd' gives DOUBLE; the other letters give LONG.
                s.args.push_back(
                    builder_.convert(expression(), form == 'd' ? Type::double_ : Type::long_, pos));
            }
            ++count;
        } while (accept_op(","));
    }
    // A command with no arguments arrives here with count 0 and passes only when none is required.
    if (count < required || count > forms.size())
        syntax_error(peek(), count < required ? "Expected: expression" : "Syntax error");
    // Left-out required arguments are reported after the count check, so a list of the wrong
    // length is reported as such first. The first gap gives the position.
    if (!missing.empty()) throw SyntaxError(missing.front(), "Expected: expression");
}

// LET variable '=' expression
void Parser::let_statement(const Token&) {
    // true marks the statement as an assignment for certain, so the test for a sub-call is
    // skipped.
    assignment_or_call(true);
}

// assignment := variable '=' expression
// sub-call := name [argument {',' argument}]     (a SUB or a declared routine)
void Parser::assignment_or_call(bool let) {
    const Token t = peek();
    if (t.kind != Tok::name || (t.suffix == 0 && is_reserved_word(t.text) && !let)) syntax_error(t);
    // A name followed by = is an assignment even when a SUB has that name, and a name with a
    // suffix is not taken for a call.
    if (!let && !peek(1).is_op("=") && t.suffix == 0) {
        const Procedure* proc = scopes_.find_procedure(t.text);
        const bool known_sub =
            (proc != nullptr && !proc->is_function) || scopes_.declaration(t.text) != nullptr;
        // A routine known just from the registry gives way to an array of the same name. Followed
        // by a parenthesis it is read as an array element too, so a call like name (1), 2 needs a
        // SUB or a declaration, or CALL.
        const bool routine =
            registry_->find(t.text) != nullptr && !scopes_.find_array(t.text, scopes_.name_type(t));
        if (known_sub || (routine && !peek(1).is_op("("))) {
            call_arguments_and_emit(next(), false);
            return;
        }
    }
    const Token name = next();
    // A name with a parenthesis is not tested, since it is parsed as an array element and not as
    // the constant.
    if (!at_op("(") && scopes_.find_constant(name) != nullptr) syntax_error(name, "Duplicate definition");
    LValuePtr target = at_op("(") ? record_path(element(name, argument_list())) : variable(name);
    expect_op("=");
    // Set right before the right-hand side is parsed, so that a whole record is allowed there just
    // when the target is one.
    records_ok_ = target->type == Type::record;
    builder_.assign(std::move(target), expression(), name.pos);
}

// CALL name ['(' argument {',' argument} ')']
void Parser::call_statement(const Token&) {
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
    // A procedure of the program's own named ABSOLUTE is called like any other; the refusal is for
    // the name without one.
    if (scopes_.find_procedure(name.text) == nullptr) {
        // The machine is modelled without a processor: there is nothing to
        // run machine code on.
        if (name.text == "ABSOLUTE")
            syntax_error(name, "CALL ABSOLUTE is not supported: machine code cannot run here");
    }
    call_arguments_and_emit(name, true);
}

// Shared by CALL and the bare form, with the name already consumed. parenthesised is true for
// CALL, whose arguments stand in parentheses, and false for the bare list. INTERRUPT and
// INTERRUPTX go their own way unless the program has a procedure of that name.
void Parser::call_arguments_and_emit(const Token& name, bool parenthesised) {
    if ((name.text == "INTERRUPT" || name.text == "INTERRUPTX") &&
        scopes_.find_procedure(name.text) == nullptr) {
        interrupt_call(name, parenthesised);
        return;
    }
    builder_.call(name.text, call_argument_list(parenthesised), name.pos);
}

// PRINT {expression | TAB(n) | SPC(n) | ';' | ','}
void Parser::print_statement(const Token& keyword) {
    // The file prefix is parsed before print_items runs, so the test for USING there sees the
    // token after it.
    print_items(keyword.pos, file_prefix());
}

// LPRINT [USING format ';'] [items]     (PRINT's items, to the printer)
void Parser::lprint_statement(const Token& keyword) {
    print_items(keyword.pos, std::make_unique<PrinterFile>());
}

void Parser::print_items(Pos pos, NodePtr file) {
    if (accept_word("USING")) {
        print_using(pos, std::move(file));
        return;
    }
    auto& p = builder_.emit<Print>(pos);
    p.file = std::move(file);
    // A bare PRINT has no items and ends the line.
    p.newline = true;
    // The last thing read decides the line end: PRINT a; b finishes with newline true, PRINT a;
    // with false. No separator is demanded between items.
    while (!at_statement_end()) {
        if (accept_op(";")) {
            p.items.push_back({PrintItem::semicolon, nullptr});
            p.newline = false;
            continue;
        }
        if (accept_op(",")) {
            p.items.push_back({PrintItem::comma, nullptr});
            p.newline = false;
            continue;
        }
        p.newline = true;
        // TAB and SPC count as print functions only with a parenthesis after them; otherwise the
        // word is left to expression().
        if ((at_word("TAB") || at_word("SPC")) && peek(1).is_op("(")) {
            const bool tab = at_word("TAB");
            next();
            next();
            auto e = builder_.convert(expression(), Type::long_, pos);
            expect_op(")");
            p.items.push_back({tab ? PrintItem::tab : PrintItem::spc, std::move(e)});
            // When TAB or SPC is the last thing in the statement newline stays false here, and the
            // check after the loop turns it back to true because the last item is no separator.
            p.newline = false;  // TAB and SPC behave like a following ;
            if (!at_statement_end() && !at_op(";") && !at_op(",")) p.newline = true;
            continue;
        }
        p.items.push_back({PrintItem::value, expression()});
    }
    // A trailing TAB/SPC without a separator still ends the line.
    if (!p.items.empty() && p.items.back().kind != PrintItem::semicolon &&
        p.items.back().kind != PrintItem::comma)
        p.newline = true;
}

// PRINT USING format ';' expression {(';' | ',') expression} [';' | ',']
void Parser::print_using(Pos pos, NodePtr file) {
    auto& p = builder_.emit<PrintUsing>(pos);
    p.file = std::move(file);
    // Kept so that a mismatch is reported at the format's first token and not at the one after it.
    const Token at = peek();
    p.format = expression();
    if (p.format->type != Type::string) syntax_error(at, "Type mismatch");
    expect_op(";");
    // As in PRINT, the last separator decides: USING f$; a; b ends the line and USING f$; a; b;
    // does not. Here ; and , have the same effect and leave no item behind.
    while (!at_statement_end()) {
        p.values.push_back(expression());
        p.newline = true;
        if (accept_op(";") || accept_op(",")) p.newline = false;
    }
    // A format with no value is refused, so the loop above has set newline whenever parsing gets
    // past this point.
    if (p.values.empty()) syntax_error(peek(), "Expected: expression");
}

// WRITE [expression {',' expression}]
void Parser::write_statement(const Token& keyword) {
    NodePtr file = file_prefix();
    auto& w = builder_.emit<Write>(keyword.pos);
    w.file = std::move(file);
    // Bare WRITE keeps an empty value list. Once there is a first value, a comma demands another
    // one, so a trailing comma is an error.
    if (at_statement_end()) return;
    do w.values.push_back(expression());
    while (accept_op(","));
}

// IF expression THEN end-of-line                       (a block IF)
// IF expression THEN statements|line [ELSE statements|line]
// IF expression GOTO label
void Parser::if_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // The condition is parsed before the jump is emitted. The jump then stands right in front of
    // the THEN part and is taken when the condition is false.
    auto cond = builder_.condition(expression(), pos);
    auto& test = builder_.emit<CondJump>(pos);
    test.cond = std::move(cond);
    test.when = false;
    if (accept_word("GOTO")) {
        // IF c GOTO label: jump when true.
        const Token l = next();
        // This form turns the test round: it jumps to the label when the condition holds and
        // otherwise falls through to the next statement.
        test.when = true;
        builder_.jump_to_label(test.target, label_name(l), l.pos);
        return;
    }
    expect_word("THEN");
    if (peek().ends_line()) {
        // A block IF leaves the jump's target open. The block keeps its address until ELSEIF, ELSE
        // or END IF fills it in, so an emitted node must stay where it is in memory.
        open_block(Block::if_, pos).pending = &test.target;
        return;
    }
    const Nesting nesting(*this);
    // Parses either side of a single-line IF. A bare number is a jump to that line, so THEN 100
    // means THEN GOTO 100.
    auto branch = [&] {
        if (peek().kind == Tok::number) {
            const Token l = next();
            auto& j = builder_.emit<Jump>(l.pos);
            builder_.jump_to_label(j.target, l.text, l.pos);
        } else {
            statements_to_end_of_line(true);
        }
    };
    branch();
    if (accept_word("ELSE")) {
        // The jump over the ELSE part is emitted before here() is read, so a failed test lands
        // behind it. With the test at 10, one THEN statement at 11 and this jump at 12, the ELSE
        // part starts at 13; if it is one statement long, the jump goes to 14.
        auto& over = builder_.emit<Jump>(pos);
        test.target = builder_.here();
        branch();
        over.target = builder_.here();
    } else {
        test.target = builder_.here();
    }
}

// ELSEIF expression THEN [statement] | ELSE [statement]      (in a block IF)
void Parser::else_statement(const Token& keyword) {
    Block* b = innermost(Block::if_);
    // After ELSE neither a second ELSE nor an ELSEIF may follow in the same block.
    if (b == nullptr || b->saw_else) syntax_error(keyword, std::string(keyword.text) + " without IF");
    // Ends the branch before this one with a jump past END IF. Its target is not known yet, so its
    // address waits in exits until the block is closed.
    auto& out = builder_.emit<Jump>(keyword.pos);
    b->exits.push_back(&out.target);
    // The failed test of the branch before lands here, behind the jump just emitted; reading
    // here() any earlier would send it straight into that jump and out of the block.
    if (b->pending) *b->pending = builder_.here();
    b->pending = nullptr;
    if (keyword.text == "ELSEIF") {
        auto cond = builder_.condition(expression(), keyword.pos);
        expect_word("THEN");
        auto& test = builder_.emit<CondJump>(keyword.pos);
        test.cond = std::move(cond);
        test.when = false;
        // A failed ELSEIF goes on to the next ELSEIF, ELSE or END IF. After a plain ELSE pending
        // stays null, as there is no test left to direct.
        b->pending = &test.target;
    } else {
        b->saw_else = true;
    }
    // The branch's first statement may follow on the same line.
    if (!at_statement_end()) statement(false);
}

// SELECT CASE expression
void Parser::select_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    expect_word("CASE");
    auto value = expression();
    // The value goes into a hidden variable of its own type, so it is worked out once however many
    // CASE tests follow, and a function called in it runs once.
    const Place slot = scopes_.hidden(value->type, pos);
    builder_.assign(builder_.variable(slot), std::move(value), pos);
    Block& b = open_block(Block::select_, pos);
    b.selector = builder_.variable(slot);
    b.hidden.push_back(slot);
}

// CASE ELSE | CASE case-test {',' case-test}
// case-test := IS relation expression | expression [TO expression]
void Parser::case_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    Block* b = innermost(Block::select_);
    if (b == nullptr) syntax_error(keyword, "CASE without SELECT");
    if (b->saw_else) syntax_error(keyword, "CASE after CASE ELSE");
    // The first CASE has no branch before it to end. From the second on, the branch before gets a
    // jump to END SELECT.
    if (!b->first_case) b->exits.push_back(&builder_.emit<Jump>(pos).target);
    b->first_case = false;
    // The failed test of the CASE before lands here, after that jump, in the same order as in
    // else_statement.
    if (b->pending) *b->pending = builder_.here();
    b->pending = nullptr;
    if (accept_word("ELSE")) {
        // CASE ELSE has no test, so control falls into its statements and pending stays null.
        b->saw_else = true;
        return;
    }
    // Expression nodes own their operands, so each comparison takes a fresh copy of the selector.
    auto selector = [&] { return clone_lvalue(*b->selector); };
    // The tests of one CASE are joined into a single condition: CASE 1, 5 TO 7, IS > 10 becomes s
    // = 1 OR (s >= 5 AND s <= 7) OR s > 10.
    NodePtr test;
    do {
        const Pos p = peek().pos;
        NodePtr one;
        if (accept_word("IS")) {
            const Token op = next();
            static const std::map<std::string, Op, std::less<>> relations = {
                {"=", Op::eq}, {"<>", Op::ne}, {"<", Op::lt}, {"<=", Op::le}, {">", Op::gt}, {">=", Op::ge}};
            // The kind is tested as well as the text, so a string literal holding "=" is not taken
            // for the operator.
            auto o = relations.find(op.text);
            if (op.kind != Tok::op || o == relations.end()) syntax_error(op, "Expected: relational operator");
            one = builder_.binary(o->second, selector(), expression(), p);
        } else {
            auto low = expression();
            if (accept_word("TO")) {
                auto high = expression();
                // Both ends belong to the range. With the ends the wrong way round, as in 7 TO 5,
                // no value passes both comparisons and the range matches nothing.
                one = builder_.binary(Op::and_, builder_.binary(Op::ge, selector(), std::move(low), p),
                                      builder_.binary(Op::le, selector(), std::move(high), p), p);
            } else {
                one = builder_.binary(Op::eq, selector(), std::move(low), p);
            }
        }
        test = test ? builder_.binary(Op::or_, std::move(test), std::move(one), p) : std::move(one);
    } while (accept_op(","));
    auto& j = builder_.emit<CondJump>(pos);
    j.cond = std::move(test);
    // The jump is taken when no test matched, and the next CASE or END SELECT fills in where it
    // goes.
    j.when = false;
    b->pending = &j.target;
}

// FOR variable '=' expression TO expression [STEP expression]
void Parser::for_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: variable");
    auto var = variable(name);
    if (!is_numeric(var->type)) syntax_error(name, "Type mismatch");
    // A counter is a simple variable, not a record's element.
    if (located(*var) != nullptr) syntax_error(name, "Expected: variable");
    expect_op("=");
    auto start = expression();
    expect_word("TO");
    auto limit = expression();
    // Without STEP the step is the whole constant 1, which fixed() below converts to the counter's
    // type.
    NodePtr step = accept_word("STEP") ? expression() : std::make_unique<ConstWhole>(Type::integer, 1);
    // The start is stored before the limit and step are worked out, so a limit that names the
    // counter sees the new value: FOR i = 1 TO i + 5 runs to 6 whatever i held before.
    builder_.assign(clone_lvalue(*var), std::move(start), pos);
    // The limit and step are worked out once, at entry: a constant is the
    // loop's own, anything else goes into a hidden slot of the compiler's.
    std::vector<Place> hidden;
    // Turns the limit or step into a value that the loop body cannot change. It emits an
    // assignment when the value is not constant, so it has to be called before the loop's entry
    // node is emitted.
    auto fixed = [&](NodePtr value) -> NodePtr {
        if (value->type == Type::string) throw SyntaxError(pos, "Type mismatch");
        value = builder_.convert(std::move(value), var->type, pos);
        // Tested after the conversion, so a constant that had to change type still needs no hidden
        // slot.
        if (value->is_constant()) return value;
        const Place slot = scopes_.hidden(var->type, pos);
        hidden.push_back(slot);
        builder_.assign(builder_.variable(slot), std::move(value), pos);
        return builder_.variable(slot);
    };
    NodePtr limit_value = fixed(std::move(limit));
    NodePtr step_value = fixed(std::move(step));
    auto& entry = builder_.emit<ForStep>(pos);
    entry.var = std::move(var);
    entry.limit = std::move(limit_value);
    entry.step = std::move(step_value);
    // The block is opened after the entry node, so its start is the first statement of the body
    // and NEXT does not jump back through the entry.
    Block& b = open_block(Block::for_, pos);
    // NEXT fills in this target, the place to go when the loop is not entered at all. for_loop
    // lets NEXT compare its variable with the counter and link its own node to this one.
    b.for_entry = &entry.target;
    b.for_loop = &entry;
    b.hidden = std::move(hidden);
}

// NEXT [variable {',' variable}]
void Parser::next_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // Closes one FOR loop. name is null for a bare NEXT, which closes the innermost loop whatever
    // its counter is.
    auto close = [&](const Token* name) {
        if (innermost(Block::for_) == nullptr) throw SyntaxError(pos, "NEXT without FOR");
        Block b = close_block();
        // The named variable must be the counter of the loop being closed, so NEXT i is refused
        // while an inner loop over j is still open.
        if (name != nullptr && !same_variable(*variable(*name), *b.for_loop->var))
            syntax_error(*name, "NEXT without FOR");
        auto& step = builder_.emit<ForNext>(pos);
        step.head = b.for_loop;
        step.target = b.start;
        *b.for_entry = builder_.here();
        // EXIT FOR leaves to the place after the ForNext node, the same place the entry goes to
        // when the loop is skipped.
        builder_.patch_here(b.exits);
    };
    if (at_statement_end()) {
        close(nullptr);
        return;
    }
    // Loops are closed from the inside out, so two nested loops with j inside i end with NEXT j,
    // i.
    do {
        const Token n = next();
        if (n.kind != Tok::name) syntax_error(n, "Expected: variable");
        close(&n);
    } while (accept_op(","));
}

// DO [WHILE|UNTIL expression]
void Parser::do_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // The block is opened before the test is emitted, so LOOP goes back to the test and the
    // condition is worked out again on each round.
    Block& b = open_block(Block::do_, pos);
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = next().text == "UNTIL";
        auto& test = builder_.emit<CondJump>(pos);
        test.cond = builder_.condition(expression(), pos);
        // This jump leaves the loop: DO UNTIL leaves when the condition is true, DO WHILE when it
        // is false.
        test.when = until;
        b.pending = &test.target;
    }
}

// LOOP [WHILE|UNTIL expression]
void Parser::loop_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    if (innermost(Block::do_) == nullptr) syntax_error(peek(), "LOOP without DO");
    // close_block hands the block back by value, so its start, pending and exits can still be used
    // after it is taken off the stack.
    Block b = close_block();
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = next().text == "UNTIL";
        auto& test = builder_.emit<CondJump>(pos);
        test.cond = builder_.condition(expression(), pos);
        // Here the jump repeats the loop, so the sense is the opposite of DO's: LOOP WHILE goes
        // back on true, LOOP UNTIL on false.
        test.when = !until;
        test.target = b.start;
    } else {
        builder_.emit<Jump>(pos).target = b.start;
    }
    // Filled in after the jump back is emitted, so that a failed test at DO, like EXIT DO, lands
    // behind the loop.
    if (b.pending) *b.pending = builder_.here();
    builder_.patch_here(b.exits);
}

// WHILE expression
void Parser::while_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // Taken before the condition is parsed and emitted, so that WEND comes back to the test
    // itself.
    const std::size_t start = builder_.here();
    auto& test = builder_.emit<CondJump>(pos);
    test.cond = builder_.condition(expression(), pos);
    test.when = false;
    Block& b = open_block(Block::while_, pos);
    // The block is opened after the test here, unlike DO's, so its start has to be set back to the
    // place noted above.
    b.start = start;
    b.pending = &test.target;
}

// WEND
void Parser::wend_statement(const Token& keyword) {
    if (innermost(Block::while_) == nullptr) syntax_error(keyword, "WEND without WHILE");
    Block b = close_block();
    // The jump back comes first; the failed test then lands behind it and not on it, which would
    // make the loop endless.
    builder_.emit<Jump>(keyword.pos).target = b.start;
    builder_.patch_here(b.exits);
    if (b.pending) *b.pending = builder_.here();
}

// EXIT FOR | EXIT DO | EXIT SUB | EXIT FUNCTION
void Parser::exit_statement(const Token&) {
    const Token what = next();
    const Pos pos = what.pos;
    if (what.is_word("SUB") || what.is_word("FUNCTION") || what.is_word("DEF")) {
        const Procedure* proc = scopes_.procedure();
        // A DEF FN is marked as a function too, so it has to be ruled out before SUB and FUNCTION
        // are told apart by is_function. EXIT FUNCTION inside a DEF FN is therefore refused.
        const bool fits =
            proc != nullptr &&
            (what.text == "DEF" ? proc->is_def_fn
                                : !proc->is_def_fn && proc->is_function == (what.text == "FUNCTION"));
        if (!fits)
            syntax_error(what, "EXIT " + std::string(what.text) + " not within " + std::string(what.text));
        builder_.emit<ProcExit>(pos);
        return;
    }
    Block::Kind kind;
    if (what.is_word("FOR"))
        kind = Block::for_;
    else if (what.is_word("DO"))
        kind = Block::do_;
    else
        syntax_error(what, "Expected: DO, FOR, SUB or FUNCTION");
    // The search runs outward over blocks of other kinds, so EXIT FOR inside a DO within a FOR
    // leaves the FOR and the DO with it. It stops at the procedure's own block, because a loop
    // outside it does not count.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        if (it->kind == Block::proc || it->kind == Block::def_fn) break;
        if (it->kind == kind) {
            // The target is filled in by the NEXT or LOOP that closes the block found.
            it->exits.push_back(&builder_.emit<Jump>(pos).target);
            return;
        }
    }
    syntax_error(what, "EXIT " + std::string(what.text) + " not within " + std::string(what.text));
}

// GOTO label | GOSUB label
void Parser::goto_statement(const Token& keyword) {
    const Token l = next();
    // The conditional emits just the node it chooses, and both kinds have a target that is filled
    // the same way.
    std::size_t& target = keyword.text == "GOTO" ? builder_.emit<Jump>(keyword.pos).target
                                                 : builder_.emit<Gosub>(keyword.pos).target;
    builder_.jump_to_label(target, label_name(l), l.pos);
}

// RETURN [label | line-number]
void Parser::return_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.emit<Return>(keyword.pos);
        return;
    }
    const Token l = next();
    builder_.jump_to_label(builder_.emit<ReturnTo>(keyword.pos).target, label_name(l), l.pos);
}

// ON expression GOTO|GOSUB label {',' label}
void Parser::on_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // These words are tested before the expression, so none of them can name a variable as the
    // selector of ON ... GOTO.
    if (accept_word("ERROR")) {
        on_error_statement(keyword);
        return;
    }
    if (accept_word("TIMER")) {
        on_timer_statement(keyword);
        return;
    }
    if (accept_word("KEY")) {
        on_key_statement(keyword);
        return;
    }
    if (accept_word("PLAY")) {
        on_play_statement(keyword);
        return;
    }
    for (std::string_view event : {"COM", "PEN", "STRIG", "UEVENT"})
        if (at_word(event)) syntax_error(peek(), "ON " + std::string(event) + " is not supported yet");
    auto& j = builder_.emit<OnJump>(pos);
    // The selector is parsed up to GOSUB or GOTO; one of the two must follow, and GOTO leaves the
    // gosub flag as it was.
    j.selector = builder_.convert(expression(), Type::long_, pos);
    if (accept_word("GOSUB"))
        j.gosub = true;
    else
        expect_word("GOTO");
    // The labels are gathered first so that targets gets its final size in one step. jump_to_label
    // is given references to its elements, and growing the vector between the calls could leave
    // earlier ones dangling.
    std::vector<Token> labels;
    do labels.push_back(next());
    while (accept_op(","));
    j.targets.resize(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k)
        builder_.jump_to_label(j.targets[k], label_name(labels[k]), labels[k].pos);
}

// ON ERROR GOTO label | ON ERROR GOTO 0     (the label is the module's)
void Parser::on_error_statement(const Token& keyword) {
    expect_word("GOTO");
    const Token l = next();
    auto& s = builder_.emit<OnError>(keyword.pos);
    // 0 switches the handler off, so a line numbered 0 cannot be the handler.
    if (l.kind == Tok::number && l.number == 0)
        s.off = true;
    else
        builder_.jump_to_label(s.target, label_name(l), l.pos, true);
}

// RESUME [NEXT | 0 | label]
void Parser::resume_statement(const Token& keyword) {
    auto& s = builder_.emit<Resume>(keyword.pos);
    if (at_statement_end()) return;
    if (accept_word("NEXT")) {
        s.where = Resume::next;
        return;
    }
    const Token l = next();
    // RESUME 0 leaves the node exactly as a bare RESUME does, so both mean the same and a line
    // numbered 0 cannot be named here.
    if (l.kind == Tok::number && l.number == 0) return;
    s.where = Resume::label;
    builder_.jump_to_label(s.target, label_name(l), l.pos, true);
}

// ERROR expression
void Parser::error_statement(const Token& keyword) {
    // The right-hand side of an assignment is evaluated first, so the expression is parsed before
    // the node is emitted.
    builder_.emit<RaiseError>(keyword.pos).code = builder_.convert(expression(), Type::long_, keyword.pos);
}

// END | END IF | END SELECT | END SUB | END FUNCTION
void Parser::end_statement(const Token&) {
    const Pos pos = peek().pos;
    if (at_statement_end()) {
        builder_.emit<End>(pos);
        return;
    }
    const Token what = next();
    // Shared by END IF and END SELECT, which emit nothing of their own. Closing points the last
    // failed test, if there is one, and the jumps that ended the branches at the statement that
    // follows.
    auto close = [&](Block::Kind kind, const char* message) {
        if (innermost(kind) == nullptr) syntax_error(what, message);
        Block b = close_block();
        // pending is still set when the block had no ELSE or CASE ELSE: if the last test fails
        // too, control goes on behind the block.
        if (b.pending) *b.pending = builder_.here();
        builder_.patch_here(b.exits);
    };
    if (what.is_word("IF")) {
        close(Block::if_, "END IF without block IF");
    } else if (what.is_word("SELECT")) {
        close(Block::select_, "END SELECT without SELECT CASE");
    } else if (what.is_word("DEF")) {
        if (innermost(Block::def_fn) == nullptr) syntax_error(what, "END DEF without DEF");
        Block b = close_block();
        // Running off the end of the body returns from it. The jump around the body is filled in
        // after this node, so module-level code does not run into the return.
        builder_.emit<ProcExit>(pos);
        *b.skip = builder_.here();
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
    } else if (what.is_word("SUB") || what.is_word("FUNCTION")) {
        const Procedure* proc = scopes_.procedure();
        // The word after END must fit the procedure being parsed, so END SUB cannot close a
        // FUNCTION.
        if (proc == nullptr || proc->is_function != (what.text == "FUNCTION"))
            syntax_error(what, "END " + std::string(what.text) + " without " + std::string(what.text));
        // The procedure is the right one but a block inside it is still open, so the message
        // speaks of that block.
        if (innermost(Block::proc) == nullptr) syntax_error(what, open_block_message());
        Block b = close_block();
        builder_.emit<ProcExit>(pos);
        // Ends the procedure's labels before parsing goes on with the code outside it.
        builder_.end_procedure_labels();
        *b.skip = builder_.here();
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
    } else {
        syntax_error(what, "Expected: IF, SELECT, SUB, FUNCTION or DEF");
    }
}

// STOP | SYSTEM
void Parser::stop_statement(const Token& keyword) {
    // STOP and SYSTEM emit the same node as END, so the program cannot tell the three apart once
    // parsed.
    builder_.emit<End>(keyword.pos);
}

// DEF SEG ['=' expression]
void Parser::def_statement(const Token& keyword) {
    // DEF followed by a name that starts with FN defines a function; after DEF anything else has
    // to be SEG.
    if (peek().kind == Tok::name && peek().text.starts_with("FN")) {
        def_fn_statement(keyword);
        return;
    }
    expect_word("SEG");
    auto& s = builder_.emit<DefSeg>(keyword.pos);
    // DEF SEG without = leaves segment unset, which keeps it apart from DEF SEG = 0.
    if (accept_op("=")) s.segment = builder_.convert(expression(), Type::long_, keyword.pos);
}

// DEF FNname [params] '=' expression
// DEF FNname [params] ... FNname = expression ... END DEF
void Parser::def_fn_statement(const Token& keyword) {
    const Token name = next();
    // blocks_ must be empty because the definition opens a scope and, in its long form, a block of
    // its own.
    if (scopes_.procedure() != nullptr || !blocks_.empty())
        syntax_error(keyword, "DEF FN only at module level, outside blocks");
    if (scopes_.find_procedure(name.text) != nullptr) syntax_error(name, "Duplicate definition");
    auto made = std::make_unique<Procedure>();
    // The plain pointer stays good after made is moved into scopes_, since only the ownership
    // moves and not the Procedure.
    Procedure* proc = made.get();
    proc->name = std::string(name.text);
    proc->is_function = true;
    proc->is_def_fn = true;
    proc->result_type = scopes_.name_type(name);
    proc->params = param_list();
    proc->defined = true;
    proc->pos = name.pos;
    // Arrays and by-value parameters are refused here, before the procedure is registered.
    for (const auto& p : proc->params)
        if (p.is_array || p.by_value) syntax_error(name, "Expected: parameter");
    scopes_.add_procedure(std::move(made));
    // Module-level code flows around the function's body.
    std::size_t* skip = &builder_.emit<Jump>(name.pos).target;
    // The entry is the place right after the jump, so a call starts in the body that module-level
    // code jumps over.
    proc->entry = builder_.here();
    scopes_.enter(proc, false, name.pos);
    // The one-line form is treated as a body that assigns the expression to the function's own
    // name and returns, as the long form does by hand.
    if (accept_op("=")) {
        builder_.assign(variable(name), expression(), name.pos);
        builder_.emit<ProcExit>(name.pos);
        *skip = builder_.here();
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
        return;
    }
    // The jump around the body stays open until END DEF fills it in through the block.
    open_block(Block::def_fn, name.pos).skip = skip;
}

// SWAP variable ',' variable
void Parser::swap_statement(const Token& keyword) {
    const Token first = peek();
    // Set again before the second operand, so that either one may be a whole record.
    records_ok_ = true;
    auto a = lvalue();
    expect_op(",");
    records_ok_ = true;
    auto b = lvalue();
    // Nothing is converted in a SWAP: an INTEGER and a LONG are refused although an assignment
    // between them would convert.
    if (a->type != b->type) syntax_error(first, "Type mismatch");
    if (a->type == Type::record) {
        // Two records can be swapped when their shapes are equal, which also means that one size
        // serves both.
        if (located(*a)->shape != located(*b)->shape) syntax_error(first, "Type mismatch");
        auto& s = builder_.emit<SwapBytes>(keyword.pos);
        // The size has to be read before the operands are moved into the node, which leaves a and
        // b null.
        s.size = variable_size(*a);
        s.a = std::move(a);
        s.b = std::move(b);
        return;
    }
    auto& s = builder_.emit<Swap>(keyword.pos);
    s.a = std::move(a);
    s.b = std::move(b);
}

// MID$ '(' variable ',' expression [',' expression] ')' '=' expression
void Parser::mid_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    expect_op("(");
    auto target = lvalue("Expected: string variable");
    // The target is checked before the node is emitted, and the error is placed at MID$ and not at
    // the variable.
    if (target->type != Type::string) syntax_error(keyword, "Expected: string variable");
    auto& s = builder_.emit<MidAssign>(pos);
    s.target = std::move(target);
    expect_op(",");
    s.start = builder_.convert(expression(), Type::long_, pos);
    // Without a third argument count stays null, which is how the node records that no length was
    // given.
    if (accept_op(",")) s.count = builder_.convert(expression(), Type::long_, pos);
    expect_op(")");
    expect_op("=");
    s.text = builder_.convert(expression(), Type::string, pos);
}

// INPUT [';'] ["prompt" (';'|',')] variable {',' variable}
void Parser::input_statement(const Token& keyword) {
    NodePtr file = file_prefix();
    auto& s = builder_.emit<Input>(keyword.pos);
    s.file = std::move(file);
    // The semicolon after INPUT is accepted and leaves no trace in the node. It belongs to the
    // keyboard form, so it is not looked for after a file number.
    if (!s.file) accept_op(";");
    // Input from a file takes variables and nothing else, so a string literal here is not read as
    // a prompt.
    if (s.file) {
        do s.targets.push_back(lvalue());
        while (accept_op(","));
        return;
    }
    if (peek().kind == Tok::string) {
        // The token's text is a view, so the node takes a copy of its own. Only a literal can be a
        // prompt; a string variable in this place is read as a target.
        s.prompt = std::string(next().text);
        // A comma after the prompt turns the question mark off and a semicolon leaves it on; one
        // of them must follow.
        if (accept_op(","))
            s.question = false;
        else
            expect_op(";");
    }
    do s.targets.push_back(lvalue());
    while (accept_op(","));
}

// LINE INPUT [';'] ["prompt" (';'|',')] string-variable
// (LINE [STEP] (x, y)-... draws: refused as graphics)
void Parser::line_statement(const Token& keyword) {
    // graphics_statement reports an error and does not come back, so from here on the statement is
    // LINE INPUT.
    if (!at_word("INPUT")) graphics_statement(keyword);
    expect_word("INPUT");
    NodePtr file = file_prefix();
    auto& s = builder_.emit<Input>(keyword.pos);
    s.file = std::move(file);
    s.line = true;
    // There is no question mark in LINE INPUT, so the comma and the semicolon after the prompt
    // have the same effect below.
    s.question = false;
    if (!s.file) accept_op(";");
    if (!s.file && peek().kind == Tok::string) {
        s.prompt = std::string(next().text);
        if (!accept_op(",")) expect_op(";");
    }
    // Kept so that a target of the wrong type is reported at its own first token.
    const Token at = peek();
    s.targets.push_back(lvalue());
    if (s.targets.back()->type != Type::string) syntax_error(at, "Type mismatch");
}

// DATA item {',' item}     item := "text" | text as written
void Parser::data_statement(const Token&) {
    // The rest of the statement arrives as one token with the items as written, and is split
    // below. No other kind of token may follow DATA.
    const Token raw = next();
    if (raw.kind != Tok::data) syntax_error(raw, "Syntax error");
    // The statement gives the DATA a place of its own among the labels, so
    // RESTORE to a label just before it finds it.
    program_->data_marks.emplace_back(builder_.here(), program_->data.size());
    builder_.emit<DataPlace>(raw.pos);
    // DATA with nothing after it keeps its place among the labels but adds no item.
    if (raw.text.empty()) return;
    std::size_t i = 0;
    const std::string_view text = raw.text;
    // One item is read per round. The text 1, "a,b" , x gives three: 1, then a,b marked as quoted
    // with its comma kept, then x without the blanks around it.
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        Program::DataItem item;
        if (i < text.size() && text[i] == '"') {
            // A string without its closing quote runs to the end of the text, including commas and
            // trailing blanks.
            const std::size_t close = text.find('"', i + 1);
            const std::size_t stop = close == std::string_view::npos ? text.size() : close;
            item.text = std::string(text.substr(i + 1, stop - i - 1));
            item.quoted = true;
            i = stop;
            while (i < text.size() && text[i] != ',') ++i;  // anything after the closing quote is dropped
        } else {
            // find gives npos when no comma is left, and min turns that into the end of the text.
            const std::size_t comma = std::min(text.find(',', i), text.size());
            std::size_t end = comma;
            while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
            item.text = std::string(text.substr(i, end - i));
            i = comma;
        }
        program_->data.push_back(std::move(item));
        // The test comes after the item is stored, so a comma at the end still leads to one more
        // round: "1," gives 1 and an empty item, and "1,,2" has an empty item in the middle.
        if (i >= text.size()) return;
        ++i;  // the comma
    }
}

// READ variable {',' variable}
void Parser::read_statement(const Token& keyword) {
    auto& s = builder_.emit<Read>(keyword.pos);
    do s.targets.push_back(lvalue());
    while (accept_op(","));
}

// RESTORE [label]
void Parser::restore_statement(const Token& keyword) {
    auto& s = builder_.emit<Restore>(keyword.pos);
    if (at_statement_end()) return;
    const Token l = next();
    // Set only when a label follows, so a bare RESTORE can be told from one that names a place.
    s.to_label = true;
    builder_.jump_to_label(s.target, label_name(l), l.pos);
}

void Parser::unsupported_statement(const Token& keyword) {
    syntax_error(keyword, std::string(keyword.text) + " is not supported yet");
}

void Parser::graphics_statement(const Token& keyword) {
    // Also used by LINE, VIEW, GET and PUT once they turn out to be the drawing forms; the keyword
    // passed in gives both the word in the message and its position.
    syntax_error(keyword, "graphics statements are not supported: " + std::string(keyword.text));
}

// SCREEN 0 [, [colorswitch] [, [apage] [, vpage]]]: the text pages. Any
// other mode is graphics.
void Parser::screen_statement(const Token& keyword) {
    // Just the first token is looked at, without consuming it. A literal other than 0 is refused
    // before the program runs, while a variable passes on to the command as its first argument.
    const Token mode = peek();
    if (mode.kind == Tok::number && mode.number != 0)
        syntax_error(keyword, "graphics statements are not supported: SCREEN " + std::string(mode.text));
    // The result is used without a test, so the page commands must include SCREEN.
    command(*find_page_command("SCREEN"));
}

// VIEW PRINT [top TO bottom] is the text viewport; VIEW (x1, y1)-(x2, y2) is graphics.
void Parser::view_statement(const Token& keyword) {
    if (!accept_word("PRINT")) graphics_statement(keyword);
    // The node is filled by hand because the two arguments are joined by TO, where command()
    // expects commas. It has either two arguments or, for VIEW PRINT alone, none.
    auto& s = builder_.emit<Command>(keyword.pos);
    s.rule = find_page_command("VIEW PRINT");
    if (at_statement_end()) return;
    s.args.push_back(builder_.convert(expression(), Type::long_, keyword.pos));
    expect_word("TO");
    s.args.push_back(builder_.convert(expression(), Type::long_, keyword.pos));
}

// GET and PUT with a screen rectangle are graphics; with a file number they
// are file statements.
void Parser::get_put_statement(const Token& keyword) {
    // The file forms do not start with a parenthesis or STEP, so one token is enough to tell the
    // two uses apart.
    if (at_op("(") || at_word("STEP")) graphics_statement(keyword);
    record_statement(keyword);
}

}  // namespace qbcall::host::basic
