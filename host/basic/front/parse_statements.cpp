// The executable statements: the keyword table and a parsing function for
// each statement with a syntax of its own.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// Looks up the parsing method for a word that opens a statement, or gives null when the word opens
// none, in which case the caller goes on to try an assignment or a call. The table is built on the
// first call and kept for the rest of the run.
Parser::StatementParser Parser::statement_parser(std::string_view word) {
    static const auto rows = [] {
        // The language definition is included with these three macros set, so its rows become
        // table entries. A refused word is entered when its place is the start of a statement, and
        // it then leads to an error message. As emplace keeps the entry already there, the earlier
        // row wins when a word appears twice.
        std::unordered_map<std::string_view, StatementParser> r;
#define QB_STATEMENT(word, parse) r.emplace(word, &Parser::parse);
#define QB_COMMAND(word, id, forms, parse) r.emplace(word, &Parser::parse);
#define QB_REFUSED(word, place, reason) \
    if (WordPlace::place == WordPlace::statement) r.emplace(word, &Parser::refused_statement);
#include "host/basic/lang/language.def"
        return r;
    }();
    const auto it = rows.find(word);
    return it == rows.end() ? nullptr : it->second;
}

// statement := keyword-statement | command | MID$(...) = expr | assignment | sub-call
void Parser::statement(bool in_single_if) {
    // Parses one statement, starting at its first token. The order of the tests matters: the
    // keyword table comes first, then MID$ as a target, and what is left must be an assignment or
    // a call. The parsing methods called from here emit their code through the builder as they go.
    const Token t = peek();
    if (t.is_op("?")) {
        next();
        print_statement(t);
        return;
    }
    if (t.kind != Tok::name) syntax_error(t);
    // A keyword carries no type suffix, so a name with one skips the table and can still be a
    // variable.
    if (t.suffix == 0) {
        if (const StatementParser parse = statement_parser(t.text)) {
            // In a single-line IF the ELSE belongs to if_statement, which looks for it after its
            // branch. Passing it to else_statement would tie it to an enclosing block IF instead.
            if (in_single_if && (t.text == "ELSE" || t.text == "ELSEIF")) syntax_error(t);
            // The keyword is consumed before its method runs, so a parsing method starts at the
            // token after it and has the keyword itself as its argument.
            next();
            (this->*parse)(t);
            return;
        }
    }
    // The suffix is held apart from the token's text, hence the separate tests. Without a
    // parenthesis after it, MID$ goes on to the assignment below.
    if (t.text == "MID" && t.suffix == '$' && peek(1).is_op("(")) {
        next();
        mid_statement(t);
        return;
    }
    assignment_or_call(false);
}

// command := keyword [argument {',' [argument]}], by the rule's argument forms
void Parser::command_statement(const Token& keyword) {
    command(*find_command(keyword.text));
}

// Parses the arguments of a command by its rule. The rule's forms give one letter for each
// position: 's' takes a string, 'd' a double and other letters a long. An argument left out
// becomes a null entry, so later ones keep their positions: ",5" gives a null and then 5.
// Arguments left off the end are not filled in, so the list can be shorter than the forms.
void Parser::command(const CommandRule& rule) {
    const Pos pos = peek().pos;
    std::vector<NodePtr> args;
    const Forms& forms = *rule.forms;
    const std::size_t required = forms.required;
    std::size_t count = 0;
    std::vector<Pos> missing;  // where each left-out argument would have stood
    if (!at_statement_end()) {
        do {
            // Arguments past the last form are still parsed, as longs, and counted. With two
            // forms, "1,2,3" reaches a count of 3 and is refused after the loop.
            const char form = count < forms.size() ? forms[count] : 'l';
            // A comma or the end of the statement here means an empty place. A trailing comma
            // therefore adds one more null argument: "5," counts as two.
            if (at_op(",") || at_statement_end()) {
                if (count < required) missing.push_back(peek().pos);
                args.push_back(nullptr);
            } else if (form == 's') {
                auto e = expression();
                if (e->type != Type::string) syntax_error(peek(), "Type mismatch");
                args.push_back(std::move(e));
            } else {
                args.push_back(
                    builder_.convert(expression(), form == 'd' ? Type::double_ : Type::long_, pos));
            }
            ++count;
        } while (accept_op(","));
    }
    if (count < required || count > forms.size())
        syntax_error(peek(), count < required ? "Expected: expression" : "Syntax error");
    // The count includes empty places, so a required argument left out between commas passes the
    // test above and is caught here. With two required, ",5" counts 2 and the error points at the
    // comma.
    if (!missing.empty()) throw SyntaxError(missing.front(), "Expected: expression");
    builder_.command(rule.run, std::move(args), pos);
}

// LET variable '=' expression
void Parser::let_statement(const Token&) {
    assignment_or_call(true);
}

// assignment := variable '=' expression
// sub-call := name [argument {',' argument}]     (a SUB or a declared routine)
void Parser::assignment_or_call(bool let) {
    // Tells an assignment from a call written without CALL. LET rules out the call and also admits
    // a reserved word as the target.
    const Token t = peek();
    if (t.kind != Tok::name || (t.suffix == 0 && is_reserved_word(t.text) && !let)) syntax_error(t);
    // An "=" right after the name makes it an assignment even when a SUB has that name. A name
    // with a type suffix is not tried as a call either.
    if (!let && !peek(1).is_op("=") && t.suffix == 0) {
        const Procedure* proc = scopes_.find_procedure(t.text);
        const bool known_sub =
            (proc != nullptr && !proc->is_function) || scopes_.declaration(t.text) != nullptr;
        // A routine known to the registry gives way to an array of the same name. Unless it is
        // also declared, it is not called here when a parenthesis follows: the statement is then
        // read as an assignment to an array element.
        const bool routine =
            registry_->find(t.text) != nullptr && !scopes_.find_array(t.text, scopes_.name_type(t));
        if (known_sub || (routine && !peek(1).is_op("("))) {
            call_arguments_and_emit(next(), false);
            return;
        }
    }
    const Token name = next();
    // A constant cannot be assigned to. With a parenthesis after it the name means an array
    // element, so the test does not apply.
    if (!at_op("(") && scopes_.find_constant(name) != nullptr) syntax_error(name, "Duplicate definition");
    LValuePtr target = at_op("(") ? record_path(element(name, argument_list())) : variable(name);
    expect_op("=");
    // The right side may be a whole record just when the target is one, so the flag has to be set
    // after the target is known and before the expression is parsed.
    records_ok_ = target->type == Type::record;
    builder_.assign(std::move(target), expression(), name.pos);
}

// CALL name ['(' argument {',' argument} ')']
void Parser::call_statement(const Token&) {
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
    // A SUB of the program's own named ABSOLUTE is found here and called like others; the refusal
    // is for the name without such a SUB.
    if (scopes_.find_procedure(name.text) == nullptr) {
        // The machine is modelled without a processor: there is nothing to
        // run machine code on.
        if (name.text == "ABSOLUTE")
            syntax_error(name, "CALL ABSOLUTE is not supported: machine code cannot run here");
    }
    call_arguments_and_emit(name, true);
}

// The common end of both call forms. The flag says whether the argument list stands in
// parentheses, as after CALL, or runs bare after the name.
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
    // The file prefix is null when the statement names no file, and the items are then printed
    // without one. The same item parser serves LPRINT, which passes the printer's file instead.
    print_items(keyword.pos, file_prefix());
}

// LPRINT [USING format ';'] [items]     (PRINT's items, to the printer)
void Parser::lprint_statement(const Token& keyword) {
    print_items(keyword.pos, builder_.printer_file());
}

// Collects the items in order, separators included, and works out whether the line is ended. A
// separator clears the newline flag and a later value sets it again: "PRINT A; B" ends the line,
// "PRINT A;" does not, and a bare PRINT gives no items and a newline.
void Parser::print_items(Pos pos, NodePtr file) {
    if (accept_word("USING")) {
        print_using(pos, std::move(file));
        return;
    }
    std::vector<PrintItem> items;
    bool newline = true;
    while (!at_statement_end()) {
        if (accept_op(";")) {
            items.push_back({PrintItem::semicolon, nullptr});
            newline = false;
            continue;
        }
        if (accept_op(",")) {
            items.push_back({PrintItem::comma, nullptr});
            newline = false;
            continue;
        }
        newline = true;
        // TAB and SPC are print items just when a parenthesis follows; otherwise the word is
        // parsed as part of an expression. The two calls of next below step over the word and the
        // parenthesis.
        if ((at_word("TAB") || at_word("SPC")) && peek(1).is_op("(")) {
            const bool tab = at_word("TAB");
            next();
            next();
            auto e = builder_.convert(expression(), Type::long_, pos);
            expect_op(")");
            items.push_back({tab ? PrintItem::tab : PrintItem::spc, std::move(e)});
            newline = false;  // TAB and SPC behave like a following ;
            if (!at_statement_end() && !at_op(";") && !at_op(",")) newline = true;
            continue;
        }
        // No separator is demanded between values: in PRINT "a" "b" the loop comes round again and
        // stores two value items side by side.
        items.push_back({PrintItem::value, expression()});
    }
    // A trailing TAB/SPC without a separator still ends the line.
    if (!items.empty() && items.back().kind != PrintItem::semicolon && items.back().kind != PrintItem::comma)
        newline = true;
    builder_.print(std::move(file), std::move(items), newline, pos);
}

// PRINT USING format ';' expression {(';' | ',') expression} [';' | ',']
void Parser::print_using(Pos pos, NodePtr file) {
    // Here the two separators mean the same and are not passed on to the builder. What counts is
    // whether one stands last: USING "##"; 1; 2; leaves the line open, and without the final
    // semicolon the line is ended.
    const Token at = peek();
    NodePtr format = expression();
    if (format->type != Type::string) syntax_error(at, "Type mismatch");
    expect_op(";");
    std::vector<NodePtr> values;
    bool newline = true;
    while (!at_statement_end()) {
        values.push_back(expression());
        newline = true;
        if (accept_op(";") || accept_op(",")) newline = false;
    }
    if (values.empty()) syntax_error(peek(), "Expected: expression");
    builder_.print_using(std::move(file), std::move(format), std::move(values), newline, pos);
}

// WRITE [expression {',' expression}]
void Parser::write_statement(const Token& keyword) {
    // A bare WRITE is allowed and passes on an empty list of values.
    NodePtr file = file_prefix();
    std::vector<NodePtr> values;
    if (!at_statement_end()) {
        do values.push_back(expression());
        while (accept_op(","));
    }
    builder_.write(std::move(file), std::move(values), keyword.pos);
}

// IF expression THEN end-of-line                       (a block IF)
// IF expression THEN statements|line [ELSE statements|line]
// IF expression GOTO label
void Parser::if_statement(const Token& keyword) {
    // Emits a test that jumps when the condition is false, with its destination left open as a
    // patch. A block IF hands the patch to its block for ELSEIF, ELSE or END IF to fill, while a
    // single-line IF fills it before returning.
    const Pos pos = keyword.pos;
    auto cond = builder_.condition(expression(), pos);
    if (accept_word("GOTO")) {
        // IF c GOTO label: jump when true.
        const Token l = next();
        builder_.jump_if_to_label(std::move(cond), true, label_name(l), l.pos, pos);
        return;
    }
    const Builder::Patch test = builder_.jump_if(std::move(cond), false, pos);
    expect_word("THEN");
    // Nothing after THEN on the line makes it a block IF. The block then stays open across lines,
    // with the false jump waiting in pending.
    if (peek().ends_line()) {
        open_block(Block::if_, pos).pending = test;
        return;
    }
    const Nesting nesting(*this);
    // Parses one side of a single-line IF, used for both THEN and ELSE. A bare number is a jump to
    // that line; anything else is parsed as statements up to the end of the line, with the flag
    // that keeps ELSE out of the statement parser.
    auto branch = [&] {
        if (peek().kind == Tok::number) {
            const Token l = next();
            builder_.goto_label(l.text, l.pos, l.pos);
            // IF c THEN 2330: ELSE ...: the ':' before the ELSE is no statement.
            while (at_op(":") && peek(1).is_word("ELSE")) next();
        } else {
            statements_to_end_of_line(true);
        }
    };
    branch();
    if (accept_word("ELSE")) {
        // The jump over the ELSE side must be emitted before the test is patched. The false case
        // then lands just after that jump, at the start of the ELSE side; patched earlier, it
        // would land on the jump and skip both sides.
        const Builder::Patch over = builder_.jump(pos);
        builder_.patch_here(test);
        branch();
        builder_.patch_here(over);
    } else {
        builder_.patch_here(test);
    }
}

// ELSEIF expression THEN [statement] | ELSE [statement]      (in a block IF)
void Parser::else_statement(const Token& keyword) {
    Block* b = innermost(Block::if_);
    if (b == nullptr || b->saw_else) syntax_error(keyword, std::string(keyword.text) + " without IF");
    // The branch before this one ends by jumping out to END IF, which patches the collected exits.
    // The failed test is patched after that jump, so it lands on the new branch and not on the way
    // out.
    b->exits.push_back(builder_.jump(keyword.pos));
    if (b->pending) builder_.patch_here(b->pending);
    // Cleared because the patch is now used. ELSEIF puts its own test here; after ELSE it stays
    // empty, and END IF then has just the exits to patch.
    b->pending = nullptr;
    if (keyword.text == "ELSEIF") {
        auto cond = builder_.condition(expression(), keyword.pos);
        expect_word("THEN");
        b->pending = builder_.jump_if(std::move(cond), false, keyword.pos);
    } else {
        b->saw_else = true;
    }
    // The branch's first statement may follow on the same line.
    if (!at_statement_end()) statement(false);
}

// SELECT CASE expression
void Parser::select_statement(const Token& keyword) {
    // The selector is worked out once and kept in a hidden slot of its own type. The CASE tests
    // read the slot, so a function call in the selector is not repeated for them.
    const Pos pos = keyword.pos;
    expect_word("CASE");
    auto value = expression();
    const Place slot = scopes_.hidden(value->type, pos);
    builder_.assign(builder_.variable(slot), std::move(value), pos);
    Block& b = open_block(Block::select_, pos);
    b.selector = builder_.variable(slot);
    b.hidden.push_back(slot);
}

// CASE ELSE | CASE case-test {',' case-test}
// case-test := IS relation expression | expression [TO expression]
void Parser::case_statement(const Token& keyword) {
    // Ends the branch before this CASE and builds one condition out of the list. If the condition
    // is false, control goes to the next CASE, or to END SELECT when there is none.
    const Pos pos = keyword.pos;
    Block* b = innermost(Block::select_);
    if (b == nullptr) syntax_error(keyword, "CASE without SELECT");
    if (b->saw_else) syntax_error(keyword, "CASE after CASE ELSE");
    // Before the first CASE there is no branch to leave, so no jump is needed. For later ones the
    // jump comes before the patch below, which keeps a finished branch from running into the next
    // test.
    if (!b->first_case) b->exits.push_back(builder_.jump(pos));
    b->first_case = false;
    if (b->pending) builder_.patch_here(b->pending);
    b->pending = nullptr;
    if (accept_word("ELSE")) {
        b->saw_else = true;
        return;
    }
    // An expression tree takes over the nodes given to it, so each comparison gets its own copy of
    // the selector. A range uses two.
    auto selector = [&] { return Builder::copy_of(*b->selector); };
    NodePtr test;
    do {
        const Pos p = peek().pos;
        NodePtr one;
        if (accept_word("IS")) {
            const Token op = next();
            static const std::map<std::string, Op, std::less<>> relations = {
                {"=", Op::eq}, {"<>", Op::ne}, {"<", Op::lt}, {"<=", Op::le}, {">", Op::gt}, {">=", Op::ge}};
            auto o = relations.find(op.text);
            // The token's kind is tested as well as its text, so a string holding "=" does not
            // pass for a relation.
            if (op.kind != Tok::op || o == relations.end()) syntax_error(op, "Expected: relational operator");
            one = builder_.binary(o->second, selector(), expression(), p);
        } else {
            auto low = expression();
            if (accept_word("TO")) {
                auto high = expression();
                one = builder_.binary(Op::and_, builder_.binary(Op::ge, selector(), std::move(low), p),
                                      builder_.binary(Op::le, selector(), std::move(high), p), p);
            } else {
                one = builder_.binary(Op::eq, selector(), std::move(low), p);
            }
        }
        // The tests are joined with OR from left to right. CASE 1, 3 TO 5, IS > 9 on a selector s
        // becomes ((s = 1) OR ((s >= 3) AND (s <= 5))) OR (s > 9).
        test = test ? builder_.binary(Op::or_, std::move(test), std::move(one), p) : std::move(one);
    } while (accept_op(","));
    b->pending = builder_.jump_if(std::move(test), false, pos);
}

// FOR variable '=' expression TO expression [STEP expression]
void Parser::for_statement(const Token& keyword) {
    // Parses the whole heading before emitting its code, then assigns the start value, fixes the
    // limit and step, and opens the block. NEXT finds in the block what it needs to close the
    // loop.
    const Pos pos = keyword.pos;
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: variable");
    auto var = variable(name);
    if (!is_numeric(var->type)) syntax_error(name, "Type mismatch");
    // A counter is a simple variable, not a record's element.
    if (Builder::is_fixed_bytes(*var)) syntax_error(name, "Expected: variable");
    expect_op("=");
    auto start = expression();
    expect_word("TO");
    auto limit = expression();
    NodePtr step = accept_word("STEP") ? expression() : Builder::number(Type::integer, 1);
    // The counter gets its start value before the limit and step are worked out, so a limit that
    // uses the counter sees the new value: FOR i = 1 TO i + 5 has the limit 6, whatever i held
    // before.
    builder_.assign(Builder::copy_of(*var), std::move(start), pos);
    // The limit and step are worked out once, at entry: a constant is the
    // loop's own, anything else goes into a hidden slot of the compiler's.
    std::vector<Place> hidden;
    // Converts a value to the counter's type and returns a node that can be read again on later
    // rounds. Strings are refused. The limit is fixed before the step, which is the order in which
    // their slots are filled.
    auto fixed = [&](NodePtr value) -> NodePtr {
        if (value->type == Type::string) throw SyntaxError(pos, "Type mismatch");
        value = builder_.convert(std::move(value), var->type, pos);
        if (value->is_constant()) return value;
        const Place slot = scopes_.hidden(var->type, pos);
        hidden.push_back(slot);
        builder_.assign(builder_.variable(slot), std::move(value), pos);
        return builder_.variable(slot);
    };
    NodePtr limit_value = fixed(std::move(limit));
    NodePtr step_value = fixed(std::move(step));
    // The variable is moved away here, so both calls of fixed, which read its type, have to come
    // first.
    ForStep* entry = builder_.for_entry(std::move(var), std::move(limit_value), std::move(step_value), pos);
    // The block is opened after the entry code, so that its start, to which NEXT returns, is the
    // loop's body and the entry is not run again.
    Block& b = open_block(Block::for_, pos);
    // The entry's way out of the loop is still open; NEXT patches it to the place just after the
    // loop.
    b.for_entry = Builder::for_exit(*entry);
    b.for_loop = entry;
    b.hidden = std::move(hidden);
}

// NEXT [variable {',' variable}]
void Parser::next_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // Closes one FOR loop, the innermost. A name, if given, must be that loop's counter, so NEXT
    // j, i closes the loop over j and then the one over i, and the opposite order is an error.
    auto close = [&](const Token* name) {
        if (innermost(Block::for_) == nullptr) throw SyntaxError(pos, "NEXT without FOR");
        Block b = close_block();
        if (name != nullptr && !Builder::is_for_variable(*b.for_loop, *variable(*name)))
            syntax_error(*name, "NEXT without FOR");
        // The step and jump back are emitted first. The entry's exit and the EXIT FOR jumps are
        // patched after them and so land past the loop.
        builder_.for_next(*b.for_loop, b.start, pos);
        builder_.patch_here(b.for_entry);
        builder_.patch_here(b.exits);
    };
    if (at_statement_end()) {
        close(nullptr);
        return;
    }
    do {
        const Token n = next();
        if (n.kind != Tok::name) syntax_error(n, "Expected: variable");
        close(&n);
    } while (accept_op(","));
}

// DO [WHILE|UNTIL expression]
void Parser::do_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // The block is opened before the condition is parsed, so its start lies ahead of the test and
    // LOOP comes back to test again.
    Block& b = open_block(Block::do_, pos);
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = next().text == "UNTIL";
        // The flag is the truth value on which to jump out: UNTIL leaves when the condition is
        // true, WHILE when it is false.
        b.pending = builder_.jump_if(builder_.condition(expression(), pos), until, pos);
    }
}

// LOOP [WHILE|UNTIL expression]
void Parser::loop_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    if (innermost(Block::do_) == nullptr) syntax_error(peek(), "LOOP without DO");
    Block b = close_block();
    if (at_word("WHILE") || at_word("UNTIL")) {
        const bool until = next().text == "UNTIL";
        // The sense is the reverse of the one in DO, because this jump goes back to the start:
        // WHILE repeats on true, UNTIL on false.
        builder_.jump_if_to(builder_.condition(expression(), pos), !until, b.start, pos);
    } else {
        builder_.jump_to(b.start, pos);
    }
    // Patched after the jump back, so that a failed test in DO and the EXIT DO jumps both land
    // beyond the loop.
    if (b.pending) builder_.patch_here(b.pending);
    builder_.patch_here(b.exits);
}

// WHILE expression
void Parser::while_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    // The start is taken before the condition's code so that WEND returns to the test. The block
    // is opened after the test, so its own start would lie too late and is replaced below.
    const std::size_t start = builder_.here();
    const Builder::Patch test = builder_.jump_if(builder_.condition(expression(), pos), false, pos);
    Block& b = open_block(Block::while_, pos);
    b.start = start;
    b.pending = test;
}

// WEND
void Parser::wend_statement(const Token& keyword) {
    if (innermost(Block::while_) == nullptr) syntax_error(keyword, "WEND without WHILE");
    Block b = close_block();
    builder_.jump_to(b.start, keyword.pos);
    builder_.patch_here(b.exits);
    if (b.pending) builder_.patch_here(b.pending);
}

// EXIT FOR | EXIT DO | EXIT SUB | EXIT FUNCTION
void Parser::exit_statement(const Token&) {
    const Token what = next();
    const Pos pos = what.pos;
    if (what.is_word("SUB") || what.is_word("FUNCTION") || what.is_word("DEF")) {
        const Procedure* proc = scopes_.procedure();
        // A DEF FN is marked as a function too, so it is ruled out for the other two words: EXIT
        // FUNCTION inside a DEF FN is refused, and EXIT DEF is needed there.
        const bool fits =
            proc != nullptr &&
            (what.text == "DEF" ? proc->is_def_fn
                                : !proc->is_def_fn && proc->is_function == (what.text == "FUNCTION"));
        if (!fits)
            syntax_error(what, "EXIT " + std::string(what.text) + " not within " + std::string(what.text));
        builder_.proc_exit(pos);
        return;
    }
    Block::Kind kind;
    if (what.is_word("FOR"))
        kind = Block::for_;
    else if (what.is_word("DO"))
        kind = Block::do_;
    else
        syntax_error(what, "Expected: DO, FOR, SUB or FUNCTION");
    // Searches outward and passes over blocks of other kinds: EXIT DO inside a FOR inside a DO
    // leaves the DO. The jump is stored with the block found, and the statement that closes the
    // block patches it.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        // A procedure's body is the limit of the search, as a jump must not leave it for a loop
        // outside.
        if (it->kind == Block::proc || it->kind == Block::def_fn) break;
        if (it->kind == kind) {
            it->exits.push_back(builder_.jump(pos));
            return;
        }
    }
    syntax_error(what, "EXIT " + std::string(what.text) + " not within " + std::string(what.text));
}

// GOTO label | GOSUB label
void Parser::goto_statement(const Token& keyword) {
    // Serves both keywords. The label's position and the statement's are passed separately.
    const Token l = next();
    if (keyword.text == "GOTO")
        builder_.goto_label(label_name(l), l.pos, keyword.pos);
    else
        builder_.gosub_label(label_name(l), l.pos, keyword.pos);
}

// RETURN [label | line-number]
void Parser::return_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.return_(keyword.pos);
        return;
    }
    const Token l = next();
    builder_.return_to_label(label_name(l), l.pos, keyword.pos);
}

// ON expression GOTO|GOSUB label {',' label}
void Parser::on_statement(const Token& keyword) {
    // The event words are tried before the selector expression, so a name such as KEY or TIMER
    // right after ON is taken as the event and not as a variable.
    const Pos pos = keyword.pos;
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
    if (accept_word("COM")) {
        on_trap_statement(keyword, &Builder::on_com);
        return;
    }
    if (accept_word("PEN")) return on_quiet_event(keyword, QuietEvent::pen);
    if (accept_word("STRIG")) return on_quiet_event(keyword, QuietEvent::strig);
    if (accept_word("UEVENT")) return on_quiet_event(keyword, QuietEvent::uevent);
    NodePtr selector = builder_.convert(expression(), Type::long_, pos);
    const bool gosub = accept_word("GOSUB");
    if (!gosub) expect_word("GOTO");
    std::vector<Token> labels;
    do labels.push_back(next());
    while (accept_op(","));
    std::vector<Builder::Label> targets;
    // The targets keep the order in which they were written, since the selector picks a label by
    // its place in the list.
    for (const Token& l : labels) targets.push_back({label_name(l), l.pos});
    builder_.on_jump(std::move(selector), gosub, targets, pos);
}

// ON ERROR GOTO label | ON ERROR GOTO 0     (the label is the module's)
void Parser::on_error_statement(const Token& keyword) {
    expect_word("GOTO");
    const Token l = next();
    if (l.kind == Tok::number && l.number == 0)
        builder_.on_error(std::nullopt, keyword.pos);
    else
        builder_.on_error(Builder::Label{label_name(l), l.pos}, keyword.pos);
}

// RESUME [NEXT | 0 | label]
void Parser::resume_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.resume(ResumeTo::again, std::nullopt, keyword.pos);
        return;
    }
    if (accept_word("NEXT")) {
        builder_.resume(ResumeTo::next, std::nullopt, keyword.pos);
        return;
    }
    const Token l = next();
    // RESUME 0 means the same as a bare RESUME, so 0 is tested before the token is taken as a
    // label.
    if (l.kind == Tok::number && l.number == 0)
        builder_.resume(ResumeTo::again, std::nullopt, keyword.pos);
    else
        builder_.resume(ResumeTo::label, Builder::Label{label_name(l), l.pos}, keyword.pos);
}

// ERROR expression
void Parser::error_statement(const Token& keyword) {
    builder_.raise_error(builder_.convert(expression(), Type::long_, keyword.pos), keyword.pos);
}

// END | END IF | END SELECT | END SUB | END FUNCTION
void Parser::end_statement(const Token& keyword) {
    // A bare END ends the program; with a word after it, it closes a block or a body. The position
    // taken here is that of the word after END, and the exit code of a procedure is emitted under
    // it.
    const Pos pos = peek().pos;
    if (at_statement_end()) {
        builder_.end(keyword.pos);
        return;
    }
    const Token what = next();
    // Closes an IF or SELECT. The last failed test, if one is still open, and the exits of the
    // finished branches come together at this place.
    auto close = [&](Block::Kind kind, const char* message) {
        if (innermost(kind) == nullptr) syntax_error(what, message);
        Block b = close_block();
        if (b.pending) builder_.patch_here(b.pending);
        builder_.patch_here(b.exits);
    };
    if (what.is_word("IF")) {
        close(Block::if_, "END IF without block IF");
    } else if (what.is_word("SELECT")) {
        close(Block::select_, "END SELECT without SELECT CASE");
    } else if (what.is_word("DEF")) {
        if (innermost(Block::def_fn) == nullptr) syntax_error(what, "END DEF without DEF");
        Block b = close_block();
        // A body that runs to its end leaves through this exit. The skip jump is patched after it,
        // so module code that flowed around the body goes on here.
        builder_.proc_exit(pos);
        builder_.patch_here(b.skip);
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
    } else if (what.is_word("SUB") || what.is_word("FUNCTION")) {
        const Procedure* proc = scopes_.procedure();
        if (proc == nullptr || proc->is_function != (what.text == "FUNCTION"))
            syntax_error(what, "END " + std::string(what.text) + " without " + std::string(what.text));
        // Catches a block still open inside the body, and the message tells of that block. It also
        // stops END FUNCTION in a DEF FN, which passes the test above because a DEF FN is marked
        // as a function.
        if (innermost(Block::proc) == nullptr) syntax_error(what, open_block_message());
        Block b = close_block();
        builder_.proc_exit(pos);
        builder_.end_procedure_labels();
        builder_.patch_here(b.skip);
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
    } else {
        syntax_error(what, "Expected: IF, SELECT, SUB, FUNCTION or DEF");
    }
}

// STOP | SYSTEM
void Parser::stop_statement(const Token& keyword) {
    // STOP and SYSTEM emit the same code as a bare END.
    builder_.end(keyword.pos);
}

// DEF SEG ['=' expression]
void Parser::def_statement(const Token& keyword) {
    // The function's name is one token that begins with FN, so it is told from SEG by its first
    // letters.
    if (peek().kind == Tok::name && peek().text.starts_with("FN")) {
        def_fn_statement(keyword);
        return;
    }
    expect_word("SEG");
    // Without "=" the builder gets a null node in place of a segment.
    builder_.def_seg(accept_op("=") ? builder_.convert(expression(), Type::long_, keyword.pos) : nullptr,
                     keyword.pos);
}

// DEF FNname [params] '=' expression
// DEF FNname [params] ... FNname = expression ... END DEF
void Parser::def_fn_statement(const Token& keyword) {
    // Handles both forms. The one-line form is finished here; the other opens a block that END DEF
    // closes. In both the body lies in line with the module's code, which jumps over it.
    const Token name = next();
    if (scopes_.procedure() != nullptr || !blocks_.empty())
        syntax_error(keyword, "DEF FN only at module level, outside blocks");
    if (scopes_.find_procedure(name.text) != nullptr) syntax_error(name, "Duplicate definition");
    auto made = std::make_unique<Procedure>();
    Procedure* proc = made.get();
    proc->name = std::string(name.text);
    proc->is_function = true;
    proc->is_def_fn = true;
    proc->result_type = scopes_.name_type(name);
    proc->params = param_list();
    proc->defined = true;
    proc->pos = name.pos;
    for (const auto& p : proc->params)
        if (p.is_array || p.by_value) syntax_error(name, "Expected: parameter");
    // Ownership passes to the scopes, and the plain pointer is used from here on. The function is
    // entered before its body is parsed, so its name is already known there.
    scopes_.add_procedure(std::move(made));
    // Module-level code flows around the function's body.
    const Builder::Patch skip = builder_.jump(name.pos);
    // The entry is taken after the skip jump has been emitted; taken before it, a call would jump
    // straight past the body.
    proc->entry = builder_.here();
    scopes_.enter(proc, false, name.pos);
    if (accept_op("=")) {
        // The one-line form is an assignment to the function's own name, which is parsed inside
        // its scope and so stands for the result.
        builder_.assign(variable(name), expression(), name.pos);
        builder_.proc_exit(name.pos);
        builder_.patch_here(skip);
        scopes_.leave();
        scopes_.allow_reuse(reentered_scopes_.count("") == 0);
        return;
    }
    open_block(Block::def_fn, name.pos).skip = skip;
}

// SWAP variable ',' variable
void Parser::swap_statement(const Token& keyword) {
    const Token first = peek();
    // Set before each of the two variables, so that either may be a whole record.
    records_ok_ = true;
    auto a = lvalue();
    expect_op(",");
    records_ok_ = true;
    auto b = lvalue();
    builder_.swap(std::move(a), std::move(b), first.pos, keyword.pos);
}

// MID$ '(' variable ',' expression [',' expression] ')' '=' expression
void Parser::mid_statement(const Token& keyword) {
    const Pos pos = keyword.pos;
    expect_op("(");
    auto target = lvalue("Expected: string variable");
    if (target->type != Type::string) syntax_error(keyword, "Expected: string variable");
    expect_op(",");
    NodePtr start = builder_.convert(expression(), Type::long_, pos);
    // A count left out is passed as null, apart from a count that was written as a number.
    NodePtr count = accept_op(",") ? builder_.convert(expression(), Type::long_, pos) : nullptr;
    expect_op(")");
    expect_op("=");
    builder_.mid_assign(std::move(target), std::move(start), std::move(count),
                        builder_.convert(expression(), Type::string, pos), pos);
}

// INPUT [';'] ["prompt" (';'|',')] variable {',' variable}
void Parser::input_statement(const Token& keyword) {
    NodePtr file = file_prefix();
    std::string prompt;
    bool question = true;
    std::vector<LValuePtr> targets;
    // A prompt is looked for just when no file is named. The separator after it decides the
    // question mark: INPUT "Name"; n$ keeps it and INPUT "Name", n$ drops it.
    if (!file) {
        accept_op(";");
        if (peek().kind == Tok::string) {
            prompt = std::string(next().text);
            if (accept_op(","))
                question = false;
            else
                expect_op(";");
        }
    }
    do targets.push_back(lvalue());
    while (accept_op(","));
    builder_.input(std::move(file), std::move(prompt), question, false, std::move(targets), keyword.pos);
}

// LINE INPUT [';'] ["prompt" (';'|',')] string-variable
// (LINE [STEP] (x, y)-... draws: parse_graphics.cpp)
void Parser::line_statement(const Token& keyword) {
    // LINE without INPUT after it is the drawing statement.
    if (!at_word("INPUT")) return line_graphics_statement(keyword);
    expect_word("INPUT");
    NodePtr file = file_prefix();
    std::string prompt;
    if (!file) accept_op(";");
    if (!file && peek().kind == Tok::string) {
        prompt = std::string(next().text);
        // Either separator will do, and the choice changes nothing, as the question mark is off
        // for LINE INPUT.
        if (!accept_op(",")) expect_op(";");
    }
    const Token at = peek();
    std::vector<LValuePtr> targets;
    targets.push_back(lvalue());
    if (targets.back()->type != Type::string) syntax_error(at, "Type mismatch");
    builder_.input(std::move(file), std::move(prompt), false, true, std::move(targets), keyword.pos);
}

// DATA item {',' item}     item := "text" | text as written
void Parser::data_statement(const Token&) {
    // The text after DATA arrives as one raw token and is split here by hand. DATA 1, "a,b" , x y
    // gives three items: 1, then a,b marked as quoted, then x y. Blanks around an unquoted item
    // are dropped, those inside it are kept.
    const Token raw = next();
    if (raw.kind != Tok::data) syntax_error(raw, "Syntax error");
    // The statement gives the DATA a place of its own among the labels, so
    // RESTORE to a label just before it finds it.
    program_->data_marks.emplace_back(builder_.here(), program_->data.size());
    builder_.data_place(raw.pos);
    // A DATA with no text still has its place and mark from above but adds no item.
    if (raw.text.empty()) return;
    std::size_t i = 0;
    const std::string_view text = raw.text;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        Program::DataItem item;
        if (i < text.size() && text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            // A quote that is not closed takes the rest of the text as its item.
            const std::size_t stop = close == std::string_view::npos ? text.size() : close;
            item.text = std::string(text.substr(i + 1, stop - i - 1));
            item.quoted = true;
            i = stop;
            while (i < text.size() && text[i] != ',') ++i;  // anything after the closing quote is dropped
        } else {
            // With no further comma, find gives the largest size value, and the minimum brings it
            // down to the end of the text.
            const std::size_t comma = std::min(text.find(',', i), text.size());
            std::size_t end = comma;
            while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
            item.text = std::string(text.substr(i, end - i));
            i = comma;
        }
        program_->data.push_back(std::move(item));
        // The test comes before the comma is stepped over, so "1," goes round once more and adds
        // an empty second item.
        if (i >= text.size()) return;
        ++i;  // the comma
    }
}

// READ variable {',' variable}
void Parser::read_statement(const Token& keyword) {
    std::vector<LValuePtr> targets;
    do targets.push_back(lvalue());
    while (accept_op(","));
    builder_.read(std::move(targets), keyword.pos);
}

// RESTORE [label]
void Parser::restore_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.restore(std::nullopt, keyword.pos);
        return;
    }
    const Token l = next();
    builder_.restore(Builder::Label{label_name(l), l.pos}, keyword.pos);
}

// The table leads here for words that are recognised but refused, so the user gets the reason
// stored for the word instead of a plain syntax error.
void Parser::refused_statement(const Token& keyword) {
    syntax_error(keyword, refusal_message(*statement_word(keyword.text)));
}

void Parser::graphics_statement(const Token& keyword) {
    syntax_error(keyword, "graphics statements are not supported: " + std::string(keyword.text));
}

// VIEW PRINT [top TO bottom] is the text viewport; VIEW (x1, y1)-(x2, y2)
// the graphics one (parse_graphics.cpp).
void Parser::view_statement(const Token& keyword) {
    if (!accept_word("PRINT")) return view_graphics_statement(keyword);
    std::vector<NodePtr> args;
    // Either both rows are given or neither; a bare VIEW PRINT passes an empty argument list.
    if (!at_statement_end()) {
        args.push_back(builder_.convert(expression(), Type::long_, keyword.pos));
        expect_word("TO");
        args.push_back(builder_.convert(expression(), Type::long_, keyword.pos));
    }
    builder_.command(find_command("VIEW")->run, std::move(args), keyword.pos);
}

// GET and PUT with a screen rectangle are pictures (parse_drawing.cpp); with
// a file number they are file statements.
void Parser::get_put_statement(const Token& keyword) {
    // A screen rectangle begins with a parenthesis or with STEP, and one token of lookahead is
    // enough to choose. Nothing is consumed before the choice.
    if (at_op("(") || at_word("STEP")) return picture_statement(keyword);
    record_statement(keyword);
}

}  // namespace qbcall::host::basic
