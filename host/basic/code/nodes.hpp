// The node and statement kinds the compiler builds. Each is small and does
// one thing, with every operand already resolved and typed.
#pragma once

#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/registry.hpp"
#include "host/basic/code/builtins.hpp"
#include "host/basic/code/commands.hpp"
#include "host/basic/code/parts.hpp"
#include "host/basic/run/run.hpp"

namespace qbcall::host::basic {

// A command with its arguments, already converted to their forms.
struct Command : Stmt {
    CommandRun run = nullptr;
    std::vector<NodePtr> args;
    void exec(Runtime& rt) override { run(rt, args); }
};

// ---- values -------------------------------------------------------------

struct ConstWhole : Node {
    std::int32_t value;
    ConstWhole(Type t, std::int32_t v) : Node(t), value(v) { leaf = Leaf::whole_constant; }
    std::int32_t whole(Runtime&) override { return value; }
    bool is_constant() const override { return true; }
    bool quiet() const override { return true; }
};

struct ConstReal : Node {
    double value;
    ConstReal(Type t, double v) : Node(t), value(v) { leaf = Leaf::real_constant; }
    double real(Runtime&) override { return value; }
    bool is_constant() const override { return true; }
    bool quiet() const override { return true; }
};

// The shared nodes of constants (shared_leaf): one for each type and value.
inline std::unique_ptr<ConstWhole> whole_constant(Type t, std::int32_t v) {
    return shared_leaf<ConstWhole>(0x100u | static_cast<std::uint64_t>(t), static_cast<std::uint32_t>(v), t,
                                   v);
}
inline std::unique_ptr<ConstReal> real_constant(Type t, double v) {
    return shared_leaf<ConstReal>(0x200u | static_cast<std::uint64_t>(t), std::bit_cast<std::uint64_t>(v), t,
                                  v);
}

struct ConstString : Node {
    std::string value;
    explicit ConstString(std::string v) : Node(Type::string), value(std::move(v)) {}
    std::string str(Runtime&) override { return value; }
    std::string_view view(Runtime&, std::string&) override { return value; }
    bool is_constant() const override { return true; }
    bool quiet() const override { return true; }
};

// A module-level variable's offset, read and written with no check
// (Runtime::fixed): the compiler never places one past FFF8h.
inline std::uint16_t fixed_offset(std::uint16_t offset) {
    if (offset > 0xFFF8) throw std::logic_error("a variable placed past FFF8h");
    return offset;
}

struct VarRef : LValue {
    Scope scope;
    std::uint16_t slot;  // offset (global), frame offset (local) or parameter index
    VarRef(Type t, Scope s, std::uint16_t sl) : LValue(t), scope(s), slot(sl) {}
    std::uint16_t address(Runtime& rt) override;
    FarAddress far_address(Runtime& rt) override { return {rt.segment, address(rt)}; }
    std::int32_t whole(Runtime& rt) override { return rt.load_whole(address(rt), type); }
    double real(Runtime& rt) override { return rt.load_real(address(rt), type); }
    std::string str(Runtime& rt) override { return rt.load_string(address(rt)); }
    std::string_view view(Runtime& rt, std::string& scratch) override {
        return rt.string_view(address(rt), scratch);
    }
    bool quiet() const override { return true; }
};

// The fast common case: an INTEGER or LONG at a fixed offset.
struct GlobalWhole : LValue {
    std::uint16_t offset;
    GlobalWhole(Type t, std::uint16_t off) : LValue(t), offset(fixed_offset(off)) {
        leaf = t == Type::integer ? Leaf::integer : Leaf::long_;
        leaf_offset = off;
    }
    std::uint16_t address(Runtime&) override { return offset; }
    FarAddress far_address(Runtime& rt) override { return {rt.segment, offset}; }
    std::int32_t whole(Runtime& rt) override {
        return type == Type::integer ? rt.fixed<std::int16_t>(offset) : rt.fixed<std::int32_t>(offset);
    }
    void set_whole(Runtime& rt, std::int32_t v) override { rt.store_fixed_whole(offset, type, v); }
    bool quiet() const override { return true; }
};

// A variable whose scope and type are its class: reading it is a load at
// an offset, with no switch on either. The builder makes these (or a
// GlobalWhole) for every scalar; VarRef is what the rest of the compiler
// sees of them.
template <Scope S, Type T>
struct TypedVar final : VarRef {
    explicit TypedVar(std::uint16_t sl) : VarRef(T, S, sl) {
        if constexpr (S == Scope::global && (T == Type::single || T == Type::double_)) {
            leaf = T == Type::single ? Leaf::single : Leaf::double_;
            leaf_offset = fixed_offset(sl);
        } else if constexpr (S == Scope::global && T == Type::string) {
            leaf = Leaf::string_;
            leaf_offset = fixed_offset(sl);
        }
    }
    std::uint16_t address(Runtime& rt) override {
        if constexpr (S == Scope::global)
            return slot;
        else if constexpr (S == Scope::local)
            return static_cast<std::uint16_t>(rt.frame->base + slot);
        else
            return rt.frame->params[slot];
    }
    FarAddress far_address(Runtime& rt) override { return {rt.segment, address(rt)}; }
    std::int32_t whole(Runtime& rt) override { return rt.load_whole(address(rt), T); }
    double real(Runtime& rt) override { return rt.load_real(address(rt), T); }
    std::string str(Runtime& rt) override { return rt.load_string(address(rt)); }
    std::string_view view(Runtime& rt, std::string& scratch) override {
        return rt.string_view(address(rt), scratch);
    }
    void set_whole(Runtime& rt, std::int32_t v) override { rt.store_whole(address(rt), T, v); }
    void set_real(Runtime& rt, double v) override { rt.store_real(address(rt), T, v); }
};

// The node for a scalar variable: a GlobalWhole or one of the TypedVars.
LValuePtr make_variable(Type t, Scope s, std::uint16_t slot);

// A whole-number or real operand's value: a leaf read in place, anything
// else asked through its node. The nodes above constants and variables
// (operators, comparisons, subscripts, assignments) read theirs this way.
[[gnu::always_inline]] inline std::int32_t whole_of(Node& n, Runtime& rt) {
    switch (n.leaf) {
    case Node::Leaf::whole_constant:
        return static_cast<ConstWhole&>(n).value;
    case Node::Leaf::integer:
        return rt.fixed<std::int16_t>(n.leaf_offset);
    case Node::Leaf::long_:
        return rt.fixed<std::int32_t>(n.leaf_offset);
    default:
        return n.whole(rt);
    }
}

[[gnu::always_inline]] inline double real_of(Node& n, Runtime& rt) {
    switch (n.leaf) {
    case Node::Leaf::real_constant:
        return static_cast<ConstReal&>(n).value;
    case Node::Leaf::single:
        return rt.fixed<float>(n.leaf_offset);
    case Node::Leaf::double_:
        return rt.fixed<double>(n.leaf_offset);
    default:
        return n.real(rt);
    }
}

// A string operand's text: a module-level variable's read where it lies
// with no call, anything else through its node's view().
[[gnu::always_inline]] inline std::string_view view_of(Node& n, Runtime& rt, std::string& scratch) {
    if (n.leaf == Node::Leaf::string_) return rt.fixed_string_view(n.leaf_offset, scratch);
    return n.view(rt, scratch);
}

struct ArrayElement : LValue {
    ArrayRef array;
    std::vector<NodePtr> indices;  // whole-number nodes
    ArrayElement(Type t, ArrayRef a, std::vector<NodePtr> idx)
        : LValue(t), array(a), indices(std::move(idx)) {}
    std::uint16_t address(Runtime& rt) override;
    FarAddress far_address(Runtime& rt) override;
    std::int32_t whole(Runtime& rt) override { return rt.load_whole(far_address(rt), type); }
    double real(Runtime& rt) override { return rt.load_real(far_address(rt), type); }
    std::string str(Runtime& rt) override { return rt.load_string(address(rt)); }
    std::string_view view(Runtime& rt, std::string& scratch) override {
        return rt.string_view(address(rt), scratch);
    }
    bool quiet() const override {
        for (const auto& i : indices)
            if (!i->quiet()) return false;
        return true;
    }
};

// An element of a one-dimensional array of numbers, with the array's scope
// and the element type as its class: the descriptor is found without a
// switch, the subscript read in place, the element loaded or stored with no
// type switch. make_element makes these where they fit, else an ArrayElement.
template <Scope S, Type T>
struct TypedElement : ArrayElement {
    TypedElement(ArrayRef a, std::vector<NodePtr> idx) : ArrayElement(T, a, std::move(idx)) {}
    ArrayDesc& descriptor(Runtime& rt) const {
        if constexpr (S == Scope::global)
            return rt.global_arrays[array.index];
        else if constexpr (S == Scope::local)
            return rt.frame->arrays[array.index];
        else
            return *rt.frame->array_params[array.index];
    }
    FarAddress locate(Runtime& rt) const {
        const ArrayDesc& a = descriptor(rt);
        if (!a.allocated || a.dims != 1) fail(Error::subscript_out_of_range);
        const std::int64_t i = std::int64_t{whole_of(*indices[0], rt)} - a.lower[0];
        if (i < 0 || i >= a.count[0]) fail(Error::subscript_out_of_range);
        return {a.segment,
                static_cast<std::uint16_t>(a.data + static_cast<std::uint32_t>(i) * a.element_size)};
    }
    FarAddress far_address(Runtime& rt) override { return locate(rt); }
    std::int32_t whole(Runtime& rt) override { return rt.load_whole(locate(rt), T); }
    double real(Runtime& rt) override { return rt.load_real(locate(rt), T); }
    void set_whole(Runtime& rt, std::int32_t v) override { rt.store_whole(locate(rt), T, v); }
    void set_real(Runtime& rt, double v) override { rt.store_real(locate(rt), T, v); }
};

LValuePtr make_element(Type t, const ArrayRef& array, std::vector<NodePtr> indices);

// The element node for a(j) and a(j + k), a module-level array indexed by a
// module-level INTEGER or LONG variable, plus or minus a constant
// (vector_elements.cpp); null for any other element.
LValuePtr make_vector_element(Type t, const ArrayRef& array, std::vector<NodePtr>& indices);

// A parenthesised variable: a value, never passed by reference.
struct Paren : Node {
    NodePtr inner;
    explicit Paren(NodePtr n) : Node(n->type), inner(std::move(n)) {}
    std::int32_t whole(Runtime& rt) override { return inner->whole(rt); }
    double real(Runtime& rt) override { return inner->real(rt); }
    std::string str(Runtime& rt) override { return inner->str(rt); }
    std::string_view view(Runtime& rt, std::string& scratch) override { return inner->view(rt, scratch); }
    bool quiet() const override { return inner->quiet(); }
};

// ---- conversions ----------------------------------------------------------

struct WholeToReal : Node {
    NodePtr a;
    WholeToReal(Type t, NodePtr n) : Node(t), a(std::move(n)) {}
    double real(Runtime& rt) override { return whole_of(*a, rt); }
    bool quiet() const override { return a->quiet(); }
};

struct RealToWhole : Node {
    NodePtr a;
    RealToWhole(Type t, NodePtr n) : Node(t), a(std::move(n)) {}
    std::int32_t whole(Runtime& rt) override {
        const double v = real_of(*a, rt);
        return type == Type::integer ? round_to_integer(v) : round_to_long(v);
    }
    bool quiet() const override { return a->quiet(); }
};

struct LongToInteger : Node {
    NodePtr a;
    explicit LongToInteger(NodePtr n) : Node(Type::integer), a(std::move(n)) {}
    std::int32_t whole(Runtime& rt) override { return check_integer(a->whole(rt)); }
    bool quiet() const override { return a->quiet(); }
};

struct DoubleToSingle : Node {
    NodePtr a;
    explicit DoubleToSingle(NodePtr n) : Node(Type::single), a(std::move(n)) {}
    double real(Runtime& rt) override { return check_real(a->real(rt), Type::single); }
    bool quiet() const override { return a->quiet(); }
};

// ---- operators --------------------------------------------------------------

struct WholeBinary : Node {
    Op op;
    NodePtr a, b;
    WholeBinary(Type t, Op o, NodePtr x, NodePtr y) : Node(t), op(o), a(std::move(x)), b(std::move(y)) {}
    std::int32_t whole(Runtime& rt) override;
    bool quiet() const override { return a->quiet() && b->quiet(); }
};

struct RealBinary : Node {
    Op op;
    NodePtr a, b;
    RealBinary(Type t, Op o, NodePtr x, NodePtr y) : Node(t), op(o), a(std::move(x)), b(std::move(y)) {}
    double real(Runtime& rt) override;
    bool quiet() const override { return a->quiet() && b->quiet(); }
};

// The operator nodes the builder makes: each operator (and, for whole
// numbers, a constant right operand) is a class of its own deriving from
// the node above, so evaluating one is a call per operand and no switch.
NodePtr make_whole_binary(Type t, Op op, NodePtr a, NodePtr b);
NodePtr make_real_binary(Type t, Op op, NodePtr a, NodePtr b);

// Comparisons give INTEGER -1 or 0; the operands' common type picks the kind.
struct Compare : Node {
    Op op;
    Type operands;
    NodePtr a, b;
    Compare(Op o, Type t, NodePtr x, NodePtr y)
        : Node(Type::integer), op(o), operands(t), a(std::move(x)), b(std::move(y)) {}
    std::int32_t whole(Runtime& rt) override;
    bool quiet() const override { return a->quiet() && b->quiet(); }
};

NodePtr make_compare(Op op, Type operands, NodePtr a, NodePtr b);

template <Op O, class V>
bool compare_op(V x, V y) {
    if constexpr (O == Op::eq) return x == y;
    if constexpr (O == Op::ne) return x != y;
    if constexpr (O == Op::lt) return x < y;
    if constexpr (O == Op::le) return x <= y;
    if constexpr (O == Op::gt) return x > y;
    return x >= y;
}

struct Concat : Node {
    NodePtr a, b;
    Concat(NodePtr x, NodePtr y) : Node(Type::string), a(std::move(x)), b(std::move(y)) {}
    std::string str(Runtime& rt) override;
    bool quiet() const override { return a->quiet() && b->quiet(); }
};

struct Negate : Node {
    NodePtr a;
    Negate(Type t, NodePtr n) : Node(t), a(std::move(n)) {}
    std::int32_t whole(Runtime& rt) override {
        const std::int64_t v = -static_cast<std::int64_t>(a->whole(rt));
        return type == Type::integer ? check_integer(static_cast<std::int32_t>(v)) : check_long(v);
    }
    double real(Runtime& rt) override { return -a->real(rt); }
    bool quiet() const override { return a->quiet(); }
};

struct Not : Node {
    NodePtr a;
    Not(Type t, NodePtr n) : Node(t), a(std::move(n)) {}
    std::int32_t whole(Runtime& rt) override { return ~a->whole(rt); }
    bool quiet() const override { return a->quiet(); }
};

// ---- calls ----------------------------------------------------------------

// One argument of a procedure or library call: passed by reference when it
// is a variable of the wanted type, otherwise through a temporary copy.
struct Argument {
    LValue* direct = nullptr;  // points into value when passed by reference
    NodePtr value;
    Type temp_type = Type::integer;
    bool array = false;
    bool by_value = false;  // the INTEGER's value is pushed instead of an offset
    ArrayRef array_ref;
    LValue* copy_back = nullptr;  // a STRING * n passed through a temporary (owned by value)
    // A constant passed to a library routine: its place in the program's
    // constant area (constant_bytes 0: none), and whether the routine may
    // write it, so that it is written afresh from the image before each call.
    std::uint16_t constant_at = 0;
    std::uint16_t constant_bytes = 0;
    bool constant_written = false;
};

struct ProcCall {
    const Procedure* proc = nullptr;
    std::vector<Argument> args;
    // Runs the procedure; for a FUNCTION, reads its value through the callback
    // before the frame goes.
    template <class Result>
    void invoke(Runtime& rt, Result&& result) const;
};

struct FunctionCall : Node {
    ProcCall call;
    explicit FunctionCall(Type t) : Node(t) {}
    std::int32_t whole(Runtime& rt) override;
    double real(Runtime& rt) override;
    std::string str(Runtime& rt) override;
};

// A built-in function applied to its arguments, already converted to the
// rule's forms.
struct BuiltinCall : Node {
    const BuiltinRule* rule;
    std::vector<NodePtr> args;  // null where an optional argument was left out
    std::vector<LValue*> refs;  // VARPTR, VARSEG, SADD: the variable itself (owned by args)
    ArrayRef array;             // LBOUND, UBOUND
    // Whether every argument after the first is quiet (so a view of the
    // first outlives their evaluation); worked out at the first call.
    enum class Rest : std::uint8_t { unknown, quiet, general } rest = Rest::unknown;
    BuiltinCall(Type t, const BuiltinRule& r) : Node(t), rule(&r) {}
    std::int32_t whole(Runtime& rt) override { return rule->whole(rt, *this); }
    double real(Runtime& rt) override { return rule->real(rt, *this); }
    std::string str(Runtime& rt) override { return rule->str(rt, *this); }
    std::string_view view(Runtime& rt, std::string& scratch) override {
        return rule->view != nullptr ? rule->view(rt, *this, scratch) : Node::view(rt, scratch);
    }
};

// ---- statements -------------------------------------------------------------

struct Assign : Stmt {
    LValuePtr target;
    NodePtr value;  // already of the target's type class
    void exec(Runtime& rt) override;
};

// A string into a variable (not a STRING * n): the source's text where it
// lies goes straight into the new block. The target is a module-level
// variable at `descriptor` (target null) or a local or parameter.
struct AssignString : Stmt {
    LValuePtr target;
    std::uint16_t descriptor = 0;
    NodePtr value;
    void exec(Runtime& rt) override;
};

// a$ = x + y into such a variable: both pieces copied into the new block,
// with no text made in between.
struct AssignConcat : Stmt {
    LValuePtr target;
    std::uint16_t descriptor = 0;
    NodePtr head, tail;
    bool tail_quiet = false;  // the head's view outlives the tail's evaluation
    void exec(Runtime& rt) override;
};

// A number into a variable or element of a whole or a real type.
struct AssignWhole : Stmt {
    LValuePtr target;
    NodePtr value;  // of the target's type class
    void exec(Runtime& rt) override { target->set_whole(rt, whole_of(*value, rt)); }
};
struct AssignReal : Stmt {
    LValuePtr target;
    NodePtr value;
    void exec(Runtime& rt) override { target->set_real(rt, real_of(*value, rt)); }
};

struct AssignGlobalWhole : Stmt {
    std::uint16_t offset;
    Type type;
    NodePtr value;
    void exec(Runtime& rt) override { rt.store_fixed_whole(offset, type, whole_of(*value, rt)); }
};

// A SINGLE or DOUBLE at a fixed offset.
struct AssignGlobalReal : Stmt {
    std::uint16_t offset;
    Type type;
    NodePtr value;
    void exec(Runtime& rt) override {
        const double v = real_of(*value, rt);
        if (type == Type::single)
            rt.set_fixed(offset, static_cast<float>(check_real(v, Type::single)));
        else
            rt.set_fixed(offset, check_real(v, Type::double_));
    }
};

// s$ = s$ + tail: grows the text where it lies when it can.
struct AppendString : Stmt {
    LValuePtr target;
    NodePtr tail;
    void exec(Runtime& rt) override;
};

struct Jump : Stmt {
    std::size_t target = 0;
    void exec(Runtime& rt) override { rt.pc = target; }
};

struct CondJump : Stmt {
    NodePtr cond;       // whole
    bool when = false;  // jump when the condition is true (or when false)
    std::size_t target = 0;
    void exec(Runtime& rt) override {
        if (cond->truth(rt) == when) rt.pc = target;
    }
};

// Once a program's jumps are all resolved, each CondJump on a comparison of
// numbers becomes a statement of that operator and type which reads the
// two operands itself (compare_jumps.cpp): no call for the comparison.
void specialise_jumps(Program& program);
// And each `x = a + b` or `x = a - b` into a module-level INTEGER or LONG
// whose `a` is one becomes a statement that makes the sum itself
// (run_expressions.cpp): no call for the sum, the leaves read in place.
void specialise_sums(Program& program);

// The entry test of a FOR loop; its NEXT is a ForNext pointing here. The
// entry holds the variable, the limit and the step (each a constant or a
// hidden slot). A whole-number variable at a fixed offset with such a
// limit and step takes a path without node calls, worked out at the loop's
// first pass.
struct ForStep : Stmt {
    LValuePtr var;
    NodePtr limit, step;     // of the variable's type
    std::size_t target = 0;  // past NEXT, when no pass is due
    void exec(Runtime& rt) override;
    // The test at entry (initial) or the step and test of NEXT; the loop
    // goes on to `to` (NEXT: the body) or not (entry: past NEXT).
    void advance(Runtime& rt, bool initial, std::size_t to);

    // The fast form, set by the entry's first pass: an INTEGER or LONG
    // variable at a fixed offset, its limit and step constants or fixed too.
    enum class Form : std::uint8_t { unknown, integer_fixed, long_fixed, general } form = Form::unknown;
    // NEXT in the fixed form.
    template <bool Integer>
    void next_fixed(Runtime& rt, std::size_t to);
    struct Operand {
        std::int32_t value = 0;    // the constant
        std::uint16_t offset = 0;  // else the slot
        bool constant = false;
    };
    std::uint16_t var_offset = 0;
    Operand fixed_limit, fixed_step;
    void classify();
};

// NEXT: a step of its loop and the test; small, as a long program has as
// many of these as loops.
struct ForNext : Stmt {
    ForStep* head = nullptr;  // the loop's entry
    std::size_t target = 0;   // the loop body
    void exec(Runtime& rt) override;
};

// ON n GOTO / GOSUB: the n-th label; past the list (or 0), the next statement.
struct OnJump : Stmt {
    NodePtr selector;  // whole
    std::vector<std::size_t> targets;
    bool gosub = false;
    void exec(Runtime& rt) override;
};

struct Gosub : Stmt {
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};
struct Return : Stmt {
    void exec(Runtime& rt) override;
};
// RETURN label: the GOSUB is over, and the program goes on at the label.
struct ReturnTo : Stmt {
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};
struct ProcExit : Stmt {
    void exec(Runtime& rt) override { rt.returning = true; }
};
struct End : Stmt {
    void exec(Runtime&) override { throw ProgramEnd{}; }
};

struct CallProc : Stmt {
    ProcCall call;
    void exec(Runtime& rt) override;
};

struct CallLibrary : Stmt {
    const frame::RoutineInfo* routine = nullptr;
    std::vector<Argument> args;
    void exec(Runtime& rt) override;
    // Worked out at the first run: when every argument is a module-level
    // variable passed by reference or a constant of the constant area, the
    // offsets pushed never change, and the call pushes them as compiled
    // code pushes constant offsets. The constants the routine may write
    // (`rewritten` of them, their argument indices first in the list) are
    // written afresh from the image before each call.
    enum class Plan : std::uint8_t { unknown, fixed, general } plan = Plan::unknown;
    std::uint8_t rewritten = 0;
    frame::ArgOffsets fixed_offsets{};
    std::array<std::uint8_t, frame::max_args> rewrite{};
};

struct Print : Stmt {
    NodePtr file;  // whole: PRINT #n; null: the screen
    std::vector<PrintItem> items;
    bool newline = true;
    void exec(Runtime& rt) override;
    // Whether every item is quiet, so the cursor is fetched once for the
    // statement rather than around each item (set at the first run).
    enum class Items : std::uint8_t { unknown, quiet, general } items_kind = Items::unknown;
};

struct DefSeg : Stmt {
    NodePtr segment;  // whole; null: back to the data segment
    void exec(Runtime& rt) override;
};

struct Swap : Stmt {
    LValuePtr a, b;  // of one type
    void exec(Runtime& rt) override;
};

// MID$(s$, start[, count]) = text: overwrites characters where they lie.
struct MidAssign : Stmt {
    LValuePtr target;
    NodePtr start, count;  // whole; count null: as many as fit
    NodePtr text;
    void exec(Runtime& rt) override;
};

// INPUT and LINE INPUT from the keyboard.
struct Input : Stmt {
    NodePtr file;  // whole: INPUT #n / LINE INPUT #n; null: the keyboard
    std::string prompt;
    bool question = true;  // "? " after the prompt
    bool line = false;     // LINE INPUT: the whole line into one string
    std::vector<LValuePtr> targets;
    void exec(Runtime& rt) override;
};

// PRINT USING format; values [;]
struct PrintUsing : Stmt {
    NodePtr file;    // whole: PRINT #n, USING; null: the screen
    NodePtr format;  // string
    std::vector<NodePtr> values;
    bool newline = true;
    void exec(Runtime& rt) override;
};

// WRITE [values]: numbers without blanks, strings in quotes, commas between.
struct Write : Stmt {
    NodePtr file;  // whole: WRITE #n; null: the screen
    std::vector<NodePtr> values;
    void exec(Runtime& rt) override;
};

// Where a DATA statement stands; nothing to do when reached.
struct DataPlace : Stmt {
    void exec(Runtime&) override {}
};

// READ variable {',' variable}: the next DATA items.
struct Read : Stmt {
    std::vector<LValuePtr> targets;
    void exec(Runtime& rt) override;
};

// RESTORE [label]: READ starts again at the first DATA item at or after the
// label (or of the program).
struct Restore : Stmt {
    bool to_label = false;
    std::size_t target = 0;  // the label's statement index
    void exec(Runtime& rt) override;
};

// ON ERROR GOTO label | ON ERROR GOTO 0
struct OnError : Stmt {
    bool off = false;        // GOTO 0: trapping ends (inside a handler, the error stops the run)
    std::size_t target = 0;  // the handler's statement index
    void exec(Runtime& rt) override;
};

// RESUME | RESUME NEXT | RESUME label
struct Resume : Stmt {
    enum Where { again, next, label } where = again;
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// ERROR n: raises error n as if it had happened.
struct RaiseError : Stmt {
    NodePtr code;  // whole
    void exec(Runtime& rt) override;
};

struct DimArray : Stmt {
    ArrayRef array;
    std::vector<std::pair<NodePtr, NodePtr>> bounds;  // lower (null: OPTION BASE), upper
    std::int32_t base = 0;
    bool redim = false;  // REDIM: an array already there is freed and made anew
    void exec(Runtime& rt) override;
};

// ERASE array {',' array}: a dynamic array is freed, a static one cleared.
struct Erase : Stmt {
    std::vector<std::pair<ArrayRef, bool>> arrays;  // the array, whether it is static
    void exec(Runtime& rt) override;
};

// A dynamic array's storage is made and given back here; its strings' texts
// are freed with it.
void allocate_array(Runtime& rt, ArrayDesc& desc);
void free_array(Runtime& rt, ArrayDesc& desc);

}  // namespace qbcall::host::basic

namespace qbcall::host::basic {

LValuePtr clone_lvalue(const LValue& v);
bool same_variable(const LValue& a, const LValue& b);

// ---- files (files.cpp)

// OPEN name FOR mode [ACCESS ...] [LOCK ...] AS [#]n [LEN = r], or the short
// form OPEN mode$, [#]n, name [, r], whose mode is a text known only at run time.
struct OpenStmt : Stmt {
    NodePtr name;       // string
    NodePtr mode_text;  // string, the short form; else mode
    FileMode mode = FileMode::random;
    NodePtr number;  // whole
    int access = -1;
    std::uint8_t share = 0;
    NodePtr record_length;  // whole, or null
    void exec(Runtime& rt) override;
};

// CLOSE [[#]n {, [#]n}]: without numbers, every file.
struct CloseStmt : Stmt {
    std::vector<NodePtr> numbers;  // whole
    void exec(Runtime& rt) override;
};

// GET|PUT [#]n [, [record] [, variable]]: the variable's bytes at a record
// (RANDOM) or byte position (BINARY), or at the file pointer.
struct RecordStmt : Stmt {
    bool put = false;
    NodePtr number;  // whole
    NodePtr record;  // whole, or null
    LValuePtr target;
    // Known with the target: a variable-length string moves as its text,
    // anything else as its `size` bytes.
    bool text = false;
    std::uint16_t size = 0;
    void exec(Runtime& rt) override;
};

// SEEK [#]n, position: the next record (RANDOM) or byte (else), from 1.
struct SeekStmt : Stmt {
    NodePtr number, position;  // whole
    void exec(Runtime& rt) override;
};

// LOCK | UNLOCK [#]n [, {record | [first] TO last}]
struct LockStmt : Stmt {
    NodePtr number, first, last;  // whole; first and last may be null
    bool unlock = false;
    void exec(Runtime& rt) override;
};

// ON TIMER(n) GOSUB label: the handler and the interval in seconds.
struct OnTimer : Stmt {
    NodePtr seconds;  // whole
    std::size_t target = 0;
    void exec(Runtime& rt) override;
};

// TIMER ON | OFF | STOP
struct TimerSwitch : Stmt {
    TimerEvent::State state = TimerEvent::State::on;
    void exec(Runtime& rt) override;
};

// What PRINT shows for a value (a number with its blanks), WRITE's line
// without its end, and INPUT's store of a field into a variable.
std::string value_text(Runtime& rt, Node& e);
std::string write_text(Runtime& rt, const std::vector<NodePtr>& values);
void store_value(Runtime& rt, LValue& target, const std::string& text);
void print_to_file(Runtime& rt, Print& p);
void input_from_file(Runtime& rt, Input& s);

}  // namespace qbcall::host::basic
