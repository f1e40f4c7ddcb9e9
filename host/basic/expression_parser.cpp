// The expression parser: QuickBASIC's operators by precedence, from IMP
// (lowest) to ^ (highest), and the names an expression can hold.
#include "host/basic/compiler.hpp"

namespace qbcall::host::basic {

// ---- expressions -------------------------------------------------------------------

// Each level of nesting costs host stack in the parser; no program needs more
// than a few dozen.
Compiler::Nesting::Nesting(Compiler& c) : compiler(c) {
    // A throwing constructor never runs its destructor, so the failing level is taken off the
    // count here before the error is raised. The 200th level passes and the 201st fails.
    if (++compiler.nesting_ > 200) {
        --compiler.nesting_;
        compiler.syntax_error(compiler.peek(), "Expression too complex");
    }
}
Compiler::Nesting::~Nesting() {
    --compiler.nesting_;
}

NodePtr Compiler::expression() {
    return binary_level(0);
}

// Precedence climbing: levels 0 to 10 each parse their operands one level up, and level 11 hands
// over to the signs. The loop folds to the left, so 10 - 4 - 3 becomes (10 - 4) - 3 = 3.
NodePtr Compiler::binary_level(int level) {
    if (level == 5) {
        const Nesting nesting(*this);
        const Pos pos = peek().pos;
        // NOT is a prefix, so it has a level of its own. Its operand starts at level 5 again,
        // which allows NOT NOT A and takes in a whole comparison: NOT A = B is NOT (A = B).
        if (accept_word("NOT")) return unary(Op::not_, binary_level(5), pos);
        return binary_level(6);
    }
    if (level == 11) return unary_level();
    auto lhs = binary_level(level + 1);
    while (true) {
        const Token& t = peek();
        std::optional<Op> op;
        // Word operators arrive as name tokens. One with a type suffix is an ordinary name and
        // ends the expression here.
        auto word = [&](std::string_view w) { return t.kind == Tok::name && t.suffix == 0 && t.text == w; };
        auto sym = [&](std::string_view s) { return t.kind == Tok::op && t.text == s; };
        switch (level) {
        case 0:
            if (word("IMP")) op = Op::imp;
            break;
        case 1:
            if (word("EQV")) op = Op::eqv;
            break;
        case 2:
            if (word("XOR")) op = Op::xor_;
            break;
        case 3:
            if (word("OR")) op = Op::or_;
            break;
        case 4:
            if (word("AND")) op = Op::and_;
            break;
        case 6:
            if (sym("="))
                op = Op::eq;
            else if (sym("<>"))
                op = Op::ne;
            else if (sym("<"))
                op = Op::lt;
            else if (sym("<="))
                op = Op::le;
            else if (sym(">"))
                op = Op::gt;
            else if (sym(">="))
                op = Op::ge;
            break;
        case 7:
            if (sym("+"))
                op = Op::add;
            else if (sym("-"))
                op = Op::sub;
            break;
        case 8:
            if (word("MOD")) op = Op::mod;
            break;
        case 9:
            if (sym("\\")) op = Op::idiv;
            break;
        case 10:
            if (sym("*"))
                op = Op::mul;
            else if (sym("/"))
                op = Op::div;
            break;
        default:
            break;
        }
        // The token stays unread, so a looser level further out, or the statement itself, can take
        // it.
        if (!op) return lhs;
        const Pos pos = t.pos;
        next();
        auto rhs = binary_level(level + 1);
        lhs = binary(*op, std::move(lhs), std::move(rhs), pos);
    }
}

// Signs bind looser than ^ but tighter than *: -2 ^ 2 is -(2 ^ 2) = -4, while 2 * -3 still parses.
// A plus leaves no node.
NodePtr Compiler::unary_level() {
    const Nesting nesting(*this);
    const Pos pos = peek().pos;
    if (accept_op("-")) return unary(Op::neg, unary_level(), pos);
    if (accept_op("+")) return unary_level();
    return power_level();
}

NodePtr Compiler::power_level() {
    auto lhs = primary();
    // Repeated powers group from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64.
    while (at_op("^")) {
        const Pos pos = next().pos;
        NodePtr rhs;
        // A sign after ^ belongs to the next primary alone, so 2 ^ -1 ^ 2 is (2 ^ -1) ^ 2 = 0.25.
        // Going through unary_level() instead would draw the second power into the exponent.
        if (at_op("-") || at_op("+")) {
            const bool neg = next().text == "-";
            rhs = primary();
            if (neg) rhs = unary(Op::neg, std::move(rhs), pos);
        } else {
            rhs = primary();
        }
        lhs = binary(Op::pow, std::move(lhs), std::move(rhs), pos);
    }
    return lhs;
}

std::vector<NodePtr> Compiler::argument_list() {
    std::vector<NodePtr> args;
    expect_op("(");
    if (accept_op(")")) return args;
    do {
        args.push_back(expression());
    } while (accept_op(","));
    expect_op(")");
    return args;
}

NodePtr Compiler::primary() {
    const Nesting nesting(*this);
    // The token is held by reference while later tokens are read, here and in name_expression(),
    // so next() must not move or overwrite earlier tokens.
    const Token& t = next();
    switch (t.kind) {
    case Tok::number:
        if (is_whole(t.number_type))
            return std::make_unique<ConstWhole>(t.number_type, static_cast<std::int32_t>(t.number));
        // A SINGLE constant is rounded to float precision at once, so it has the value a SINGLE
        // variable would hold.
        return std::make_unique<ConstReal>(
            t.number_type,
            t.number_type == Type::single ? static_cast<double>(static_cast<float>(t.number)) : t.number);
    case Tok::string:
        return std::make_unique<ConstString>(t.text);
    case Tok::name:
        return name_expression(t);
    case Tok::op:
        if (t.text == "(") {
            auto inner = expression();
            expect_op(")");
            // A bracketed LValue keeps a node for its brackets, so that (A) can be told from A
            // itself. Other expressions need none, as the tree already shows the grouping.
            if (dynamic_cast<LValue*>(inner.get()) != nullptr)
                return std::make_unique<Paren>(std::move(inner));
            return inner;
        }
        break;
    default:
        break;
    }
    syntax_error(t, t.kind == Tok::end_of_line || t.kind == Tok::end_of_file ? "Expected: expression"
                                                                             : "Syntax error");
}

// The first match wins: constant, built-in, FUNCTION, then array element or variable. Moving a
// lookup changes which meaning a shared name gets.
NodePtr Compiler::name_expression(const Token& t) {
    // Constants.
    if (auto c = consts_.find(t.text);
        c != consts_.end() && (t.suffix == 0 || t.suffix == suffix_of(c->second.type))) {
        const Const& k = c->second;
        if (k.type == Type::string) return std::make_unique<ConstString>(k.text);
        if (is_whole(k.type))
            return std::make_unique<ConstWhole>(k.type, static_cast<std::int32_t>(k.number));
        return std::make_unique<ConstReal>(k.type, k.number);
    }
    // Built-in functions.
    const std::string full = t.suffix == '$' ? t.text + "$" : t.text;
    // Only $ is part of a built-in's name. A name with another suffix goes on to the later
    // lookups.
    if (const BuiltinInfo* info = find_builtin(full); info != nullptr && (t.suffix == 0 || t.suffix == '$')) {
        std::vector<NodePtr> args;
        std::optional<ArrayRef> array_arg;
        if (accept_op("(")) {
            std::size_t k = 0;
            if (!at_op(")")) {
                do {
                    // Each letter of info->args describes one argument. Arguments beyond the
                    // pattern are parsed as plain expressions instead of reading past its end.
                    const char form = k < info->args.size() ? info->args[k] : '?';
                    if (form == 'a') {
                        const Token& a = next();
                        if (a.kind != Tok::name) syntax_error(a, "Expected: array");
                        if (accept_op("(")) expect_op(")");
                        auto ref = find_array(a.text, name_type(a));
                        if (!ref) syntax_error(a, "Array not defined");
                        array_arg = *ref;
                        // The null holds the array's place, so later arguments keep their index:
                        // for the pattern "al", (A(), 2) gives {null, 2}.
                        args.push_back(nullptr);
                    } else {
                        args.push_back(expression());
                    }
                    ++k;
                } while (accept_op(","));
            }
            expect_op(")");
        }
        bool found = true;
        auto built = builtin(t, args, found);
        // The cast is unchecked: builtin() must return a Builtin node whenever it accepts an array
        // argument.
        if (found && array_arg) static_cast<Builtin&>(*built).array = *array_arg;
        if (found) return built;
    }
    // FUNCTION procedures.
    if (auto p = procs_.find(t.text); p != procs_.end() && p->second->is_function) {
        ProcedureArguments args;
        if (accept_op("(")) {
            if (!at_op(")")) {
                do procedure_argument(args);
                while (accept_op(","));
            }
            expect_op(")");
        }
        auto call = std::make_unique<FunctionCall>(p->second->result_type);
        call->pos = t.pos;
        call->call.proc = p->second;
        call->call.args = call_arguments(p->second, nullptr, std::move(args.values), args.arrays, args.refs, t.pos);
        return call;
    }
    // This test has to follow the built-in lookup, or a reserved word that names a function would
    // be refused.
    if (t.suffix == 0 && is_reserved_word(t.text)) syntax_error(t, "Expected: expression");
    if (at_op("(")) return element(t, argument_list());
    return variable(t);
}

// Adds exactly one entry to each of values, arrays and refs, which call_arguments() receives as
// parallel lists.
void Compiler::procedure_argument(ProcedureArguments& args) {
    // An array passed whole: name().
    const Token& a = peek();
    // Looks three tokens ahead before taking any, so A(1) or a bare A reaches expression()
    // untouched.
    if (a.kind == Tok::name && peek(1).kind == Tok::op && peek(1).text == "(" && peek(2).kind == Tok::op &&
        peek(2).text == ")") {
        next();
        next();
        next();
        auto ref = find_array(a.text, name_type(a));
        if (!ref) syntax_error(a, "Array not defined");
        args.values.push_back(nullptr);
        args.arrays.push_back(true);
        args.refs.push_back(*ref);
        return;
    }
    args.values.push_back(expression());
    args.arrays.push_back(false);
    // An empty reference keeps refs in step with the other two lists.
    args.refs.emplace_back();
}

}  // namespace qbcall::host::basic
