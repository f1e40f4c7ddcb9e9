// The statements that start a program again or hand over to another one:
// RUN, CHAIN and COMMON (programs.cpp).
#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

// RUN [line-number | label | file$]
// (a name without a type suffix is a label; a file is a string expression)
void Parser::run_statement(const Token& keyword) {
    if (at_statement_end()) {
        builder_.run_again(std::nullopt, nullptr, keyword.pos);
        return;
    }
    const Token t = peek();
    if (t.kind == Tok::number || (t.kind == Tok::name && t.suffix == 0)) {
        next();
        builder_.run_again(Builder::Label{label_name(t), t.pos}, nullptr, keyword.pos);
        return;
    }
    builder_.run_again(std::nullopt, builder_.convert(expression(), Type::string, keyword.pos), keyword.pos);
}

// CHAIN file$
void Parser::chain_statement(const Token& keyword) {
    builder_.chain(builder_.convert(expression(), Type::string, keyword.pos), keyword.pos);
}

// COMMON [SHARED] ['/' block '/'] common-item {',' common-item}
// common-item := name ['(' ')'] [as-type]
// (at module level; the variables are passed to a CHAINed program by
// position, so one list serves every block name. An array named here and
// dimensioned later is dynamic: the next program gets it with the shape it
// has when CHAIN runs)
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
        const bool array = accept_op("(");
        if (array && !accept_op(")"))
            syntax_error(peek(), "Expected: ) (COMMON names an array without its bounds)");
        Shape shape;
        const Type type = declared_type(name, shape);
        if (shared) scopes_.share(name.text, type, array, true);
        if (array) {
            std::optional<ArrayRef> ref = scopes_.find_array(name.text, type);
            if (!ref) ref = scopes_.declare_array(name.text, type, name.pos, false);
            program_->common.push_back({type, 0, ref->shape, true, ref->index, name.pos});
            continue;
        }
        const Place place = scopes_.variable(name.text, type, name.pos);
        program_->common.push_back({place.type, place.slot, place.shape, false, 0, name.pos});
    } while (accept_op(","));
}

// Whether the module's array was named by a COMMON: a DIM of it then makes
// it at run time (a dynamic array), so CHAIN can hand it on whatever its shape.
bool Parser::common_array(const ArrayRef& ref) const {
    if (ref.scope != Scope::global) return false;
    for (const Program::CommonVariable& v : program_->common)
        if (v.array && v.array_index == ref.index) return true;
    return false;
}

}  // namespace qbcall::host::basic
