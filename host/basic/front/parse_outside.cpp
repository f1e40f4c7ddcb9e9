// The statements by which a program reaches outside itself: SHELL, and the
// serial ports' trap (ON COM is read with the other ON statements).
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// SHELL [command$]
void Parser::shell_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.shell(nullptr, keyword.pos);
        return;
    }
    const Token t = peek();
    NodePtr command = expression();
    if (command->type != Type::string) syntax_error(t, "Type mismatch");
    builder_.shell(std::move(command), keyword.pos);
}

// COM '(' n ')' (ON | OFF | STOP)
void Parser::com_statement(const Token& keyword) {
    expect_op("(");
    NodePtr port = builder_.convert(expression(), Type::long_, keyword.pos);
    expect_op(")");
    builder_.com_switch(std::move(port), trap_state(), keyword.pos);
}

// TRON | TROFF
void Parser::trace_statement(const Token& keyword) {
    builder_.trace(keyword.text == "TRON", keyword.pos);
}

// ON PEN GOSUB label | ON STRIG '(' n ')' GOSUB label | ON UEVENT GOSUB label
void Parser::on_quiet_event(const Token& keyword, QuietEvent event) {
    NodePtr button;
    if (event == QuietEvent::strig) {
        expect_op("(");
        button = builder_.convert(expression(), Type::long_, keyword.pos);
        expect_op(")");
    }
    expect_word("GOSUB");
    const Token l = next();
    builder_.on_quiet_event(event, std::move(button), {label_name(l), l.pos}, keyword.pos);
}

// PEN (ON | OFF | STOP)
void Parser::pen_statement(const Token& keyword) {
    (void)trap_state();
    builder_.quiet_event_switch(QuietEvent::pen, nullptr, keyword.pos);
}

// STRIG '(' n ')' (ON | OFF | STOP) | STRIG (ON | OFF)
void Parser::strig_statement(const Token& keyword) {
    NodePtr button;
    if (accept_op("(")) {
        button = builder_.convert(expression(), Type::long_, keyword.pos);
        expect_op(")");
        (void)trap_state();
    } else if (!accept_word("ON") && !accept_word("OFF")) {
        syntax_error(peek(), "Expected: ON or OFF");
    }
    builder_.quiet_event_switch(QuietEvent::strig, std::move(button), keyword.pos);
}

// UEVENT (ON | OFF | STOP)
void Parser::uevent_statement(const Token& keyword) {
    (void)trap_state();
    builder_.quiet_event_switch(QuietEvent::uevent, nullptr, keyword.pos);
}

// CALLS name ['(' arguments ')']: a CALL whose arguments go as far
// addresses, which QuickBASIC has for routines in other languages only, so a
// program's own SUB is no CALLS's; the library's routines take the call as
// CALL gives it.
void Parser::calls_statement(const Token&) {
    const Token name = next();
    if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
    if (scopes_.find_procedure(name.text) != nullptr)
        syntax_error(name, "CALLS is for routines in other languages: use CALL for a BASIC procedure");
    if (name.text == "ABSOLUTE")
        syntax_error(name, "CALL ABSOLUTE is not supported: machine code cannot run here");
    call_arguments_and_emit(name, true);
}

// IOCTL [#]n ',' control$
void Parser::ioctl_statement(const Token& keyword) {
    accept_op("#");
    NodePtr number = builder_.to_whole(expression(), keyword.pos);
    expect_op(",");
    const Token t = peek();
    NodePtr text = expression();
    if (text->type != Type::string) syntax_error(t, "Type mismatch");
    builder_.ioctl(std::move(number), std::move(text), keyword.pos);
}

}  // namespace qbcall::host::basic
