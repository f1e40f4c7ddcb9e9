// IF, WHILE, DO and LOOP on a comparison of numbers (IF a(j) > a(j + 1),
// LOOP WHILE n < 100) as one statement of the operator and the operands'
// type: the operands are read through whole_of/real_of, in place where they
// are leaves, and the jump taken, with no call for the comparison node and
// no bool handed back through it. The comparison node stays the statement's
// own, as the general CondJump would hold it; the operands are read in the
// same order (left, then right), so errors and side effects come as before.
#include <typeinfo>

#include "host/basic/code/nodes.hpp"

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
}

}  // namespace qbcall::host::basic
