// The statements by which a program reaches outside itself: SHELL.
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

}  // namespace qbcall::host::basic
