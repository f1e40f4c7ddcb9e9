// Evaluation of variables, array elements and operators.
#include <cmath>
#include <typeinfo>

#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

// The three typed readers throw by default, so a node class overrides the ones that suit its type.
// Asking a node for the wrong kind is a fault of the host, reported as a logic_error rather than
// as a BASIC error.
std::int32_t Node::whole(Runtime&) {
    throw std::logic_error("not a whole-number node");
}
double Node::real(Runtime&) {
    throw std::logic_error("not a real-number node");
}
std::string Node::str(Runtime&) {
    throw std::logic_error("not a string node");
}
// The fallback for a node with no text in place: the string is built into the caller's scratch and
// the view points there. The view is good only while scratch lives and is not changed.
std::string_view Node::view(Runtime& rt, std::string& scratch) {
    scratch = str(rt);
    return scratch;
}

std::string_view keep_text(std::string_view text, std::string& scratch) {
    // Text that already starts at scratch's own buffer, as Node::view leaves it, is not copied
    // again. Any other view points at storage that a later evaluation may change, so its bytes are
    // taken over now.
    if (text.data() != scratch.data()) {
        scratch.assign(text);
        return scratch;
    }
    return text;
}

std::uint16_t VarRef::address(Runtime& rt) {
    switch (scope) {
    case Scope::global:
        return slot;
    case Scope::local:
        // A local's slot is relative to the frame, so recursive calls each reach their own copy.
        // The cast keeps the sum within 16 bits.
        return static_cast<std::uint16_t>(rt.frame->base + slot);
    case Scope::param:
        // A parameter's slot is an index into the frame's params, and what lies there is already
        // the address of the argument. Writing through it therefore changes the caller's variable.
        return rt.frame->params[slot];
    }
    return slot;
}

// Calls make.template operator()<S>() with the scope as a template argument,
// so each scope gets its own typed node.
namespace {
// Scope::param is the return after the switch, so every path returns a node. Each `make` passed in
// has to accept all three scopes.
template <class Make>
LValuePtr for_scope(Scope s, Make& make) {
    switch (s) {
    case Scope::global:
        return make.template operator()<Scope::global>();
    case Scope::local:
        return make.template operator()<Scope::local>();
    case Scope::param:
        break;
    }
    return make.template operator()<Scope::param>();
}
}  // namespace

// A scalar variable's node is shared by every use of the variable in the
// program (shared_leaf): its scope, type and slot are all it is.
LValuePtr make_variable(Type t, Scope s, std::uint16_t slot) {
    // The key for shared_leaf: the scope in the low four bits, the type in the four above, and
    // 0x300 over both. Two variables that differ in scope or type must not get the same key at the
    // same slot, or one would be given the other's node.
    const std::uint64_t kind = 0x300u | static_cast<std::uint64_t>(t) << 4 | static_cast<std::uint64_t>(s);
    // Module-level whole numbers leave here as GlobalWhole, so the integer and long_ cases below
    // serve locals and parameters only.
    if (s == Scope::global && is_whole(t)) return shared_leaf<GlobalWhole>(kind, slot, t, slot);
    if (t == Type::record) return shared_leaf<VarRef>(kind, slot, t, s, slot);
    auto typed = [&]<Scope S>() -> LValuePtr {
        switch (t) {
        case Type::integer:
            return shared_leaf<TypedVar<S, Type::integer>>(kind, slot, slot);
        case Type::long_:
            return shared_leaf<TypedVar<S, Type::long_>>(kind, slot, slot);
        case Type::single:
            return shared_leaf<TypedVar<S, Type::single>>(kind, slot, slot);
        case Type::double_:
            return shared_leaf<TypedVar<S, Type::double_>>(kind, slot, slot);
        default:
            break;
        }
        // What is left after the numeric types is taken as a string. A record must not get this
        // far, which is why it is returned as a plain VarRef above.
        return shared_leaf<TypedVar<S, Type::string>>(kind, slot, slot);
    };
    return for_scope(s, typed);
}

// Picks the narrowest node that fits: several subscripts take the general ArrayElement, one
// subscript tries make_vector_element, then an element typed by scope and number type. Strings and
// records with one subscript also end as ArrayElement.
LValuePtr make_element(Type t, const ArrayRef& array, std::vector<NodePtr> indices) {
    if (indices.size() != 1) return std::make_unique<ArrayElement>(t, array, std::move(indices));
    // When this returns null the same indices are moved into another node below, so
    // make_vector_element must leave them untouched unless it succeeds.
    if (auto fast = make_vector_element(t, array, indices)) return fast;
    auto typed = [&]<Scope S>() -> LValuePtr {
        switch (t) {
        case Type::integer:
            return std::make_unique<TypedElement<S, Type::integer>>(array, std::move(indices));
        case Type::long_:
            return std::make_unique<TypedElement<S, Type::long_>>(array, std::move(indices));
        case Type::single:
            return std::make_unique<TypedElement<S, Type::single>>(array, std::move(indices));
        case Type::double_:
            return std::make_unique<TypedElement<S, Type::double_>>(array, std::move(indices));
        default:
            break;
        }
        return std::make_unique<ArrayElement>(t, array, std::move(indices));
    };
    return for_scope(array.scope, typed);
}

ArrayDesc& ArrayRef::get(Runtime& rt) const {
    switch (scope) {
    case Scope::global:
        return rt.global_arrays[index];
    case Scope::local:
        return rt.frame->arrays[index];
    case Scope::param:
        // An array parameter is a pointer to the descriptor of the array that was passed, so the
        // callee sees the caller's bounds and elements, not a copy.
        return *rt.frame->array_params[index];
    }
    return rt.global_arrays[index];
}

FarAddress LValue::far_address(Runtime& rt) {
    // By default an lvalue lies in the data segment. A class whose storage can lie elsewhere
    // overrides this, as ArrayElement does.
    return {rt.segment, address(rt)};
}

FarAddress ArrayElement::far_address(Runtime& rt) {
    ArrayDesc& a = array.get(rt);
    // Checked before any subscript is evaluated: the bounds of an array that is not allocated, or
    // has another number of dimensions, must not be used below.
    if (!a.allocated || a.dims != indices.size()) fail(Error::subscript_out_of_range);
    if (a.dims == 1) {
        // Subtracting in 64 bits keeps an extreme subscript from overflowing before the range
        // test. With lower 1, count 10, data 100 and element size 4, subscript 3 gives i = 2 and
        // offset 108; subscript 11 gives i = 10 and fails.
        const std::int64_t i = std::int64_t{indices[0]->whole(rt)} - a.lower[0];
        if (i < 0 || i >= a.count[0]) fail(Error::subscript_out_of_range);
        return {a.segment,
                static_cast<std::uint16_t>(a.data + static_cast<std::uint32_t>(i) * a.element_size)};
    }
    std::uint32_t linear = 0;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        const std::int64_t i = std::int64_t{indices[d]->whole(rt)} - a.lower[d];
        if (i < 0 || i >= a.count[d]) fail(Error::subscript_out_of_range);
        // The last entry of indices moves fastest. With counts 3 and 4 and zero-based positions 1
        // and 2, linear goes 0, then 1, then 1 * 4 + 2 = 6. Each position is checked against its
        // own count, so a bad subscript cannot pass by landing on another element.
        linear = linear * static_cast<std::uint32_t>(a.count[d]) + static_cast<std::uint32_t>(i);
    }
    return {a.segment, static_cast<std::uint16_t>(a.data + linear * a.element_size)};
}

std::uint16_t ArrayElement::address(Runtime& rt) {
    const FarAddress at = far_address(rt);
    // Whoever needs an element in the data segment copies a far one there
    // first; reaching one here is a fault of the host, never a wrong offset.
    if (at.segment != rt.segment) throw std::logic_error("an element of a far array reached as a near one");
    return at.offset;
}

namespace {

// One whole-number operation in 64 bits, then BASIC's range check.
template <Op O, bool Integer>
std::int32_t whole_op(std::int64_t x, std::int64_t y) {
    std::int64_t r = 0;
    if constexpr (O == Op::add) {
        r = x + y;
    } else if constexpr (O == Op::sub) {
        r = x - y;
    } else if constexpr (O == Op::mul) {
        // Both operands come from 32-bit values, so the product always fits 64 bits and the range
        // check below sees the true result.
        r = x * y;
    } else if constexpr (O == Op::idiv) {
        if (y == 0) fail(Error::division_by_zero);
        r = x / y;
    } else if constexpr (O == Op::mod) {
        if (y == 0) fail(Error::division_by_zero);
        // The remainder takes the sign of the left operand: -7 MOD 3 is -1.
        r = x % y;
    } else if constexpr (O == Op::and_) {
        // The bitwise operators return without a range check. Operands are sign-extended, so
        // combining two values of 16 or 32 bits gives one that still fits the same width.
        return static_cast<std::int32_t>(x & y);
    } else if constexpr (O == Op::or_) {
        return static_cast<std::int32_t>(x | y);
    } else if constexpr (O == Op::xor_) {
        return static_cast<std::int32_t>(x ^ y);
    } else if constexpr (O == Op::eqv) {
        return static_cast<std::int32_t>(~(x ^ y));
    } else if constexpr (O == Op::imp) {
        return static_cast<std::int32_t>(~x | y);
    }
    if constexpr (Integer) {
        if (r < -32768 || r > 32767) fail(Error::overflow);
        return static_cast<std::int32_t>(r);
    }
    return check_long(r);
}

template <Op O, bool Integer>
struct WholeOp final : WholeBinary {
    WholeOp(Type t, NodePtr x, NodePtr y) : WholeBinary(t, O, std::move(x), std::move(y)) {}
    std::int32_t whole(Runtime& rt) override {
        // The left operand is read into a local first because C++ does not fix the order in which
        // call arguments are evaluated. Put both in one call and a right operand with side effects
        // could run before the left is read.
        const std::int64_t x = whole_of(*a, rt);
        return whole_op<O, Integer>(x, whole_of(*b, rt));
    }
};

// The right operand a constant (i + 1, n MOD 7): one call fewer.
template <Op O, bool Integer>
struct WholeOpConstant final : WholeBinary {
    // A copy of the constant's value. The constant node itself still goes to the base as b, so
    // code that inspects the operands, such as specialise_sums, finds a complete WholeBinary.
    std::int32_t k;
    WholeOpConstant(Type t, NodePtr x, NodePtr y, std::int32_t constant)
        : WholeBinary(t, O, std::move(x), std::move(y)), k(constant) {}
    std::int32_t whole(Runtime& rt) override { return whole_op<O, Integer>(whole_of(*a, rt), k); }
};

// x = a + b and x = a - b stored into a module-level INTEGER or LONG, `a` a
// module-level INTEGER or LONG (s = s + i MOD 3, k = k + p): one statement
// that reads `a` in place, `b` in place where it is a leaf or a constant and
// through its node otherwise, and stores the sum, with no call for the sum.
// The operands are read in the sum node's order (a, then b), with its
// arithmetic and range checks, and the sum node stays the statement's own.
template <Op O, bool Integer, Type Target, Node::Leaf A, Node::Leaf B>
struct AssignGlobalSum final : Stmt {
    NodePtr value;  // the sum, which owns the operands
    std::uint16_t offset;
    std::uint16_t a_at;
    std::uint16_t b_at;
    std::int32_t k;
    // Points into the tree that `value` owns, so it is valid as long as this statement keeps
    // `value`. It is followed only when B is neither a constant nor a leaf read in place.
    Node* b;
    void exec(Runtime& rt) override {
        std::int64_t x;
        // `a` is read before `b` is evaluated, so if evaluating `b` changes that variable, the sum
        // still uses the old value.
        if constexpr (A == Node::Leaf::integer)
            x = rt.fixed<std::int16_t>(a_at);
        else
            x = rt.fixed<std::int32_t>(a_at);
        std::int64_t y;
        if constexpr (B == Node::Leaf::whole_constant)
            y = k;
        else if constexpr (B == Node::Leaf::integer)
            y = rt.fixed<std::int16_t>(b_at);
        else if constexpr (B == Node::Leaf::long_)
            y = rt.fixed<std::int32_t>(b_at);
        else
            y = b->whole(rt);
        // The range check follows the sum's own type, not the target's: 30000 + 10000 as an
        // INTEGER sum overflows even when the target is a LONG. Target only tells the store how to
        // write the result.
        rt.store_fixed_whole(offset, Target, whole_op<O, Integer>(x, y));
    }
};

// Builds the statement once O, Integer, Target and A are settled, choosing B from the right
// operand's leaf kind. It empties `from` by taking its value, so the caller has to replace `from`
// afterwards.
template <Op O, bool Integer, Type Target, Node::Leaf A>
StmtPtr sum_statement(AssignGlobalWhole& from, WholeBinary& sum) {
    auto make = [&]<Node::Leaf B>() -> StmtPtr {
        auto s = std::make_unique<AssignGlobalSum<O, Integer, Target, A, B>>();
        s->pos = from.pos;
        s->offset = from.offset;
        // The offsets are copied whatever the operand is; exec uses b_at only in the forms where B
        // is an integer or long_ leaf.
        s->a_at = sum.a->leaf_offset;
        s->b_at = sum.b->leaf_offset;
        // The cast is valid only for a whole_constant leaf, hence the test in front of it.
        s->k = B == Node::Leaf::whole_constant ? static_cast<ConstWhole&>(*sum.b).value : 0;
        s->b = sum.b.get();
        // Moving the pointer leaves the nodes where they are, so `sum` and the raw pointer stored
        // in b still refer to live objects, now owned by the new statement.
        s->value = std::move(from.value);
        return s;
    };
    switch (sum.b->leaf) {
    case Node::Leaf::whole_constant:
        return make.template operator()<Node::Leaf::whole_constant>();
    case Node::Leaf::integer:
        return make.template operator()<Node::Leaf::integer>();
    case Node::Leaf::long_:
        return make.template operator()<Node::Leaf::long_>();
    default:
        return make.template operator()<Node::Leaf::none>();
    }
}

// Turns the target's type and the left operand's leaf into template arguments. Whatever is not
// INTEGER is taken as LONG in both tests, so the caller must already have ruled out other types
// and leaves, as specialise_sums does.
template <Op O, bool Integer>
StmtPtr sum_statement(AssignGlobalWhole& from, WholeBinary& sum) {
    const bool integer_target = from.type == Type::integer;
    const bool integer_a = sum.a->leaf == Node::Leaf::integer;
    if (integer_target)
        return integer_a ? sum_statement<O, Integer, Type::integer, Node::Leaf::integer>(from, sum)
                         : sum_statement<O, Integer, Type::integer, Node::Leaf::long_>(from, sum);
    return integer_a ? sum_statement<O, Integer, Type::long_, Node::Leaf::integer>(from, sum)
                     : sum_statement<O, Integer, Type::long_, Node::Leaf::long_>(from, sum);
}

template <Op O, bool Integer>
NodePtr whole_node(Type t, NodePtr a, NodePtr b) {
    // A constant on the left of an operator whose operands may change
    // places (1 + j, 2 * n) goes to the right, where the node reads it
    // with no call; both are only read, so the order of reading them does
    // not matter.
    constexpr bool commutes =
        O == Op::add || O == Op::mul || O == Op::and_ || O == Op::or_ || O == Op::xor_ || O == Op::eqv;
    if constexpr (commutes)
        if (a->leaf == Node::Leaf::whole_constant && !b->is_constant()) std::swap(a, b);
    // With constants on both sides this test fails and the plain WholeOp is built.
    if (auto* c = dynamic_cast<ConstWhole*>(b.get()); c != nullptr && !a->is_constant()) {
        const std::int32_t k = c->value;
        return std::make_unique<WholeOpConstant<O, Integer>>(t, std::move(a), std::move(b), k);
    }
    return std::make_unique<WholeOp<O, Integer>>(t, std::move(a), std::move(b));
}

template <bool Integer>
NodePtr whole_node(Type t, Op op, NodePtr a, NodePtr b) {
    // Each case turns the run-time operator into a template argument, so the choice is made once,
    // when the node is built, and not at each evaluation.
    switch (op) {
    case Op::add:
        return whole_node<Op::add, Integer>(t, std::move(a), std::move(b));
    case Op::sub:
        return whole_node<Op::sub, Integer>(t, std::move(a), std::move(b));
    case Op::mul:
        return whole_node<Op::mul, Integer>(t, std::move(a), std::move(b));
    case Op::idiv:
        return whole_node<Op::idiv, Integer>(t, std::move(a), std::move(b));
    case Op::mod:
        return whole_node<Op::mod, Integer>(t, std::move(a), std::move(b));
    case Op::and_:
        return whole_node<Op::and_, Integer>(t, std::move(a), std::move(b));
    case Op::or_:
        return whole_node<Op::or_, Integer>(t, std::move(a), std::move(b));
    case Op::xor_:
        return whole_node<Op::xor_, Integer>(t, std::move(a), std::move(b));
    case Op::eqv:
        return whole_node<Op::eqv, Integer>(t, std::move(a), std::move(b));
    case Op::imp:
        return whole_node<Op::imp, Integer>(t, std::move(a), std::move(b));
    default:
        break;
    }
    return std::make_unique<WholeBinary>(t, op, std::move(a), std::move(b));
}

template <Op O>
double real_op(double x, double y) {
    if constexpr (O == Op::add) {
        return x + y;
    } else if constexpr (O == Op::sub) {
        return x - y;
    } else if constexpr (O == Op::mul) {
        return x * y;
    } else if constexpr (O == Op::div) {
        // Tested beforehand because floating-point division by zero would yield an infinity or NaN
        // instead of BASIC's error.
        if (y == 0) fail(Error::division_by_zero);
        return x / y;
    } else {
        // Zero to a negative power is a division by zero. A negative base needs a whole exponent:
        // (-2) ^ 3 passes and gives -8, while (-8) ^ .5 has no real result and fails.
        if (x == 0 && y < 0) fail(Error::division_by_zero);
        if (x < 0 && y != std::floor(y)) fail(Error::illegal_function_call);
        return std::pow(x, y);
    }
}

template <Op O, Type T>
struct RealOp final : RealBinary {
    RealOp(NodePtr x, NodePtr y) : RealBinary(T, O, std::move(x), std::move(y)) {}
    double real(Runtime& rt) override {
        const double x = real_of(*a, rt);
        // The arithmetic is done in double even for SINGLE operands; T matters only to check_real,
        // which gets the finished result.
        return check_real(real_op<O>(x, real_of(*b, rt)), T);
    }
};

// One operand a constant (y * .5, 1 / d): one call fewer.
template <Op O, Type T, bool ConstantLeft>
struct RealOpConstant final : RealBinary {
    // The constant's value, read once when the node is made. ConstantLeft tells which side it
    // stands on, so subtraction, division and powers keep their operand order with no swap.
    double k;
    RealOpConstant(NodePtr x, NodePtr y, double constant)
        : RealBinary(T, O, std::move(x), std::move(y)), k(constant) {}
    double real(Runtime& rt) override {
        if constexpr (ConstantLeft)
            return check_real(real_op<O>(k, real_of(*b, rt)), T);
        else
            return check_real(real_op<O>(real_of(*a, rt), k), T);
    }
};

template <Op O, Type T>
NodePtr real_node(NodePtr a, NodePtr b) {
    auto* ka = dynamic_cast<ConstReal*>(a.get());
    auto* kb = dynamic_cast<ConstReal*>(b.get());
    // Exactly one side must be a ConstReal. With two constants, or none, the general RealOp below
    // evaluates both through their nodes.
    if (ka != nullptr && kb == nullptr) {
        const double k = ka->value;
        return std::make_unique<RealOpConstant<O, T, true>>(std::move(a), std::move(b), k);
    }
    if (kb != nullptr && ka == nullptr) {
        const double k = kb->value;
        return std::make_unique<RealOpConstant<O, T, false>>(std::move(a), std::move(b), k);
    }
    return std::make_unique<RealOp<O, T>>(std::move(a), std::move(b));
}

template <Type T>
NodePtr real_node(Op op, NodePtr a, NodePtr b) {
    switch (op) {
    case Op::add:
        return real_node<Op::add, T>(std::move(a), std::move(b));
    case Op::sub:
        return real_node<Op::sub, T>(std::move(a), std::move(b));
    case Op::mul:
        return real_node<Op::mul, T>(std::move(a), std::move(b));
    case Op::div:
        return real_node<Op::div, T>(std::move(a), std::move(b));
    case Op::pow:
        return real_node<Op::pow, T>(std::move(a), std::move(b));
    default:
        break;
    }
    return std::make_unique<RealBinary>(T, op, std::move(a), std::move(b));
}

// A comparison of one operator and operand type: whole numbers and reals
// read in place, strings compared where they lie (the left one kept as a
// copy only when the right one's evaluation could move it).
template <Op O>
bool compare_text(std::string_view x, std::string_view y) {
    // Equality can be settled by length alone when the lengths differ, so it does not go through
    // the ordering compare. The other operators test the sign of compare, where a text that is a
    // prefix of another comes first: "AB" < "ABC".
    if constexpr (O == Op::eq) return x == y;
    if constexpr (O == Op::ne) return x != y;
    return compare_op<O>(x.compare(y), 0);
}

template <Op O, Type T>
struct TypedCompare final : Compare {
    // right_quiet asks the base's b, not the parameter y, which has been moved from by then.
    TypedCompare(NodePtr x, NodePtr y) : Compare(O, T, std::move(x), std::move(y)), right_quiet(b->quiet()) {
        if (auto* c = dynamic_cast<ConstString*>(b.get())) {
            constant = c->value;
            constant_right = true;
        }
    }
    bool right_quiet;  // whether the left text's view outlives the right operand's evaluation
    // A constant right operand (`IF LEFT$(s$, 1) = "T"`) is compared as it
    // stands, with no call for it.
    bool constant_right = false;
    // A view into the node that b owns, so it stays valid for as long as this comparison does.
    std::string_view constant;  // the ConstString's own text
    // BASIC's true is -1, all bits set, so the bitwise AND, OR and NOT also work as logical
    // operators on comparison results. Callers that only branch can use truth and skip the
    // conversion.
    std::int32_t whole(Runtime& rt) override { return truth(rt) ? -1 : 0; }
    bool truth(Runtime& rt) override {
        if constexpr (T == Type::long_) {
            const std::int32_t x = whole_of(*a, rt);
            return compare_op<O>(x, whole_of(*b, rt));
        } else if constexpr (T == Type::double_) {
            const double x = real_of(*a, rt);
            return compare_op<O>(x, real_of(*b, rt));
        } else {
            std::string keep_x;
            std::string_view x = view_of(*a, rt, keep_x);
            if (constant_right) {
                if constexpr (O == Op::eq || O == Op::ne)
                    if (constant.size() == 1) return (x.size() == 1 && x[0] == constant[0]) == (O == Op::eq);
                return compare_text<O>(x, constant);
            }
            // If evaluating the right operand could move or overwrite the left text, x would be
            // left pointing at stale bytes, so it is copied to keep_x first. A constant right
            // operand evaluates nothing and has already returned above.
            if (!right_quiet) x = keep_text(x, keep_x);
            std::string keep_y;
            return compare_text<O>(x, view_of(*b, rt, keep_y));
        }
    }
};

template <Type T>
NodePtr compare_node(Op op, NodePtr a, NodePtr b) {
    switch (op) {
    case Op::eq:
        return std::make_unique<TypedCompare<Op::eq, T>>(std::move(a), std::move(b));
    case Op::ne:
        return std::make_unique<TypedCompare<Op::ne, T>>(std::move(a), std::move(b));
    case Op::lt:
        return std::make_unique<TypedCompare<Op::lt, T>>(std::move(a), std::move(b));
    case Op::le:
        return std::make_unique<TypedCompare<Op::le, T>>(std::move(a), std::move(b));
    case Op::gt:
        return std::make_unique<TypedCompare<Op::gt, T>>(std::move(a), std::move(b));
    default:
        break;
    }
    // Everything not listed above is built as >=, so op must be one of the six comparison
    // operators.
    return std::make_unique<TypedCompare<Op::ge, T>>(std::move(a), std::move(b));
}

}  // namespace

NodePtr make_whole_binary(Type t, Op op, NodePtr a, NodePtr b) {
    return t == Type::integer ? whole_node<true>(t, op, std::move(a), std::move(b))
                              : whole_node<false>(t, op, std::move(a), std::move(b));
}

NodePtr make_real_binary(Type t, Op op, NodePtr a, NodePtr b) {
    return t == Type::single ? real_node<Type::single>(op, std::move(a), std::move(b))
                             : real_node<Type::double_>(op, std::move(a), std::move(b));
}

// Only LONG, DOUBLE and string operands have typed nodes. Any other operand type gets the general
// Compare, which reads its operands as whole numbers.
NodePtr make_compare(Op op, Type operands, NodePtr a, NodePtr b) {
    if (operands == Type::long_) return compare_node<Type::long_>(op, std::move(a), std::move(b));
    if (operands == Type::double_) return compare_node<Type::double_>(op, std::move(a), std::move(b));
    if (operands == Type::string) return compare_node<Type::string>(op, std::move(a), std::move(b));
    return std::make_unique<Compare>(op, operands, std::move(a), std::move(b));
}

// The general forms, for an operator the typed nodes above do not take:
// the same arithmetic, chosen at run time.
std::int32_t WholeBinary::whole(Runtime& rt) {
    const std::int64_t x = a->whole(rt);
    const std::int64_t y = b->whole(rt);
    const bool integer = type == Type::integer;
    // Shares whole_op with the typed nodes, so both forms give the same results and raise the same
    // errors. Both operands are already read, left first, when the operator is chosen.
    auto as = [&]<Op O>() { return integer ? whole_op<O, true>(x, y) : whole_op<O, false>(x, y); };
    switch (op) {
    case Op::add:
        return as.template operator()<Op::add>();
    case Op::sub:
        return as.template operator()<Op::sub>();
    case Op::mul:
        return as.template operator()<Op::mul>();
    case Op::idiv:
        return as.template operator()<Op::idiv>();
    case Op::mod:
        return as.template operator()<Op::mod>();
    case Op::and_:
        return as.template operator()<Op::and_>();
    case Op::or_:
        return as.template operator()<Op::or_>();
    case Op::xor_:
        return as.template operator()<Op::xor_>();
    case Op::eqv:
        return as.template operator()<Op::eqv>();
    case Op::imp:
        return as.template operator()<Op::imp>();
    default:
        return 0;
    }
}

double RealBinary::real(Runtime& rt) {
    const double x = a->real(rt);
    const double y = b->real(rt);
    switch (op) {
    case Op::add:
        return check_real(real_op<Op::add>(x, y), type);
    case Op::sub:
        return check_real(real_op<Op::sub>(x, y), type);
    case Op::mul:
        return check_real(real_op<Op::mul>(x, y), type);
    case Op::div:
        return check_real(real_op<Op::div>(x, y), type);
    case Op::pow:
        return check_real(real_op<Op::pow>(x, y), type);
    default:
        return check_real(0, type);
    }
}

// Reduces the two operands to a sign c of -1, 0 or 1, then lets the operator judge the sign: for 3
// <= 5, c is -1 and the result is -1, true.
std::int32_t Compare::whole(Runtime& rt) {
    int c = 0;
    if (operands == Type::string) {
        std::string keep_x, keep_y;
        std::string_view x = a->view(rt, keep_x);
        // The left view must survive the evaluation of the right operand, as in
        // TypedCompare::truth; here b is asked each time.
        if (!b->quiet()) x = keep_text(x, keep_x);
        const std::string_view y = b->view(rt, keep_y);
        c = x.compare(y);
        c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if (operands == Type::double_) {
        const double x = a->real(rt);
        const double y = b->real(rt);
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        const std::int32_t x = a->whole(rt);
        const std::int32_t y = b->whole(rt);
        c = x < y ? -1 : (x > y ? 1 : 0);
    }
    bool r = false;
    switch (op) {
    case Op::eq:
        r = c == 0;
        break;
    case Op::ne:
        r = c != 0;
        break;
    case Op::lt:
        r = c < 0;
        break;
    case Op::le:
        r = c <= 0;
        break;
    case Op::gt:
        r = c > 0;
        break;
    case Op::ge:
        r = c >= 0;
        break;
    default:
        break;
    }
    return r ? -1 : 0;
}

std::string Concat::str(Runtime& rt) {
    // The left text is taken as an own string, not a view, so evaluating the right operand cannot
    // disturb it, and the right text is then appended to it.
    std::string x = a->str(rt);
    std::string keep;
    x += b->view(rt, keep);
    // A result of 32767 bytes is still allowed; 32768 fails.
    if (x.size() > 0x7FFF) fail(Error::string_too_long);
    return x;
}

std::int32_t round_to_integer(double v) {
    // Rounds before the range check. In the default rounding mode halves go to the even neighbour:
    // 2.5 gives 2 and 3.5 gives 4. So 32767.4 is accepted as 32767, while 32767.5 becomes 32768
    // and overflows.
    const double r = std::nearbyint(v);
    // Written as a negated in-range test so that a NaN, for which every comparison is false, also
    // fails instead of reaching the cast.
    if (!(r >= -32768.0 && r <= 32767.0)) fail(Error::overflow);
    return static_cast<std::int32_t>(r);
}

std::int32_t round_to_long(double v) {
    const double r = std::nearbyint(v);
    // Both limits are exact in a double, so the test is sharp: 2147483647.4 rounds to the largest
    // LONG and passes, 2147483647.5 rounds to 2147483648 and fails.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) fail(Error::overflow);
    return static_cast<std::int32_t>(r);
}

// Replaces matching assignments in place, so the number and positions of the statements in
// program.code do not change. A second run would find nothing more to do, as the new statements
// are no longer AssignGlobalWhole.
void specialise_sums(Program& program) {
    for (StmtPtr& s : program.code) {
        auto& stmt = *s;
        // The exact type is required: a class derived from AssignGlobalWhole could do more than a
        // plain store, and that would be lost in the replacement.
        if (typeid(stmt) != typeid(AssignGlobalWhole)) continue;
        auto& from = static_cast<AssignGlobalWhole&>(stmt);
        auto* sum = dynamic_cast<WholeBinary*>(from.value.get());
        if (sum == nullptr || (sum->op != Op::add && sum->op != Op::sub)) continue;
        // The left operand is read straight from its offset with no node call, so only the two
        // variable leaves qualify. The right operand may be anything, since sum_statement has a
        // form that evaluates it through its node.
        if (sum->a->leaf != Node::Leaf::integer && sum->a->leaf != Node::Leaf::long_) continue;
        if (from.type != Type::integer && from.type != Type::long_) continue;
        const bool integer = sum->type == Type::integer;
        StmtPtr made;
        if (sum->op == Op::add)
            made = integer ? sum_statement<Op::add, true>(from, *sum)
                           : sum_statement<Op::add, false>(from, *sum);
        else
            made = integer ? sum_statement<Op::sub, true>(from, *sum)
                           : sum_statement<Op::sub, false>(from, *sum);
        // This destroys the old statement, so `from` and any pointer to it are dead from here on.
        // The sum lives on inside the new statement.
        s = std::move(made);
    }
}

}  // namespace qbcall::host::basic
