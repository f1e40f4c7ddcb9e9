// The compiler's building steps: names to slots, typed expression trees,
// control structures as jumps.
#include "host/basic/compiler.hpp"

#include <algorithm>

#include "frame/library.hpp"

namespace qbcall::host::basic {

namespace {
// Deeper expressions than any program writes would only risk the host's stack.
constexpr std::uint32_t max_expression_depth = 400;
}  // namespace

// Constant subexpressions are evaluated once, here, on a machine of their own.
struct Compiler::Folder {
    // Members are built in this order and destroyed in reverse, and each refers to those above it:
    // the library to the machine, the caller to the library, the runtime to the caller and the
    // empty program. Reordering them would bind references to objects not yet constructed.
    machine::Machine machine;
    frame::Library library{machine};
    host::Caller caller{library};
    Program program;
    Runtime runtime{caller, program};
};

// Builds the folding machine on the first constant expression and keeps it for later ones, so a
// program with nothing to fold never pays for a machine. A shared_ptr remembers how to delete its
// object, which lets the header leave Folder incomplete.
Runtime& Compiler::fold_runtime() {
    if (!folder_) folder_ = std::make_shared<Folder>();
    return folder_->runtime;
}

// Looks only one level down. That is enough because binary, unary and convert fold each node as
// they build it, from the leaves up: in 2 + 3 * 4 the product is already the constant 12 when the
// sum is folded to 14. Node kinds not listed here, such as Builtin, are handed back unchanged.
NodePtr Compiler::fold(NodePtr n) {
    if (n->is_constant()) return n;
    auto constant = [](const NodePtr& c) { return c && c->is_constant(); };
    bool all = false;
    if (auto* w = dynamic_cast<WholeBinary*>(n.get()))
        all = constant(w->a) && constant(w->b);
    else if (auto* r = dynamic_cast<RealBinary*>(n.get()))
        all = constant(r->a) && constant(r->b);
    else if (auto* c = dynamic_cast<Compare*>(n.get()))
        all = constant(c->a) && constant(c->b);
    else if (auto* s = dynamic_cast<Concat*>(n.get()))
        all = constant(s->a) && constant(s->b);
    else if (auto* g = dynamic_cast<Negate*>(n.get()))
        all = constant(g->a);
    else if (auto* t = dynamic_cast<Not*>(n.get()))
        all = constant(t->a);
    else if (auto* x = dynamic_cast<WholeToReal*>(n.get()))
        all = constant(x->a);
    else if (auto* y = dynamic_cast<RealToWhole*>(n.get()))
        all = constant(y->a);
    else if (auto* z = dynamic_cast<LongToInteger*>(n.get()))
        all = constant(z->a);
    else if (auto* d = dynamic_cast<DoubleToSingle*>(n.get()))
        all = constant(d->a);
    if (!all) return n;
    // The node is evaluated but not taken apart, so if evaluation throws, n is still whole and can
    // be returned for run time.
    try {
        Runtime& rt = fold_runtime();
        NodePtr out;
        if (n->type == Type::string)
            out = std::make_unique<ConstString>(n->str(rt));
        else if (is_whole(n->type))
            out = std::make_unique<ConstWhole>(n->type, n->whole(rt));
        else
            out = std::make_unique<ConstReal>(n->type, n->real(rt));
        // Only the position is carried over. The depth is not, so a folded subtree no longer
        // counts towards the expression depth limit with the operators it had.
        out->pos = n->pos;
        return out;
    } catch (const BasicError&) {
        return n;  // reported when the program reaches it, as BASIC does
    }
}

// ---- names --------------------------------------------------------------------

Type Compiler::default_type(const std::string& name) const {
    // The table is indexed by the first letter, so a name starting with C reads entry 2. Names
    // that do not start with A to Z have no entry and are SINGLE.
    const char c = name.empty() ? 'A' : name[0];
    if (c < 'A' || c > 'Z') return Type::single;
    return deftype_[static_cast<std::size_t>(c - 'A')];
}

// Decides a name's type by the first rule that applies: its suffix, an AS type declared in the
// current procedure, a visible AS type from the module, and last the default for its first letter.
Type Compiler::name_type(const Token& t) const {
    switch (t.suffix) {
    case '%':
        return Type::integer;
    case '&':
        return Type::long_;
    case '!':
        return Type::single;
    case '#':
        return Type::double_;
    case '$':
        return Type::string;
    default:
        break;
    }
    if (proc_ != nullptr) {
        if (auto d = locals_.declared_as.find(t.text); d != locals_.declared_as.end()) return d->second;
    }
    if (auto d = globals_.declared_as.find(t.text); d != globals_.declared_as.end()) {
        // Inside a procedure a module-level AS type counts only if that variable or array is
        // shared. Otherwise the same name is a new local and takes its default type. Array keys
        // are told from variable keys by a trailing ().
        if (proc_ == nullptr || shared_globals_.count(key(t.text, d->second)) != 0 ||
            shared_here_.count(key(t.text, d->second)) != 0 ||
            shared_globals_.count(key(t.text, d->second) + "()") != 0 ||
            shared_here_.count(key(t.text, d->second) + "()") != 0)
            return d->second;
    }
    return default_type(t.text);
}

// Hands out storage by moving a top mark up by the type's size, and reports through global which
// area it came from. Slots are not given back here.
std::uint16_t Compiler::allocate_slot(Type t, bool& global) {
    const std::uint16_t size = size_of(t);
    // A procedure that is not STATIC takes the slot from its frame; module code and STATIC
    // procedures take it from the data segment.
    if (proc_ != nullptr && !proc_static_) {
        global = false;
        const std::uint16_t at = proc_->frame_size;
        // The sum is made in 32 bits because a 16-bit one could wrap and pass the test. A frame
        // may reach exactly 0x4000 bytes: a 2-byte slot at 0x3FFE fits, the next one fails.
        if (std::uint32_t{at} + size > 0x4000) throw SyntaxError(peek().pos, "Out of memory");
        proc_->frame_size = static_cast<std::uint16_t>(at + size);
        // String slots are also listed by offset, so that the procedure's record tells which parts
        // of its frame are strings.
        if (t == Type::string) proc_->local_strings.push_back(at);
        return at;
    }
    global = true;
    const std::uint16_t at = global_top_;
    // This tests the variables alone. The space for arrays of fixed shape is added in element()
    // and again at the end of compile().
    if (std::uint32_t{at} + size > layout_.strings_base) throw SyntaxError(peek().pos, "Out of memory");
    global_top_ = static_cast<std::uint16_t>(at + size);
    return at;
}

// Whole-number globals get their own node type, which emit_assign turns into a shorter store. Code
// that inspects variables must therefore expect both GlobalWhole and VarRef, as same_variable and
// clone_lvalue do. For a parameter the slot is its index in the list, not an offset.
LValuePtr Compiler::make_var(Type t, Scope s, std::uint16_t slot) {
    if (s == Scope::global && is_whole(t)) return std::make_unique<GlobalWhole>(t, slot);
    return std::make_unique<VarRef>(t, s, slot);
}

// Allocates a variable without entering it in a symbol table, so no name in the BASIC program can
// reach it or clash with it.
LValuePtr Compiler::hidden(Type t) {
    bool global = false;
    const std::uint16_t at = allocate_slot(t, global);
    return make_var(t, global ? Scope::global : Scope::local, at);
}

LValuePtr Compiler::variable(const Token& t, bool) {
    // Inside a FUNCTION its name, with or without the suffix, is the value it returns.
    if (proc_ != nullptr && proc_->is_function && t.text == proc_->name &&
        (t.suffix == 0 || name_type(t) == proc_->result_type))
        return make_var(proc_->result_type, proc_->result_static ? Scope::global : Scope::local,
                        proc_->result_offset);
    // Any other name, and the function's own name with a suffix of another type, is looked up as
    // an ordinary variable.
    return variable_of(t.text, name_type(t), t.pos);
}

// Finds a variable or creates it on first use. In a procedure the order is parameters, the
// function's result, known locals, shared module variables, then a new local. The type is part of
// the key, so A% and A$ are different variables.
LValuePtr Compiler::variable_of(const std::string& name, Type t, Pos pos) {
    const std::string k = key(name, t);
    LValuePtr out;
    auto global = [&]() -> LValuePtr {
        auto s = globals_.slots.find(k);
        if (s == globals_.slots.end()) {
            // With proc_ null, allocate_slot takes the module's branch. A shared variable first
            // met inside a procedure thus gets a slot in the data segment instead of one in that
            // procedure's frame.
            Procedure* saved = proc_;
            proc_ = nullptr;
            bool g = true;
            const std::uint16_t at = allocate_slot(t, g);
            proc_ = saved;
            s = globals_.slots.emplace(k, std::make_pair(Scope::global, at)).first;
        }
        return make_var(t, Scope::global, s->second.second);
    };
    if (proc_ != nullptr) {
        for (std::size_t i = 0; i < proc_->params.size(); ++i) {
            const auto& p = proc_->params[i];
            if (!p.is_array && p.name == name && p.type == t)
                return make_var(t, Scope::param, static_cast<std::uint16_t>(i));
        }
        if (proc_->is_function && name == proc_->name && t == proc_->result_type)
            return make_var(t, proc_static_ ? Scope::global : Scope::local, proc_->result_offset);
        if (auto s = locals_.slots.find(k); s != locals_.slots.end())
            return make_var(t, s->second.first, s->second.second);
        if (shared_here_.count(k) != 0 || shared_globals_.count(k) != 0) return global();
        // In a STATIC procedure the slot lies in the data segment but the name goes into locals_,
        // so the variable is stored globally and still seen by this procedure alone.
        bool g = false;
        const std::uint16_t at = allocate_slot(t, g);
        locals_.slots.emplace(k, std::make_pair(g ? Scope::global : Scope::local, at));
        return make_var(t, g ? Scope::global : Scope::local, at);
    }
    (void)pos;
    return global();
}

// Searches without creating anything. In a procedure, array parameters come first, then its own
// arrays, then module arrays that are shared.
std::optional<ArrayRef> Compiler::find_array(const std::string& name, Type t) const {
    const std::string k = key(name, t);
    if (proc_ != nullptr) {
        for (std::size_t i = 0; i < proc_->params.size(); ++i) {
            const auto& p = proc_->params[i];
            if (p.is_array && p.name == name && p.type == t)
                return ArrayRef{Scope::param, static_cast<std::uint16_t>(i), t};
        }
        if (auto a = locals_.arrays.find(k); a != locals_.arrays.end()) return a->second;
        // A module array that is not shared is reported as not found, even though globals_ may
        // hold one of that name.
        if (shared_here_.count(k + "()") == 0 && shared_globals_.count(k + "()") == 0) return std::nullopt;
    }
    if (auto a = globals_.arrays.find(k); a != globals_.arrays.end()) return a->second;
    return std::nullopt;
}

ArrayRef Compiler::declare_array(const std::string& name, Type t, Pos pos, bool shared, int) {
    const std::string k = key(name, t);
    // In a procedure, a match with a shared module array is no error by itself: the new local
    // array is entered in locals_, which find_array consults before the module's table.
    if (find_array(name, t) && (proc_ == nullptr || locals_.arrays.count(k) != 0 || shared))
        throw SyntaxError(pos, "Array already dimensioned");
    ArrayRef ref{Scope::global, 0, t};
    // Local arrays and global arrays are numbered separately, each from its own counter, so an
    // index means nothing without its scope.
    if (proc_ != nullptr && !proc_static_ && !shared) {
        ref.scope = Scope::local;
        ref.index = static_cast<std::uint16_t>(proc_->local_arrays++);
        locals_.arrays[k] = ref;
    } else {
        ref.index = static_cast<std::uint16_t>(program_->global_arrays++);
        // An array of a STATIC procedure takes a global index, but its name is entered among the
        // locals and stays private to the procedure.
        if (proc_ != nullptr && !shared)
            locals_.arrays[k] = ref;
        else
            globals_.arrays[k] = ref;
    }
    return ref;
}

LValuePtr Compiler::element(const Token& t, std::vector<NodePtr> indices) {
    const Type type = name_type(t);
    auto ref = find_array(t.text, type);
    if (!ref) {
        // Only module code gets an array by merely using it; in a procedure an unknown array is an
        // error.
        if (proc_ != nullptr) syntax_error(t, "Array not defined");
        // An array used without DIM has subscripts 0 (or 1) to 10.
        ref = declare_array(t.text, type, t.pos, false, static_cast<int>(indices.size()));
        ArrayDesc shape;
        shape.type = type;
        shape.element_size = size_of(type);
        // With more subscripts than max_dims the shape is cut to the maximum. The comparison with
        // static_dims_ below then sees two different counts and refuses the statement.
        shape.dims = static_cast<std::uint8_t>(std::min<std::size_t>(indices.size(), ArrayDesc::max_dims));
        for (int d = 0; d < shape.dims; ++d) {
            shape.lower[static_cast<std::size_t>(d)] = option_base_;
            // The upper bound stays 10 whatever the base: base 0 gives 11 elements per dimension,
            // base 1 gives 10.
            shape.count[static_cast<std::size_t>(d)] = 11 - option_base_;
        }
        static_bytes_ += std::uint64_t{shape.elements()} * shape.element_size;
        // Variables and fixed arrays share the room below the strings, so the two totals are
        // tested together. Variables created later can still use it up, which is why compile()
        // tests again.
        if (global_top_ + static_bytes_ > layout_.strings_base) syntax_error(t, "Out of memory");
        program_->static_arrays.emplace_back(ref->index, shape);
        static_dims_[ref->index] = shape.dims;
    }
    // static_dims_ is keyed by global index, so a local or parameter array must not be looked up
    // in it: its index could equal that of an unrelated global array.
    if (ref->scope == Scope::global) {
        if (auto d = static_dims_.find(ref->index); d != static_dims_.end() && d->second != indices.size())
            syntax_error(t, "Wrong number of dimensions");
    }
    for (auto& i : indices) i = to_whole(std::move(i), t.pos);
    auto e = std::make_unique<ArrayElement>(type, *ref, std::move(indices));
    e->pos = t.pos;
    return e;
}

// ---- types and operators ------------------------------------------------------------

NodePtr Compiler::convert(NodePtr n, Type to, Pos pos) {
    // The returned node may keep a narrower type than asked for: an INTEGER wanted as LONG and a
    // SINGLE wanted as DOUBLE come back as they are. Callers needing the target type must keep it
    // themselves instead of reading it from the node.
    const Type from = n->type;
    if (from == to) return n;
    if ((from == Type::string) != (to == Type::string)) throw SyntaxError(pos, "Type mismatch");
    NodePtr out;
    if (is_whole(from) && is_whole(to)) {
        if (to == Type::long_) return n;  // an INTEGER's value is already a valid LONG
        out = std::make_unique<LongToInteger>(std::move(n));
    } else if (is_whole(from)) {
        out = std::make_unique<WholeToReal>(to, std::move(n));
    } else if (is_whole(to)) {
        out = std::make_unique<RealToWhole>(to, std::move(n));
    } else if (to == Type::double_) {
        return n;  // a SINGLE is exact as a DOUBLE
    } else {
        out = std::make_unique<DoubleToSingle>(std::move(n));
    }
    out->pos = pos;
    // Folding here turns a constant operand into a constant of the target type, so no conversion
    // is left to do at run time. A conversion that raises an error stays in the tree.
    return fold(std::move(out));
}

// Leaves INTEGER and LONG alone and brings real numbers to LONG, the wider of the two, so that
// large values have room.
NodePtr Compiler::to_whole(NodePtr n, Pos pos) {
    if (n->type == Type::string) throw SyntaxError(pos, "Type mismatch");
    if (is_whole(n->type)) return n;
    return convert(std::move(n), Type::long_, pos);
}

NodePtr Compiler::condition(NodePtr n, Pos pos) {
    if (n->type == Type::string) throw SyntaxError(pos, "Type mismatch");
    if (is_whole(n->type)) return n;
    // A real number is compared with zero instead of being made whole, because a fraction such as
    // 0.25 must count as true and would be lost in the conversion.
    auto zero = std::make_unique<ConstReal>(Type::double_, 0.0);
    return fold(std::make_unique<Compare>(Op::ne, Type::double_, std::move(n), std::move(zero)));
}

NodePtr Compiler::binary(Op op, NodePtr a, NodePtr b, Pos pos) {
    // Each operator adds 2 to the deeper operand's depth, so the limit of 400 leaves room for
    // about 200 operators along one path. The depth is read first, since a and b are moved from
    // below.
    const std::uint32_t depth = std::max(a->depth, b->depth) + 2;
    if (depth > max_expression_depth) throw SyntaxError(pos, "Expression too complex");
    NodePtr out;
    const bool strings = a->type == Type::string || b->type == Type::string;
    const bool compare =
        op == Op::eq || op == Op::ne || op == Op::lt || op == Op::le || op == Op::gt || op == Op::ge;
    if (strings) {
        if (a->type != b->type) throw SyntaxError(pos, "Type mismatch");
        if (op == Op::add)
            out = std::make_unique<Concat>(std::move(a), std::move(b));
        else if (compare)
            out = std::make_unique<Compare>(op, Type::string, std::move(a), std::move(b));
        else
            throw SyntaxError(pos, "Type mismatch");
    } else {
        // This type governs the arithmetic and comparison cases; the division, power and
        // whole-number operators derive their own from it or from the operands.
        const Type t = wider(a->type, b->type);
        switch (op) {
        case Op::add:
        case Op::sub:
        case Op::mul:
            // Mixed INTEGER and LONG operands need no conversion, because both are read as whole
            // numbers; t only sets the type of the result.
            if (is_whole(t)) {
                out = std::make_unique<WholeBinary>(t, op, std::move(a), std::move(b));
            } else {
                auto x = convert(std::move(a), t, pos);
                auto y = convert(std::move(b), t, pos);
                out = std::make_unique<RealBinary>(t, op, std::move(x), std::move(y));
            }
            break;
        case Op::div:
        case Op::pow: {
            // These two always work in real numbers, so 1 / 2 gives 0.5 even for INTEGER operands.
            // The result is DOUBLE only if an operand is; two LONGs give a SINGLE.
            const Type r = t == Type::double_ ? Type::double_ : Type::single;
            auto x = convert(std::move(a), r, pos);
            auto y = convert(std::move(b), r, pos);
            out = std::make_unique<RealBinary>(r, op, std::move(x), std::move(y));
            break;
        }
        case Op::idiv:
        case Op::mod:
        case Op::and_:
        case Op::or_:
        case Op::xor_:
        case Op::eqv:
        case Op::imp: {
            // These operators need whole operands, so real ones are converted before the
            // operation, not after it. The work is done as INTEGER only if both sides are INTEGER;
            // one LONG or real operand makes it LONG.
            const Type w = a->type == Type::integer && b->type == Type::integer ? Type::integer : Type::long_;
            auto x = convert(std::move(a), w, pos);
            auto y = convert(std::move(b), w, pos);
            out = std::make_unique<WholeBinary>(w, op, std::move(x), std::move(y));
            break;
        }
        // The comparisons. Numeric operands are marked as either LONG or DOUBLE, never INTEGER or
        // SINGLE, and specialise_jumps relies on this: it has fast forms for just those two.
        default:
            if (is_whole(t)) {
                out = std::make_unique<Compare>(op, Type::long_, std::move(a), std::move(b));
            } else {
                auto x = convert(std::move(a), Type::double_, pos);
                auto y = convert(std::move(b), Type::double_, pos);
                out = std::make_unique<Compare>(op, Type::double_, std::move(x), std::move(y));
            }
            break;
        }
    }
    out->pos = pos;
    out->depth = depth;
    return fold(std::move(out));
}

// Negation keeps the operand's type. NOT works on bits and so needs a whole number: an INTEGER
// stays one, anything else becomes LONG. The depth limit is the same as in binary().
NodePtr Compiler::unary(Op op, NodePtr a, Pos pos) {
    if (a->type == Type::string) throw SyntaxError(pos, "Type mismatch");
    const std::uint32_t depth = a->depth + 2;
    if (depth > max_expression_depth) throw SyntaxError(pos, "Expression too complex");
    NodePtr out;
    if (op == Op::neg) {
        const Type t = a->type;
        out = std::make_unique<Negate>(t, std::move(a));
    } else {
        const Type w = a->type == Type::integer ? Type::integer : Type::long_;
        out = std::make_unique<Not>(w, convert(std::move(a), w, pos));
    }
    out->pos = pos;
    out->depth = depth;
    return fold(std::move(out));
}

// When the name is not a built-in function, found is false and args is untouched, so the caller
// can still use the arguments for something else. On success the arguments are moved into the new
// node.
NodePtr Compiler::builtin(const Token& t, std::vector<NodePtr>& args, bool& found) {
    // Only the $ suffix is part of a function's name in the table; other suffixes are dropped
    // before the lookup.
    const std::string full = t.suffix == '$' ? t.text + "$" : t.text;
    const BuiltinInfo* info = find_builtin(full);
    found = info != nullptr;
    if (!found) return nullptr;
    const std::string_view forms = info->args;
    const std::size_t bar = forms.find('|');
    // Forms before the bar must be given, those after it may be left out. With the forms s|l, for
    // example, one or two arguments are accepted.
    std::size_t required = bar == std::string_view::npos ? forms.size() : bar;
    std::string wanted_forms;
    for (char c : forms)
        if (c != '|') wanted_forms += c;
    // INSTR([start,] a$, b$): the start is optional at the front.
    if (full == "INSTR") {
        // The missing start becomes a null argument, so the two strings stand in places 1 and 2
        // whether or not a start was written.
        if (args.size() == 2) args.insert(args.begin(), nullptr);
        wanted_forms = "lss";
        required = 3;
    }
    if (args.size() < required || args.size() > wanted_forms.size())
        syntax_error(t, args.size() < required ? "Argument-count mismatch" : "Argument-count mismatch");
    auto node = std::make_unique<Builtin>(Type::integer, info->id);
    node->pos = t.pos;
    // The type is noted before the loop, which converts the arguments and moves them away. Results
    // of form x and r depend on the type the program wrote.
    Type first = args.empty() || !args[0] ? Type::single : args[0]->type;
    for (std::size_t k = 0; k < args.size(); ++k) {
        NodePtr& a = args[k];
        const char form = wanted_forms[k];
        // An omitted argument keeps its place as a null, so the later ones are still found by
        // position.
        if (!a) {
            node->args.push_back(nullptr);
            continue;
        }
        switch (form) {
        case 's':
            if (a->type != Type::string) syntax_error(t, "Type mismatch");
            break;
        case 'i':
        case 'l':
            a = convert(std::move(a), Type::long_, t.pos);
            break;
        case 'd':
            a = convert(std::move(a), Type::double_, t.pos);
            break;
        case 'x':
            if (a->type == Type::string) syntax_error(t, "Type mismatch");
            break;
        case 'v': {
            // The function needs the variable itself, so a value or a name in parentheses is
            // refused.
            auto* v = dynamic_cast<LValue*>(a.get());
            if (v == nullptr || dynamic_cast<Paren*>(a.get()) != nullptr)
                syntax_error(t, "Expected: variable");
            if (full == "SADD" && v->type != Type::string) syntax_error(t, "Type mismatch");
            // refs borrows the node that args owns. Moving the owning pointer into args does not
            // move the node, so the borrowed pointer stays good as long as the Builtin keeps its
            // arguments.
            node->refs.push_back(v);
            break;
        }
        case '*':
            if (a->type != Type::string) a = convert(std::move(a), Type::long_, t.pos);
            break;
        default:
            break;
        }
        node->args.push_back(std::move(a));
    }
    switch (info->result) {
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
    // The argument is always computed with as DOUBLE, but the result is DOUBLE only if the program
    // wrote a DOUBLE; an INTEGER or SINGLE gives a SINGLE. A function with this result form must
    // have a first argument.
    case 'r':
        node->type = first == Type::double_ ? Type::double_ : Type::single;
        node->args[0] = convert(std::move(node->args[0]), Type::double_, t.pos);
        break;
    default:
        break;
    }
    return node;
}

// ---- statements ---------------------------------------------------------------------

void Compiler::emit_assign(LValuePtr target, NodePtr value, Pos pos) {
    if ((target->type == Type::string) != (value->type == Type::string))
        throw SyntaxError(pos, "Type mismatch");
    value = convert(std::move(value), target->type, pos);
    // Recognises s$ = s$ + tail and appends to the variable without building the whole sum as a
    // value first. The variable must be the left operand: s$ = a$ + s$ takes the general path, and
    // so do array elements.
    if (auto* cat = dynamic_cast<Concat*>(value.get())) {
        auto* head = dynamic_cast<LValue*>(cat->a.get());
        if (head != nullptr && dynamic_cast<VarRef*>(head) != nullptr &&
            dynamic_cast<VarRef*>(target.get()) != nullptr && same_variable(*head, *target)) {
            auto* s = emit<AppendString>(pos);
            s->target = std::move(target);
            s->tail = std::move(cat->b);
            return;
        }
    }
    if (auto* g = dynamic_cast<GlobalWhole*>(target.get())) {
        auto* s = emit<AssignGlobalWhole>(pos);
        // The statement keeps only the offset and type, so the target node is no longer needed and
        // is freed on return.
        s->offset = g->offset;
        s->type = g->type;
        s->value = std::move(value);
        return;
    }
    auto* s = emit<Assign>(pos);
    s->target = std::move(target);
    s->value = std::move(value);
}

// A variable of exactly the wanted type is passed directly; direct points at the node that value
// owns. Everything else is converted into a temporary of temp_type, including a variable of
// another type, such as a LONG given for an INTEGER parameter. Without a wanted type the value's
// own type is used.
Argument Compiler::make_argument(NodePtr value, std::optional<Type> wanted, Pos pos) {
    Argument arg;
    auto* lv = dynamic_cast<LValue*>(value.get());
    if (lv != nullptr && (!wanted || lv->type == *wanted)) {
        arg.direct = lv;
        arg.temp_type = lv->type;
        arg.value = std::move(value);
        return arg;
    }
    const Type t = wanted ? *wanted : value->type;
    if ((t == Type::string) != (value->type == Type::string))
        throw SyntaxError(pos, "Parameter type mismatch");
    arg.temp_type = t;
    arg.value = convert(std::move(value), t, pos);
    return arg;
}

// Exactly one of proc and routine must be set. The three lists run in parallel: where arrays[k] is
// true, refs[k] names the array and values[k] is null.
std::vector<Argument> Compiler::call_arguments(const Procedure* proc, const frame::RoutineInfo* routine,
                                               std::vector<NodePtr> values, const std::vector<bool>& arrays,
                                               const std::vector<ArrayRef>& refs, Pos pos) {
    std::vector<Argument> out;
    const std::string& name = proc != nullptr ? proc->name : std::string(routine->name);
    const std::size_t wanted = proc != nullptr ? proc->params.size() : routine->arg_count;
    if (values.size() != wanted) throw SyntaxError(pos, "Argument-count mismatch");
    const std::vector<Procedure::Param>* declared = nullptr;
    // A BASIC procedure is checked against its definition, a library routine against its DECLARE
    // if there is one. Without a DECLARE only the number of arguments is checked and each goes
    // with its own type.
    if (proc != nullptr)
        declared = &proc->params;
    else if (auto d = declared_.find(name); d != declared_.end())
        declared = &d->second;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The count was checked against the routine, not against the DECLARE, which may list fewer
        // parameters; the arguments beyond it are treated as undeclared.
        const Procedure::Param* p = declared != nullptr && k < declared->size() ? &(*declared)[k] : nullptr;
        if (arrays[k]) {
            if (proc == nullptr)
                throw SyntaxError(pos, "Arrays are passed to library routines by an element");
            // A whole array must meet an array parameter of the same element type, since its
            // elements cannot be converted on the way.
            if (p == nullptr || !p->is_array || p->type != refs[k].type)
                throw SyntaxError(pos, "Parameter type mismatch");
            Argument a;
            a.array = true;
            a.array_ref = refs[k];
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
            a.value = convert(std::move(values[k]), Type::integer, pos);
            out.push_back(std::move(a));
            continue;
        }
        out.push_back(
            make_argument(std::move(values[k]), p ? std::optional<Type>(p->type) : std::nullopt, pos));
    }
    return out;
}

void Compiler::emit_call(const std::string& name, const Token& at, std::vector<NodePtr> values,
                         std::vector<bool> arrays, std::vector<ArrayRef> refs) {
    // The program's own procedures are looked up first, so a SUB hides a library routine of the
    // same name. A FUNCTION cannot be called as a statement.
    if (auto p = procs_.find(name); p != procs_.end()) {
        if (p->second->is_function) syntax_error(at, "Subprogram not defined");
        // emit returns a plain pointer to a statement owned by the program. It stays usable while
        // the code list grows, because the list holds pointers and the statement itself does not
        // move.
        auto* s = emit<CallProc>(at.pos);
        s->call.proc = p->second;
        s->call.args = call_arguments(p->second, nullptr, std::move(values), arrays, refs, at.pos);
        return;
    }
    const frame::RoutineInfo* routine = registry_->find(name);
    if (routine == nullptr) syntax_error(at, "Subprogram not defined");
    auto* s = emit<CallLibrary>(at.pos);
    s->routine = routine;
    s->args = call_arguments(nullptr, routine, std::move(values), arrays, refs, at.pos);
}

// The label stands for the index of the next statement to be emitted, so it must be placed before
// that statement is compiled.
void Compiler::place_label(const std::string& name, Pos pos) {
    if (!labels_.emplace(name, here()).second) throw SyntaxError(pos, "Duplicate label");
}

// Fills in the targets that were unknown when the jumps were emitted, which lets a program jump
// forward. It must run once all labels of the range are placed.
void Compiler::resolve_labels() {
    for (auto& j : pending_jumps_) {
        auto l = labels_.find(j.label);
        if (l == labels_.end()) throw SyntaxError(j.pos, "Label not defined");
        if (auto* jump = dynamic_cast<Jump*>(j.stmt))
            jump->target = l->second;
        else if (auto* g = dynamic_cast<Gosub*>(j.stmt))
            g->target = l->second;
        else if (auto* c = dynamic_cast<CondJump*>(j.stmt))
            c->target = l->second;
    }
    for (auto& j : pending_on_) {
        auto l = labels_.find(j.label);
        if (l == labels_.end()) throw SyntaxError(j.pos, "Label not defined");
        // One ON statement has several targets, each with its own entry here; slot says which one,
        // and keeps the order in which the program listed them.
        j.stmt->targets[j.slot] = l->second;
    }
    // Everything is emptied, so a later round of labels starts afresh and may use the same names
    // again.
    pending_on_.clear();
    pending_jumps_.clear();
    labels_.clear();
}

void Compiler::compile() {
    // The headers must be known before the first statement is compiled, because emit_call looks
    // procedures up in procs_ at once and not at the end.
    prescan();
    global_top_ = program_->data_start;
    while (peek().kind != Tok::end_of_file) statement_line();
    // The last entry is the innermost block still open, so the error points at the line that
    // opened it.
    if (!blocks_.empty()) throw SyntaxError(blocks_.back().pos, open_block_message());
    // End comes before the labels are resolved: a label after the last statement has the index
    // that End now takes, so a jump to it ends the program instead of leaving the code.
    emit<End>(peek().pos);
    resolve_labels();
    program_->globals_end = global_top_;
    // Only now are both totals final. An array accepted earlier may no longer fit after the
    // variables that followed it.
    if (global_top_ + static_bytes_ > layout_.strings_base) throw SyntaxError(peek().pos, "Out of memory");
}

// ---- variables copied for a second use --------------------------------------------------

LValuePtr clone_lvalue(const LValue& v) {
    // GlobalWhole and VarRef are told apart because each has its own fields; the copy refers to
    // the same storage and holds no value of its own.
    if (auto* g = dynamic_cast<const GlobalWhole*>(&v))
        return std::make_unique<GlobalWhole>(g->type, g->offset);
    if (auto* r = dynamic_cast<const VarRef*>(&v))
        return std::make_unique<VarRef>(r->type, r->scope, r->slot);
    // Array elements end here. Copying one would mean copying its subscript expressions too, so
    // callers must pass simple variables only.
    throw std::logic_error("only simple variables are copied");
}

bool same_variable(const LValue& a, const LValue& b) {
    auto ga = dynamic_cast<const GlobalWhole*>(&a);
    auto gb = dynamic_cast<const GlobalWhole*>(&b);
    // If either side is a GlobalWhole, both must be. Their offsets alone decide, as both lie in
    // the data segment.
    if (ga != nullptr || gb != nullptr) return ga != nullptr && gb != nullptr && ga->offset == gb->offset;
    auto ra = dynamic_cast<const VarRef*>(&a);
    auto rb = dynamic_cast<const VarRef*>(&b);
    // The scope has to match as well as the slot, since parameter 0 and the local at offset 0 are
    // different variables. Anything else, such as an array element, is never reported as the same.
    return ra != nullptr && rb != nullptr && ra->scope == rb->scope && ra->slot == rb->slot &&
           ra->type == rb->type;
}

}  // namespace qbcall::host::basic
