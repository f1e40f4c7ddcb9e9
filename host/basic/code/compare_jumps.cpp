// IF, WHILE, DO and LOOP on a comparison of numbers (IF a(j) > a(j + 1),
// LOOP WHILE n < 100) as one statement of the operator and the operands'
// type: the operands are read through whole_of/real_of, in place where they
// are leaves, and the jump taken, with no call for the comparison node and
// no bool handed back through it. The comparison node stays the statement's
// own, as the general CondJump would hold it; the operands are read in the
// same order (left, then right), so errors and side effects come as before.
//
// A jump back to such a test (WEND, the LOOP of a DO WHILE, a GOTO to the
// test) then makes the test itself: JumpToCompare reads the comparison and
// leaves the loop or enters it again in one statement, one dispatch fewer a
// pass. It counts on the machine clock as the two statements do, and the
// program counter is the test's while the comparison runs, so an error in
// it is the test's (located there, RESUME runs the test again). A run that
// counts its statements, or one with an event waiting (which the statement
// loop handles before the test), takes the plain jump, and the test runs as
// a statement of its own.
#include <atomic>
#include <typeinfo>

#include "host/basic/code/nodes.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {
namespace {

template <Op O, Type T>
struct CompareJump final : Stmt {
    NodePtr cond;  // the comparison, which owns the operands
    Node* a;
    Node* b;
    bool when;
    std::size_t target;
    CompareJump(CondJump& from, Compare& c)
        : cond(std::move(from.cond)), a(c.a.get()), b(c.b.get()), when(from.when), target(from.target) {
        pos = from.pos;
    }
    void exec(Runtime& rt) override {
        bool truth = false;
        if constexpr (T == Type::long_) {
            const std::int32_t x = whole_of(*a, rt);
            truth = compare_op<O>(x, whole_of(*b, rt));
        } else {
            const double x = real_of(*a, rt);
            truth = compare_op<O>(x, real_of(*b, rt));
        }
        if (truth == when) rt.pc = target;
    }
};

template <Op O, Type T>
struct JumpToCompare final : Stmt {
    CompareJump<O, T>* test;
    std::size_t at;  // the test's place
    JumpToCompare(const Jump& from, CompareJump<O, T>& t) : test(&t), at(from.target) { pos = from.pos; }
    void exec(Runtime& rt) override {
        rt.pc = at;
        if (rt.statement_limit != 0 || rt.events.armed.load(std::memory_order_relaxed)) return;
        rt.machine->clock().work_cycles() += machine::timing::cost::statement;
        rt.pc = at + 1;
        test->exec(rt);
    }
};

template <Op O, Type T>
StmtPtr fused_jump(const Jump& j, Stmt& target) {
    auto* test = dynamic_cast<CompareJump<O, T>*>(&target);
    if (test == nullptr) return nullptr;
    return std::make_unique<JumpToCompare<O, T>>(j, *test);
}

template <Type T>
StmtPtr fused_jump(const Jump& j, Stmt& target) {
    StmtPtr s;
    if (!(s = fused_jump<Op::eq, T>(j, target)) && !(s = fused_jump<Op::ne, T>(j, target)) &&
        !(s = fused_jump<Op::lt, T>(j, target)) && !(s = fused_jump<Op::le, T>(j, target)) &&
        !(s = fused_jump<Op::gt, T>(j, target)))
        s = fused_jump<Op::ge, T>(j, target);
    return s;
}

template <Type T>
StmtPtr compare_jump(CondJump& j, Compare& c) {
    switch (c.op) {
    case Op::eq:
        return std::make_unique<CompareJump<Op::eq, T>>(j, c);
    case Op::ne:
        return std::make_unique<CompareJump<Op::ne, T>>(j, c);
    case Op::lt:
        return std::make_unique<CompareJump<Op::lt, T>>(j, c);
    case Op::le:
        return std::make_unique<CompareJump<Op::le, T>>(j, c);
    case Op::gt:
        return std::make_unique<CompareJump<Op::gt, T>>(j, c);
    case Op::ge:
        return std::make_unique<CompareJump<Op::ge, T>>(j, c);
    default:
        break;
    }
    return nullptr;
}

}  // namespace

void specialise_jumps(Program& program) {
    for (StmtPtr& s : program.code) {
        // Only a plain CondJump, not a statement derived from it. The
        // statement is bound first: typeid of an expression that calls a
        // function (the pointer's operator*) draws a warning from clang.
        auto& stmt = *s;
        if (typeid(stmt) != typeid(CondJump)) continue;
        auto& j = static_cast<CondJump&>(stmt);
        auto* c = dynamic_cast<Compare*>(j.cond.get());
        if (c == nullptr) continue;
        StmtPtr specialised;
        if (c->operands == Type::long_)
            specialised = compare_jump<Type::long_>(j, *c);
        else if (c->operands == Type::double_)
            specialised = compare_jump<Type::double_>(j, *c);
        if (specialised) s = std::move(specialised);
    }
    for (StmtPtr& s : program.code) {
        auto& stmt = *s;
        if (typeid(stmt) != typeid(Jump)) continue;
        const auto& j = static_cast<const Jump&>(stmt);
        if (j.target >= program.code.size()) continue;
        Stmt& target = *program.code[j.target];
        StmtPtr fused = fused_jump<Type::long_>(j, target);
        if (!fused) fused = fused_jump<Type::double_>(j, target);
        if (fused) s = std::move(fused);
    }
    specialise_sums(program);
}

}  // namespace qbcall::host::basic
