/*
 * Turns parsed pieces into typed node trees and hangs them on statements appended to the program.
 * Operators convert their operands first, then hand the new node to fold, which replaces it by a
 * constant when its operands were constants. A library call runs through call_arguments and
 * make_argument, and constant_arguments then queues its constants; lay_out_constants gives the
 * queued ones their offsets, so it has to follow the last call built. Jump targets and queued
 * constants are held as raw pointers into statements, which must therefore stay alive until
 * resolve_labels and lay_out_constants have filled them in.
 */
#include "host/basic/builder/build.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/library.hpp"
#include "host/basic/code/records.hpp"

namespace qbcall::host::basic {

namespace {
// Deeper expressions than any program writes would only risk the host's stack.
constexpr std::uint32_t max_expression_depth = 400;
}  // namespace

// Constant subexpressions are evaluated once, while compiling, on a machine
// of their own.
struct Builder::Folder {
    // The members are built in the order they are declared: library needs machine, caller needs
    // library, and runtime needs both caller and program. Moving one above what it refers to would
    // hand out an object not yet constructed.
    explicit Folder(const frame::Registry& registry) : library(machine, registry) {}
    machine::Machine machine;
    frame::Library library;
    host::Caller caller{library};
    Program program;
    Runtime runtime{caller, program};
};

Builder::Builder(Program& program, Scopes& scopes, const frame::Registry& registry)
    : program_(&program), scopes_(&scopes), registry_(&registry) {}

// Defined here, where Folder is complete, because the header only declares it and unique_ptr must
// see the whole type to delete it.
Builder::~Builder() = default;

// ---- fix-ups --------------------------------------------------------------------

void Builder::patch_here(const Targets& targets) const {
    // here() is the index the next emitted statement will get: with 12 statements in the program
    // each target becomes 12. A statement emitted between reaching the place and this call would
    // be skipped by the jump.
    for (std::size_t* t : targets) *t = here();
}

void Builder::jump_to_label(std::size_t& target, std::string_view label, Pos pos, bool module_level) {
    // Inside a procedure the module's labels are set aside in module_labels_, so a module-level
    // jump is queued there and waits until the module's own scope is resolved. Outside one,
    // labels_ already is the module's scope.
    LabelScope& scope = module_level && in_procedure_ ? module_labels_ : labels_;
    // Backward jumps are queued like forward ones, even if the label has been placed already. The
    // name is copied, so the caller's text need not last until then.
    scope.fixups.push_back(Fixup{&target, std::string(label), pos});
}

void Builder::place_label(std::string_view name, Pos pos) {
    // emplace leaves an existing entry alone and reports it. Just the current scope is searched,
    // so a procedure may reuse a label name of the module.
    if (!labels_.labels.emplace(std::string(name), here()).second) throw SyntaxError(pos, "Duplicate label");
}

void Builder::begin_procedure_labels() {
    // There is one place to set labels aside, so procedures cannot nest: a second begin before the
    // end would overwrite the module's labels.
    module_labels_ = std::move(labels_);
    labels_ = LabelScope{};
    in_procedure_ = true;
}

void Builder::end_procedure_labels() {
    // The procedure's jumps have to be resolved while labels_ still holds its labels; the next
    // line replaces them with the module's.
    resolve_labels();
    labels_ = std::move(module_labels_);
    module_labels_ = LabelScope{};
    in_procedure_ = false;
}

void Builder::resolve_labels() {
    for (const Fixup& f : labels_.fixups) {
        auto l = labels_.labels.find(f.label);
        // Fix-ups are tried in the order the jumps were queued, so the first one without a label
        // is reported, at the position of the jump.
        if (l == labels_.labels.end()) throw SyntaxError(f.pos, "Label not defined");
        *f.target = l->second;
    }
    // Emptying the scope also drops the target pointers, so calling this again does nothing.
    labels_ = LabelScope{};
}

// ---- expressions --------------------------------------------------------------------

LValuePtr Builder::variable(const Place& p) const {
    return located_variable(make_variable(p.type, p.scope, p.slot), p.type, p.shape);
}

NodePtr Builder::constant(const Constant& c) {
    if (c.type == Type::string) return std::make_unique<ConstString>(c.text);
    // The number is held as a double, which represents each 32-bit integer exactly, so a LONG
    // comes back unchanged.
    if (is_whole(c.type)) return whole_constant(c.type, static_cast<std::int32_t>(c.number));
    return real_constant(c.type, c.number);
}

// A SINGLE is rounded to float here, so 0.1 is kept as about 0.10000000149 and not as the closer
// double. For a whole type the value must already lie in the 32-bit range; the cast drops a
// fraction and does not check.
NodePtr Builder::number(Type t, double value) {
    if (is_whole(t)) return whole_constant(t, static_cast<std::int32_t>(value));
    return real_constant(t, t == Type::single ? static_cast<double>(static_cast<float>(value)) : value);
}

NodePtr Builder::text(std::string value) {
    return std::make_unique<ConstString>(std::move(value));
}

NodePtr Builder::parenthesised(NodePtr inner) {
    // Wrapping a variable in Paren hides it from the LValue tests: make_argument then passes a
    // temporary, and the callee's changes do not reach the variable. Other expressions are
    // temporaries anyway and need no wrapper.
    if (dynamic_cast<LValue*>(inner.get()) != nullptr) return std::make_unique<Paren>(std::move(inner));
    return inner;
}

// Reads back a node that is already a constant and folds nothing itself. An expression that fold
// had to leave alone, such as an overflowing conversion, gives nullopt.
std::optional<Constant> Builder::constant_value(const Node& n) {
    switch (n.leaf) {
    case Node::Leaf::whole_constant:
        return Constant{n.type, static_cast<double>(static_cast<const ConstWhole&>(n).value), {}};
    case Node::Leaf::real_constant:
        return Constant{n.type, static_cast<const ConstReal&>(n).value, {}};
    default:
        break;
    }
    if (const auto* c = dynamic_cast<const ConstString*>(&n)) return Constant{n.type, 0, c->value};
    return std::nullopt;
}

LValuePtr Builder::element(Type t, const ArrayRef& array, std::vector<NodePtr> indices, Pos pos) {
    // A real index becomes a LONG, an INTEGER stays one, and a string index is refused as a type
    // mismatch.
    for (auto& i : indices) i = to_whole(std::move(i), pos);
    auto e = make_element(t, array, std::move(indices));
    e->pos = pos;
    return located_variable(std::move(e), t, array.shape);
}

LValuePtr Builder::record_field(LValuePtr record, std::string_view name, Pos pos) {
    auto* base = located(*record);
    if (base == nullptr || record->type != Type::record) throw SyntaxError(pos, "Type mismatch");
    const Field* f = base->shape.record->find(name);
    if (f == nullptr) throw SyntaxError(pos, "Element not defined");
    // The new node takes over the record's base and adds the offsets, so nested fields do not pile
    // up nodes: a field at 4 inside a record at 10 becomes one node at offset 14. The old record
    // node has lost its base and is of no further use.
    LValuePtr v = std::make_unique<Located>(f->type, f->shape, std::move(base->base),
                                            static_cast<std::uint16_t>(base->offset + f->offset));
    v->pos = pos;
    return v;
}

ArrayDesc Builder::array_shape(const ArrayRef& array) {
    ArrayDesc shape;
    set_element(shape, array);
    return shape;
}

bool Builder::is_fixed_bytes(Node& n) {
    // The same test steers assign away from its string-descriptor statements and makes
    // make_argument choose copy-back.
    return located(n) != nullptr;
}

// `operands` says whether every operand of n is a constant, which the
// caller knew when it made n: then n is worked out now, on a runtime of
// the folder's own. A constant operand that failed to convert (an
// overflow) stays a conversion, and n then fails the same way here.
NodePtr Builder::fold(NodePtr n, bool operands) {
    if (!operands || n->is_constant()) return n;
    try {
        // The folder, with its whole modelled machine, is made at the first fold and kept for the
        // later ones.
        if (!folder_) folder_ = std::make_unique<Folder>(*registry_);
        Runtime& rt = folder_->runtime;
        NodePtr out;
        if (n->type == Type::string) {
            out = std::make_unique<ConstString>(n->str(rt));
            out->pos = n->pos;
        } else if (is_whole(n->type)) {
            out = whole_constant(n->type, n->whole(rt));
        } else {
            out = real_constant(n->type, n->real(rt));
        }
        // The constant is a new node, so what the caller set on n, such as its depth, is not
        // carried over.
        return out;
    } catch (const BasicError&) {
        return n;  // reported when the program reaches it, as BASIC does
    }
}

NodePtr Builder::convert(NodePtr n, Type to, Pos pos) {
    const Type from = n->type;
    if (from == to) return n;
    // Must be asked before n is moved into a conversion node. The same holds wherever this flag is
    // read ahead of building a node.
    const bool operand = n->is_constant();
    // Strings and numbers do not convert into each other, and records not at all; two records have
    // already passed the equality test above and are left to the caller to compare.
    if ((from == Type::string) != (to == Type::string) || from == Type::record || to == Type::record)
        throw SyntaxError(pos, "Type mismatch");
    NodePtr out;
    if (is_whole(from) && is_whole(to)) {
        // The node keeps its type INTEGER although LONG was asked for. Code that needs the width
        // of the result has to compare types, as constant_arguments does, or carry the wanted type
        // separately, as make_argument does in temp_type.
        if (to == Type::long_) return n;  // an INTEGER's value is already a valid LONG
        out = std::make_unique<LongToInteger>(std::move(n));
    } else if (is_whole(from)) {
        out = std::make_unique<WholeToReal>(to, std::move(n));
    } else if (is_whole(to)) {
        out = std::make_unique<RealToWhole>(to, std::move(n));
    } else if (to == Type::double_) {
        return n;  // a SINGLE is exact as a DOUBLE
    } else {
        // What remains here is a DOUBLE going to SINGLE; the other pairs have been dealt with
        // above.
        out = std::make_unique<DoubleToSingle>(std::move(n));
    }
    out->pos = pos;
    return fold(std::move(out), operand);
}

NodePtr Builder::to_whole(NodePtr n, Pos pos) {
    if (!is_numeric(n->type)) throw SyntaxError(pos, "Type mismatch");
    if (is_whole(n->type)) return n;
    return convert(std::move(n), Type::long_, pos);
}

NodePtr Builder::condition(NodePtr n, Pos pos) {
    if (!is_numeric(n->type)) throw SyntaxError(pos, "Type mismatch");
    if (is_whole(n->type)) return n;
    const bool operand = n->is_constant();
    // A real is compared with zero instead of being converted to a whole number, so a fraction
    // such as 0.25 counts as true and a value too large for a LONG raises no overflow. A SINGLE
    // needs no conversion for this, being exact as a DOUBLE.
    auto zero = std::make_unique<ConstReal>(Type::double_, 0.0);
    return fold(make_compare(Op::ne, Type::double_, std::move(n), std::move(zero)), operand);
}

NodePtr Builder::binary(Op op, NodePtr a, NodePtr b, Pos pos) {
    // Each level adds 2, enough for the operator and one conversion node below it. Operands of
    // depth 398 and 3 give 400, which passes; 399 gives 401 and is refused. The sum is made in 32
    // bits, so it cannot wrap before the test.
    const std::uint32_t depth = std::uint32_t{std::max(a->depth, b->depth)} + 2u;
    if (depth > max_expression_depth) throw SyntaxError(pos, "Expression too complex");
    NodePtr out;
    if (a->type == Type::record || b->type == Type::record) throw SyntaxError(pos, "Type mismatch");
    // Both flags are taken from the operands as given, before conversion. If one of them is
    // constant but its conversion overflows, fold still tries the operation, catches the error and
    // leaves it to run time.
    const bool operands = a->is_constant() && b->is_constant();
    const bool strings = a->type == Type::string || b->type == Type::string;
    const bool compare =
        op == Op::eq || op == Op::ne || op == Op::lt || op == Op::le || op == Op::gt || op == Op::ge;
    if (strings) {
        if (a->type != b->type) throw SyntaxError(pos, "Type mismatch");
        // The Concat node matters beyond this point: assign looks for it to append in place or to
        // write head and tail directly.
        if (op == Op::add)
            out = std::make_unique<Concat>(std::move(a), std::move(b));
        else if (compare)
            out = make_compare(op, Type::string, std::move(a), std::move(b));
        else
            throw SyntaxError(pos, "Type mismatch");
    } else {
        const Type t = wider(a->type, b->type);
        switch (op) {
        case Op::add:
        case Op::sub:
        case Op::mul:
            // Whole operands go in unconverted and t alone sets the width of the result. Real
            // arithmetic has both operands brought to t first.
            if (is_whole(t)) {
                out = make_whole_binary(t, op, std::move(a), std::move(b));
            } else {
                auto x = convert(std::move(a), t, pos);
                auto y = convert(std::move(b), t, pos);
                out = make_real_binary(t, op, std::move(x), std::move(y));
            }
            break;
        case Op::div:
        case Op::pow: {
            // Division and power are not done in whole numbers: 7 / 2 with two INTEGERs is worked
            // out as SINGLE and gives 3.5. Two LONGs also give a SINGLE; a DOUBLE result needs a
            // DOUBLE operand.
            const Type r = t == Type::double_ ? Type::double_ : Type::single;
            auto x = convert(std::move(a), r, pos);
            auto y = convert(std::move(b), r, pos);
            out = make_real_binary(r, op, std::move(x), std::move(y));
            break;
        }
        case Op::idiv:
        case Op::mod:
        case Op::and_:
        case Op::or_:
        case Op::xor_:
        case Op::eqv:
        case Op::imp: {
            // Two INTEGERs keep the result an INTEGER; any other pair works in LONG, so real
            // operands are converted to LONG first. The types have to be read here, before the
            // operands are moved away.
            const Type w = a->type == Type::integer && b->type == Type::integer ? Type::integer : Type::long_;
            auto x = convert(std::move(a), w, pos);
            auto y = convert(std::move(b), w, pos);
            out = make_whole_binary(w, op, std::move(x), std::move(y));
            break;
        }
        default:
            // The comparisons arrive here. Whole numbers are compared as LONG, and as soon as a
            // real is involved both sides are compared as DOUBLE: as SINGLEs the LONG 16777217 and
            // 16777216! would come out equal, as DOUBLEs they stay apart.
            if (is_whole(t)) {
                out = make_compare(op, Type::long_, std::move(a), std::move(b));
            } else {
                auto x = convert(std::move(a), Type::double_, pos);
                auto y = convert(std::move(b), Type::double_, pos);
                out = make_compare(op, Type::double_, std::move(x), std::move(y));
            }
            break;
        }
    }
    out->pos = pos;
    // Set after the node is complete, as it counts from the operands' depths before conversion.
    // The limit tested above keeps it well within 16 bits.
    out->depth = static_cast<std::uint16_t>(depth);
    return fold(std::move(out), operands);
}

NodePtr Builder::unary(Op op, NodePtr a, Pos pos) {
    if (!is_numeric(a->type)) throw SyntaxError(pos, "Type mismatch");
    const bool operand = a->is_constant();
    const std::uint32_t depth = std::uint32_t{a->depth} + 2u;
    if (depth > max_expression_depth) throw SyntaxError(pos, "Expression too complex");
    NodePtr out;
    if (op == Op::neg) {
        // Negation keeps the operand's type, whole or real, while NOT works on bits and so takes a
        // real as a LONG.
        const Type t = a->type;
        out = std::make_unique<Negate>(t, std::move(a));
    } else {
        const Type w = a->type == Type::integer ? Type::integer : Type::long_;
        out = std::make_unique<Not>(w, convert(std::move(a), w, pos));
    }
    out->pos = pos;
    out->depth = static_cast<std::uint16_t>(depth);
    return fold(std::move(out), operand);
}

NodePtr Builder::builtin(const BuiltinRule& rule, std::vector<NodePtr> args, std::optional<ArrayRef> array,
                         Pos pos) {
    const Forms& forms = *rule.forms;
    // A rule whose first argument may be left out gets a null in its place, so the rest line up
    // with their forms: two arguments against three forms become null, first, second. This applies
    // just when exactly one is missing.
    if (forms.optional_first && args.size() + 1 == forms.size()) args.insert(args.begin(), nullptr);
    if (args.size() < forms.required || args.size() > forms.size())
        throw SyntaxError(pos, "Argument-count mismatch");
    auto node = std::make_unique<BuiltinCall>(Type::integer, rule);
    node->pos = pos;
    if (array) node->array = *array;
    // Remembered before the loop converts the arguments. An INTEGER converted by form 'd' would
    // afterwards look like a DOUBLE and change the result type of rules 'x' and 'r'. With no first
    // argument the type counts as SINGLE.
    const Type first = args.empty() || !args[0] ? Type::single : args[0]->type;
    for (std::size_t k = 0; k < args.size(); ++k) {
        NodePtr& a = args[k];
        if (!a) {
            // The null keeps its position, so an argument's index in the node stays the same as
            // its index in the forms.
            node->args.push_back(nullptr);
            continue;
        }
        switch (forms[k]) {
        case 's':
            if (a->type != Type::string) throw SyntaxError(pos, "Type mismatch");
            break;
        case 'i':
        case 'l':
            // Both forms convert to LONG; a range narrower than that is not checked here.
            a = convert(std::move(a), Type::long_, pos);
            break;
        case 'd':
            a = convert(std::move(a), Type::double_, pos);
            break;
        case 'x':
            if (a->type == Type::string) throw SyntaxError(pos, "Type mismatch");
            break;
        case 'n':
            // Strings may be any expression in this form, but anything else has to be a variable.
            if (a->type != Type::string && dynamic_cast<LValue*>(a.get()) == nullptr)
                throw SyntaxError(pos, "Type mismatch");
            break;
        case 'v':
        case 'u':
        case 'S': {
            auto* v = dynamic_cast<LValue*>(a.get());
            if (v == nullptr) throw SyntaxError(pos, "Expected: variable");
            // 'S' wants a string variable with a descriptor; a fixed-length one is refused, having
            // just its bytes in place.
            if (forms[k] == 'S' && (v->type != Type::string || located(*v) != nullptr))
                throw SyntaxError(pos, "Type mismatch");
            // A plain pointer to the node that args takes over below. Moving the unique_ptr does
            // not move the node, so the pointer stays good as long as the call keeps its
            // arguments. refs holds these variables alone, so its indices need not match those of
            // args.
            node->refs.push_back(v);
            break;
        }
        case '*':
            if (a->type != Type::string) a = convert(std::move(a), Type::long_, pos);
            break;
        default:
            break;
        }
        node->args.push_back(std::move(a));
    }
    switch (rule.result) {
    case 's':
        node->type = Type::string;
        break;
    case 'i':
        node->type = Type::integer;
        break;
    case 'l':
        node->type = Type::long_;
        break;
    case 'f':
        node->type = Type::single;
        break;
    case 'd':
        node->type = Type::double_;
        break;
    case 'x':
        node->type = first;
        break;
    case 'r':
        node->type = first == Type::double_ ? Type::double_ : Type::single;
        // Computed in DOUBLE whatever the result type, which is DOUBLE just for a DOUBLE argument.
        // A rule with this result must have its first argument present, since convert reads its
        // type.
        node->args[0] = convert(std::move(node->args[0]), Type::double_, pos);
        break;
    default:
        break;
    }
    // Asked last, when the arguments are converted and the type is set. A null answer keeps the
    // general call, which is returned without folding even if its arguments are constants.
    if (rule.shortcut != nullptr)
        if (NodePtr shortcut = rule.shortcut(*node)) {
            shortcut->pos = pos;
            return shortcut;
        }
    return node;
}

NodePtr Builder::function_call(const Procedure& proc, std::vector<CallArgument> args, Pos pos) {
    // A DEF FN takes its arguments by value: a variable goes as a copy.
    if (proc.is_def_fn)
        for (auto& a : args)
            if (a.value && dynamic_cast<LValue*>(a.value.get()) != nullptr)
                a.value = std::make_unique<Paren>(std::move(a.value));
    auto call = std::make_unique<FunctionCall>(proc.result_type);
    call->pos = pos;
    call->call.proc = &proc;
    // Arguments are checked against the procedure's own parameters; the null stands for the
    // library routine, as exactly one of the two is given.
    call->call.args = call_arguments(&proc, nullptr, std::move(args), pos);
    return call;
}

// ---- statements ------------------------------------------------------------------------

void Builder::assign(LValuePtr target, NodePtr value, Pos pos) {
    if ((target->type == Type::string) != (value->type == Type::string))
        throw SyntaxError(pos, "Type mismatch");
    if (target->type == Type::record || value->type == Type::record) {
        // A record takes a whole record of its own type, byte for byte.
        const Located* from = located(*value);
        if (from == nullptr || located(*target)->shape != from->shape)
            throw SyntaxError(pos, "Type mismatch");
        auto& s = emit<Assign>(pos);
        s.target = std::move(target);
        s.value = std::move(value);
        return;
    }
    // A value may still be narrower than its target afterwards, such as an INTEGER for a LONG,
    // because convert leaves widenings that need no work to the evaluation.
    value = convert(std::move(value), target->type, pos);
    // a$ = a$ + b$ becomes an append that evaluates the tail alone. Just the outermost Concat is
    // examined: in (a$ + b$) + c$ the head is itself a Concat, so that takes the head-and-tail
    // form below. Array elements do not qualify, as same_variable knows simple variables only.
    if (auto* cat = dynamic_cast<Concat*>(value.get())) {
        auto* head = dynamic_cast<LValue*>(cat->a.get());
        if (head != nullptr && dynamic_cast<VarRef*>(head) != nullptr &&
            dynamic_cast<VarRef*>(target.get()) != nullptr && same_variable(*head, *target)) {
            auto& s = emit<AppendString>(pos);
            s.target = std::move(target);
            s.tail = std::move(cat->b);
            return;
        }
    }
    if (target->type == Type::string && located(*target) == nullptr && target->quiet()) {
        // A string variable or element whose place takes no evaluation that
        // could move texts: the value's text goes straight into its block.
        // A module-level variable's descriptor is a fixed offset.
        const bool fixed = target->leaf == Node::Leaf::string_;
        // Copied before target may be moved into the statement; it has a meaning just where fixed
        // is true.
        const std::uint16_t descriptor = target->leaf_offset;
        if (auto* cat = dynamic_cast<Concat*>(value.get())) {
            auto& s = emit<AssignConcat>(pos);
            // Has to be recorded before the tail is moved out of the Concat two lines below.
            s.tail_quiet = cat->b->quiet();
            s.head = std::move(cat->a);
            s.tail = std::move(cat->b);
            if (fixed)
                s.descriptor = descriptor;
            else
                s.target = std::move(target);
            return;
        }
        auto& s = emit<AssignString>(pos);
        s.value = std::move(value);
        if (fixed)
            s.descriptor = descriptor;
        else
            s.target = std::move(target);
        return;
    }
    // Module-level numbers get statements that hold the offset itself, so no target node is
    // evaluated. These tests must come before the general whole and real cases, which would accept
    // the same targets.
    if (auto* g = dynamic_cast<GlobalWhole*>(target.get())) {
        auto& s = emit<AssignGlobalWhole>(pos);
        s.offset = g->offset;
        s.type = g->type;
        s.value = std::move(value);
        return;
    }
    if (auto* r = dynamic_cast<VarRef*>(target.get());
        r != nullptr && r->scope == Scope::global && (r->type == Type::single || r->type == Type::double_)) {
        auto& s = emit<AssignGlobalReal>(pos);
        s.offset = r->slot;
        s.type = r->type;
        s.value = std::move(value);
        return;
    }
    if (is_whole(target->type)) {
        auto& s = emit<AssignWhole>(pos);
        s.target = std::move(target);
        s.value = std::move(value);
        return;
    }
    if (target->type == Type::single || target->type == Type::double_) {
        auto& s = emit<AssignReal>(pos);
        s.target = std::move(target);
        s.value = std::move(value);
        return;
    }
    // Numbers and records have all left by now. What arrives is a fixed-length string, or a string
    // whose place is not quiet, so evaluating it could move texts.
    auto& s = emit<Assign>(pos);
    s.target = std::move(target);
    s.value = std::move(value);
}

Argument Builder::make_argument(NodePtr value, std::optional<Type> wanted, Pos pos) {
    Argument arg;
    auto* lv = dynamic_cast<LValue*>(value.get());
    if (lv != nullptr && lv->type == Type::string && located(*lv) != nullptr &&
        (!wanted || *wanted == Type::string)) {
        // A STRING * n goes as a variable-length copy, and what the callee
        // leaves in the copy comes back into it after the call.
        arg.copy_back = lv;
        arg.temp_type = Type::string;
        arg.value = std::move(value);
        return arg;
    }
    // A variable of the wanted type, or of any type where none is declared, goes by reference. An
    // INTEGER variable given to a LONG parameter fails this test and goes as a converted
    // temporary, so the callee's changes do not come back.
    if (lv != nullptr && (!wanted || lv->type == *wanted)) {
        arg.direct = lv;
        arg.temp_type = lv->type;
        arg.value = std::move(value);
        return arg;
    }
    const Type t = wanted ? *wanted : value->type;
    if ((t == Type::string) != (value->type == Type::string))
        throw SyntaxError(pos, "Parameter type mismatch");
    // Records the wanted type separately, as convert may hand back an INTEGER node for a LONG; the
    // temporary must have the width the callee expects.
    arg.temp_type = t;
    arg.value = convert(std::move(value), t, pos);
    return arg;
}

std::vector<Argument> Builder::call_arguments(const Procedure* proc, const frame::RoutineInfo* routine,
                                              std::vector<CallArgument> args, Pos pos) {
    std::vector<Argument> out;
    const std::size_t wanted = proc != nullptr ? proc->params.size() : routine->arg_count;
    if (args.size() != wanted) throw SyntaxError(pos, "Argument-count mismatch");
    // A library routine without a declaration in the program leaves this null; its arguments then
    // go with the types they have, and just their number is checked.
    const std::vector<Procedure::Param>* declared =
        proc != nullptr ? &proc->params : scopes_->declaration(routine->name);
    for (std::size_t k = 0; k < args.size(); ++k) {
        const Procedure::Param* p = declared != nullptr && k < declared->size() ? &(*declared)[k] : nullptr;
        // Has to come first: an array passed whole carries no value node, and the code further
        // down reads the value.
        if (args[k].array) {
            if (proc == nullptr)
                throw SyntaxError(pos, "Arrays are passed to library routines by an element");
            if (p == nullptr || !p->is_array || p->type != args[k].array->type ||
                p->shape.record != args[k].array->shape.record)
                throw SyntaxError(pos, "Parameter type mismatch");
            Argument a;
            a.array = true;
            a.array_ref = *args[k].array;
            out.push_back(std::move(a));
            continue;
        }
        if (p != nullptr && p->is_array) throw SyntaxError(pos, "Parameter type mismatch");
        if (p != nullptr && p->by_value) {
            // One word goes on the stack, so only an INTEGER can go by value.
            if (p->type != Type::integer)
                throw SyntaxError(pos, "BYVAL parameters of library routines are INTEGERs");
            Argument a;
            a.by_value = true;
            a.temp_type = Type::integer;
            a.value = convert(std::move(args[k].value), Type::integer, pos);
            out.push_back(std::move(a));
            continue;
        }
        // A record parameter takes a record of its own type.
        if (p != nullptr && !p->any && (p->type == Type::record || args[k].value->type == Type::record)) {
            const Located* r = located(*args[k].value);
            if (r == nullptr || r->type != Type::record || r->shape.record != p->shape.record)
                throw SyntaxError(pos, "Parameter type mismatch");
        }
        out.push_back(make_argument(std::move(args[k].value),
                                    p && !p->any ? std::optional<Type>(p->type) : std::nullopt, pos));
    }
    return out;
}

void Builder::call(std::string_view name, std::vector<CallArgument> args, Pos pos) {
    // The program's own procedures are searched first, so a SUB hides a library routine of the
    // same name.
    if (const Procedure* p = scopes_->find_procedure(name)) {
        if (p->is_function) throw SyntaxError(pos, "Subprogram not defined: " + std::string(name));
        auto& s = emit<CallProc>(pos);
        s.call.proc = p;
        s.call.args = call_arguments(p, nullptr, std::move(args), pos);
        return;
    }
    const frame::RoutineInfo* routine = registry_->find(name);
    if (routine == nullptr) throw SyntaxError(pos, "Subprogram not defined: " + std::string(name));
    auto& s = emit<CallLibrary>(pos);
    s.routine = routine;
    s.args = call_arguments(nullptr, routine, std::move(args), pos);
    // Works on the vector inside the statement, since addresses of its elements are kept until
    // lay_out_constants. The program growing does not disturb them, as statements are separate
    // heap objects, but s.args must not be resized or replaced in between.
    constant_arguments(s.args, *routine, pos);
}

// A constant argument goes as compiled code passes it: the offset of its
// bytes in the constant area, made once, instead of a temporary made at
// every call. Where the routine may write the argument its place is its
// own and written afresh before each call, as the compiler copies such a
// constant first; the others share one place for each value. An argument
// the routine writes past its length (a text result of a fixed width) or
// reads past its end (the first word of a block) keeps the temporary,
// which has the free space after it that such a routine expects.
void Builder::constant_arguments(std::vector<Argument>& args, const frame::RoutineInfo& routine, Pos pos) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        Argument& a = args[k];
        // Skipped are arguments that are not temporaries: those on the stack by value, variables
        // passed by reference or copied back, and whole arrays.
        if (a.by_value || a.direct != nullptr || a.copy_back != nullptr || a.array || !a.value) continue;
        const frame::Argument* declared = k < routine.args.size() ? &routine.args[k] : nullptr;
        if (declared == nullptr || declared->kind == frame::ArgKind::text_result ||
            declared->kind == frame::ArgKind::block)
            continue;
        Node& v = *a.value;
        // The constant 5 for a LONG parameter is still an INTEGER node here, with 2 bytes where
        // the callee reads 4, so it stays a temporary of the right width.
        if (v.type != a.temp_type) continue;
        std::string bytes;
        auto put = [&bytes](const auto value) {
            char b[sizeof value];
            std::memcpy(b, &value, sizeof value);
            bytes.assign(b, sizeof value);
        };
        if (v.leaf == Node::Leaf::whole_constant) {
            const std::int32_t n = static_cast<ConstWhole&>(v).value;
            if (v.type == Type::integer) {
                if (n < -32768 || n > 32767) continue;
                put(static_cast<std::int16_t>(n));
            } else {
                put(n);
            }
        } else if (v.leaf == Node::Leaf::real_constant) {
            const double d = static_cast<ConstReal&>(v).value;
            if (!std::isfinite(d)) continue;
            if (v.type == Type::single) {
                const auto f = static_cast<float>(d);
                // A DOUBLE such as 1E+39 is finite but has no finite SINGLE, so it is left to the
                // temporary.
                if (!std::isfinite(f)) continue;
                put(f);
            } else {
                put(d);
            }
        } else if (auto* s = dynamic_cast<ConstString*>(&v)) {
            if (s->value.size() > 0x7FFF) continue;
            bytes = s->value;
        } else {
            continue;
        }
        a.constant_written = declared->direction != frame::Direction::in;
        // The bytes are copied out, but the argument is kept by address, so that its offset can be
        // filled in once the area has one.
        call_constants_.push_back({&a, std::move(bytes), v.type == Type::string, pos});
    }
}

// The constant area after the module's variables: a number as its bytes, a
// string as its descriptor and then its text, each from an even offset.
void Builder::lay_out_constants() {
    if (call_constants_.empty()) return;
    std::vector<std::uint8_t> image;
    std::vector<std::size_t> descriptors;  // where each string's descriptor lies in the image
    std::map<std::string, std::size_t, std::less<>> shared;
    std::vector<std::size_t> place(call_constants_.size());
    for (std::size_t i = 0; i < call_constants_.size(); ++i) {
        const CallConstant& c = call_constants_[i];
        // The prefix keeps a string from sharing with a number of the same bytes: "AB" and the
        // INTEGER 16961 are both 41 42 on a little-endian host. Numbers of equal size and bytes
        // may share, as a LONG 0 and a SINGLE 0 do, because the callee sees the bytes alone.
        std::string key = (c.string ? "s" : "n") + c.bytes;
        if (!c.arg->constant_written) {
            if (auto it = shared.find(key); it != shared.end()) {
                place[i] = it->second;
                continue;
            }
        }
        const std::size_t at = image.size();
        place[i] = at;
        if (c.string) {
            descriptors.push_back(at);
            const auto length = static_cast<std::uint16_t>(c.bytes.size());
            image.push_back(static_cast<std::uint8_t>(length));
            image.push_back(static_cast<std::uint8_t>(length >> 8));
            image.push_back(0);  // the text's offset, once the area is placed
            image.push_back(0);
        }
        image.insert(image.end(), c.bytes.begin(), c.bytes.end());
        // Keeps the next entry on an even offset relative to the area: the string "ABC" takes 4 +
        // 3 = 7 bytes and is padded to 8.
        if (image.size() % 2 != 0) image.push_back(0);
        // Tested after each entry, so the size still fits the 16-bit count passed to reserve.
        if (image.size() > 0xFFFE) throw SyntaxError(c.pos, "Out of memory");
        if (!c.arg->constant_written) shared.emplace(std::move(key), at);
    }
    // Reserved in one piece after the loop, when the size is known; until then the places are
    // relative to the start of the image.
    const std::uint16_t base =
        scopes_->reserve(static_cast<std::uint16_t>(image.size()), call_constants_.back().pos);
    for (const std::size_t d : descriptors) {
        // The text follows its 4-byte descriptor: with base 2000h and a descriptor at 6 it starts
        // at 200Ah, stored as 0A 20 in image bytes 8 and 9.
        const auto text = static_cast<std::uint16_t>(base + d + 4);
        image[d + 2] = static_cast<std::uint8_t>(text);
        image[d + 3] = static_cast<std::uint8_t>(text >> 8);
    }
    for (std::size_t i = 0; i < call_constants_.size(); ++i) {
        const CallConstant& c = call_constants_[i];
        c.arg->constant_at = static_cast<std::uint16_t>(base + place[i]);
        // Counts the descriptor but not the padding, so "ABC" gives 7.
        c.arg->constant_bytes = static_cast<std::uint16_t>(c.bytes.size() + (c.string ? 4 : 0));
    }
    program_->constants_at = base;
    program_->constants = std::move(image);
    // Drops the pointers into the statements, and makes a second call return at once.
    call_constants_.clear();
}

// ---- variables copied for a second use --------------------------------------------------

LValuePtr clone_lvalue(const LValue& v) {
    // A node has a single owner, so a second use needs a node of its own. Callers must pass a
    // simple variable: an array element or a record field ends in the exception below.
    if (auto* g = dynamic_cast<const GlobalWhole*>(&v))
        return std::make_unique<GlobalWhole>(g->type, g->offset);
    if (auto* r = dynamic_cast<const VarRef*>(&v)) return make_variable(r->type, r->scope, r->slot);
    throw std::logic_error("only simple variables are copied");
}

bool same_variable(const LValue& a, const LValue& b) {
    auto ga = dynamic_cast<const GlobalWhole*>(&a);
    auto gb = dynamic_cast<const GlobalWhole*>(&b);
    // If just one side is a GlobalWhole the answer is no; two of them are told apart by offset
    // alone.
    if (ga != nullptr || gb != nullptr) return ga != nullptr && gb != nullptr && ga->offset == gb->offset;
    auto ra = dynamic_cast<const VarRef*>(&a);
    auto rb = dynamic_cast<const VarRef*>(&b);
    // Other kinds of place, such as array elements, compare as different even when they are the
    // same, which costs assign its shorter form but not its correctness.
    return ra != nullptr && rb != nullptr && ra->scope == rb->scope && ra->slot == rb->slot &&
           ra->type == rb->type;
}

}  // namespace qbcall::host::basic
