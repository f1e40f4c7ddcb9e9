// WIDTH for the printer ports (printer.cpp); WIDTH of the screen stays the
// command row of pages.cpp.
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// WIDTH LPRINT width
// WIDTH device$ ',' width        (a string first: LPT1: to LPT3:)
// WIDTH [columns] [',' lines]    (the screen)
void Parser::width_statement(const Token& keyword) {
    const Token t = peek();
    const bool device = t.kind == Tok::string || (t.kind == Tok::name && t.suffix == '$');
    if (accept_op("#")) {
        NodePtr number = builder_.to_whole(expression(), keyword.pos);
        expect_op(",");
        builder_.file_width(std::move(number), builder_.to_whole(expression(), keyword.pos), keyword.pos);
        return;
    }
    if (!accept_word("LPRINT") && !device) {
        command(*find_command(keyword.text));
        return;
    }
    NodePtr name;
    if (device) {
        name = expression();
        if (name->type != Type::string) syntax_error(t, "Type mismatch");
        expect_op(",");
    }
    builder_.printer_width(std::move(name), builder_.to_whole(expression(), keyword.pos), keyword.pos);
}

}  // namespace qbcall::host::basic
