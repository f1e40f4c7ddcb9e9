// The expression parser: QuickBASIC's operators by a precedence table, and
// the names an expression can hold.
#include <algorithm>
#include <array>

#include "host/basic/front/parse.hpp"

namespace qbcall::host::basic {

namespace {

// Binary operators, loosest first. All are left-associative, ^ too
// (2 ^ 3 ^ 2 is 64). NOT and unary minus sit between them as prefixes.
struct BinaryOperator {
    Tok kind;  // a keyword (name) or a symbol (op)
    std::string_view text;
    Op op;
    int precedence;
};

constexpr int not_precedence = 6;     // NOT x binds looser than the relations, tighter than AND
constexpr int power_precedence = 13;  // -x binds looser than ^ only

constexpr auto binary_operators = std::to_array<BinaryOperator>({
    {Tok::name, "IMP", Op::imp, 1},
    {Tok::name, "EQV", Op::eqv, 2},
    {Tok::name, "XOR", Op::xor_, 3},
    {Tok::name, "OR", Op::or_, 4},
    {Tok::name, "AND", Op::and_, 5},
    {Tok::op, "=", Op::eq, 7},
    {Tok::op, "<>", Op::ne, 7},
    {Tok::op, "<", Op::lt, 7},
    {Tok::op, "<=", Op::le, 7},
    {Tok::op, ">", Op::gt, 7},
    {Tok::op, ">=", Op::ge, 7},
    {Tok::op, "+", Op::add, 8},
    {Tok::op, "-", Op::sub, 8},
    {Tok::name, "MOD", Op::mod, 9},
    {Tok::op, "\\", Op::idiv, 10},
    {Tok::op, "*", Op::mul, 11},
    {Tok::op, "/", Op::div, 11},
    {Tok::op, "^", Op::pow, power_precedence},
});

const BinaryOperator* binary_operator(const Token& t) {
    if (t.kind != Tok::op && (t.kind != Tok::name || t.suffix != 0)) return nullptr;
    for (const auto& o : binary_operators)
        if (o.kind == t.kind && o.text == t.text) return &o;
    return nullptr;
}

}  // namespace

// expression := binary(1)
NodePtr Parser::expression() {
    // A whole record stands only where the caller said it may; the
    // expressions inside this one are ordinary again.
    const bool records = records_ok_;
    records_ok_ = false;
    const Token at = peek();
    NodePtr e = binary_expression(1);
    if (e->type == Type::record && !records) syntax_error(at, "Type mismatch");
    return e;
}

// binary(p) := prefix(p) {operator-of-precedence>=p binary(precedence+1)}
NodePtr Parser::binary_expression(int min_precedence) {
    NodePtr lhs = prefix_expression(min_precedence);
    while (true) {
        const Token t = peek();
        const BinaryOperator* o = binary_operator(t);
        if (o == nullptr || o->precedence < min_precedence) return lhs;
        next();
        NodePtr rhs = o->op == Op::pow ? power_operand() : binary_expression(o->precedence + 1);
        lhs = builder_.binary(o->op, std::move(lhs), std::move(rhs), t.pos);
    }
}

// prefix(p) := NOT binary(6)       (where p <= 6)
//            | '-' binary(13)       (-2 ^ 2 is -4)
//            | '+' binary(13)
//            | primary
NodePtr Parser::prefix_expression(int min_precedence) {
    const Nesting nesting(*this);
    const Token t = peek();
    if (min_precedence <= not_precedence && t.is_word("NOT")) {
        next();
        return builder_.unary(Op::not_, binary_expression(not_precedence), t.pos);
    }
    if (t.is_op("-")) {
        next();
        return builder_.unary(Op::neg, binary_expression(power_precedence), t.pos);
    }
    if (t.is_op("+")) {
        next();
        return binary_expression(power_precedence);
    }
    return primary();
}

// power-operand := ['-' | '+'] primary      (2 ^ -1)
NodePtr Parser::power_operand() {
    const Token t = peek();
    if (t.is_op("-") || t.is_op("+")) {
        next();
        auto operand = primary();
        return t.is_op("-") ? builder_.unary(Op::neg, std::move(operand), t.pos) : std::move(operand);
    }
    return primary();
}

// primary := number | string | '(' expression ')' | name-expression
NodePtr Parser::primary() {
    const Nesting nesting(*this);
    const Token t = next();
    switch (t.kind) {
    case Tok::number:
        return Builder::number(t.number_type, t.number);
    case Tok::string:
        return Builder::text(std::string(t.text));
    case Tok::name:
        return name_expression(t);
    case Tok::op:
        if (t.text == "(") {
            auto inner = expression();
            expect_op(")");
            return Builder::parenthesised(std::move(inner));
        }
        break;
    default:
        break;
    }
    syntax_error(t, t.ends_line() ? "Expected: expression" : "Syntax error");
}

// name-expression := constant | built-in ['(' arguments ')'] | function ['(' arguments ')']
//                  | array '(' expression {',' expression} ')' | variable
NodePtr Parser::name_expression(const Token& t) {
    if (const Constant* c = scopes_.find_constant(t)) return Builder::constant(*c);
    if (t.suffix == 0 || t.suffix == '$') {
        const std::string full = std::string(t.text) + (t.suffix == '$' ? "$" : "");
        if (const BuiltinRule* rule = find_builtin(full)) return builtin_call(t, *rule);
    }
    // In an expression a FUNCTION's arguments are in parentheses; without
    // them it has none (PRINT f%; "x": the ';' is PRINT's).
    if (const Procedure* p = scopes_.find_procedure(t.text); p != nullptr && p->is_function)
        return builder_.function_call(*p, at_op("(") ? call_argument_list(true) : std::vector<CallArgument>{},
                                      t.pos);
    if (t.suffix == 0 || t.suffix == '$') {
        const std::string full = std::string(t.text) + (t.suffix == '$' ? "$" : "");
        if (const WordRow* w = function_word(full); w != nullptr && w->kind == WordKind::refused)
            syntax_error(t, refusal_message(*w));
        // Names that begin with FN are DEF FN functions, defined before their use.
        if (t.text.starts_with("FN")) syntax_error(t, "Function not defined");
    }
    if (t.suffix == 0 && is_reserved_word(t.text)) syntax_error(t, "Expected: expression");
    if (at_op("(")) return record_path(element(t, argument_list()));
    return variable(t);
}

// built-in ['(' argument {',' argument} ')'], an array argument by its name
NodePtr Parser::builtin_call(const Token& t, const BuiltinRule& rule) {
    std::vector<NodePtr> args;
    std::optional<ArrayRef> array;
    if (accept_op("(")) {
        std::size_t k = 0;
        if (!at_op(")")) {
            do {
                if (rule.forms->may_follow_hash(k)) accept_op("#");  // INPUT$(n, #f)
                const char form = (*rule.forms)[k];
                if (form == 'a') {
                    const Token a = next();
                    if (a.kind != Tok::name) syntax_error(a, "Expected: array");
                    if (accept_op("(")) expect_op(")");
                    array = scopes_.find_array(a.text, scopes_.name_type(a));
                    if (!array) syntax_error(a, "Array not defined");
                    args.push_back(nullptr);
                } else {
                    // LEN, VARPTR and VARSEG take a record as well.
                    records_ok_ = form == 'n' || form == 'v';
                    args.push_back(expression());
                }
                ++k;
            } while (accept_op(","));
        }
        expect_op(")");
    }
    return builder_.builtin(rule, std::move(args), array, t.pos);
}

// '(' [expression {',' expression}] ')'
std::vector<NodePtr> Parser::argument_list() {
    std::vector<NodePtr> args;
    expect_op("(");
    if (accept_op(")")) return args;
    do args.push_back(expression());
    while (accept_op(","));
    expect_op(")");
    return args;
}

// call-arguments := '(' [call-argument {',' call-argument}] ')'   (parenthesised)
//                 | [call-argument {',' call-argument}]           (a SUB called by name)
std::vector<CallArgument> Parser::call_argument_list(bool parenthesised) {
    std::vector<CallArgument> args;
    const bool parens = parenthesised && accept_op("(");
    const bool any = parens ? !at_op(")") : !at_statement_end();
    if (any) {
        do args.push_back(call_argument());
        while (accept_op(","));
    }
    if (parens) expect_op(")");
    return args;
}

// call-argument := array-name '(' ')' | expression
CallArgument Parser::call_argument() {
    const Token a = peek();
    records_ok_ = true;
    if (a.kind == Tok::name && peek(1).is_op("(") && peek(2).is_op(")")) {
        next();
        next();
        next();
        auto ref = scopes_.find_array(a.text, scopes_.name_type(a));
        if (!ref) syntax_error(a, "Array not defined");
        records_ok_ = false;
        return CallArgument{nullptr, ref};
    }
    return CallArgument{expression(), std::nullopt};
}

// A scalar variable; inside a FUNCTION its own name, with or without the
// suffix, is the value it returns.
LValuePtr Parser::variable(const Token& t) {
    if (auto field = dotted_variable(t)) return field;
    const Procedure* proc = scopes_.procedure();
    if (proc != nullptr && proc->is_function && t.text == proc->name &&
        (t.suffix == 0 || scopes_.name_type(t) == proc->result_type))
        return builder_.variable(scopes_.variable(t.text, proc->result_type, t.pos));
    return builder_.variable(scopes_.variable(t.text, scopes_.name_type(t), t.pos));
}

LValuePtr Parser::element(const Token& t, std::vector<NodePtr> indices) {
    const Type type = scopes_.name_type(t);
    auto ref = scopes_.find_array(t.text, type);
    if (!ref) {
        if (scopes_.procedure() != nullptr) syntax_error(t, "Array not defined");
        // An array used without DIM has subscripts 0 (or 1) to 10.
        ref = scopes_.declare_array(t.text, type, t.pos, false);
        ArrayDesc shape = Builder::array_shape(*ref);
        shape.dims = static_cast<std::uint8_t>(std::min<std::size_t>(indices.size(), ArrayDesc::max_dims));
        for (std::size_t d = 0; d < shape.dims; ++d) {
            shape.lower[d] = option_base_;
            shape.count[d] = 11 - option_base_;
        }
        scopes_.add_static_bytes(shape.bytes(), t.pos);
        program_->static_arrays.emplace_back(ref->index, shape);
        scopes_.set_array_dims(*ref, shape.dims);
    }
    if (auto dims = scopes_.array_dims(*ref); dims && *dims != indices.size())
        syntax_error(t, "Wrong number of dimensions");
    return builder_.element(type, *ref, std::move(indices), t.pos);
}

// lvalue := name ['(' expression {',' expression} ')']   (a variable or an element)
LValuePtr Parser::lvalue(const char* wanted) {
    const bool records = records_ok_;
    records_ok_ = false;
    const Token t = next();
    if (t.kind != Tok::name || scopes_.find_constant(t) != nullptr ||
        (t.suffix == 0 && is_reserved_word(t.text)))
        syntax_error(t, wanted);
    LValuePtr v = at_op("(") ? record_path(element(t, argument_list())) : variable(t);
    if (v->type == Type::record && !records) syntax_error(t, "Type mismatch");
    return v;
}

}  // namespace qbcall::host::basic
