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

}  // namespace qbcall::host::basic
