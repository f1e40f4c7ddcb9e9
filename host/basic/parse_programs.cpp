// The statements that start a program again or hand over to another one:
// RUN, CHAIN and COMMON (programs.cpp).
#include "host/basic/parse.hpp"
#include "host/basic/programs.hpp"

namespace qbcall::host::basic {

// RUN [line-number | label | file$]
// (a name without a type suffix is a label; a file is a string expression)
void Parser::run_statement(const Token& keyword) {
    auto& s = builder_.emit<RunStmt>(keyword.pos);
    if (at_statement_end()) return;
    const Token t = peek();
    if (t.kind == Tok::number || (t.kind == Tok::name && t.suffix == 0)) {
        next();
        builder_.jump_to_label(s.target, label_name(t), t.pos, true);
        return;
    }
    s.file = builder_.convert(expression(), Type::string, keyword.pos);
}

// CHAIN file$
void Parser::chain_statement(const Token& keyword) {
    auto& s = builder_.emit<ChainStmt>(keyword.pos);
    s.file = builder_.convert(expression(), Type::string, keyword.pos);
}

// COMMON [SHARED] ['/' block '/'] name [AS type] {',' name [AS type]}
// (at module level; the variables are passed to a CHAINed program by
// position, so one list serves every block name)
void Parser::common_statement(const Token& keyword) {
    if (scopes_.procedure() != nullptr) syntax_error(keyword, "COMMON only at module level");
    const bool shared = accept_word("SHARED");
    if (accept_op("/")) {
        if (next().kind != Tok::name) syntax_error(peek(), "Expected: identifier");
        expect_op("/");
    }
    do {
        const Token name = next();
        if (name.kind != Tok::name) syntax_error(name, "Expected: identifier");
        if (at_op("(")) syntax_error(peek(), "arrays in COMMON are not supported yet");
        Shape shape;
        const Type type = declared_type(name, shape);
        if (!shape.plain()) syntax_error(name, "records and fixed-length strings in COMMON are not supported yet");
        if (shared) scopes_.share(name.text, type, false, true);
        const Place place = scopes_.variable(name.text, type, name.pos);
        program_->common.push_back({place.type, place.slot});
    } while (accept_op(","));
}

}  // namespace qbcall::host::basic
