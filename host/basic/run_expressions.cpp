// Evaluation of variables, array elements and operators.
#include <cmath>

#include "host/basic/nodes.hpp"

namespace qbcall::host::basic {

// The three base evaluators are fallbacks: a node overrides the one matching its type. Reaching
// one means the tree was built with the wrong type, so it throws std::logic_error instead of a
// numbered BASIC error.
std::int32_t Node::whole(Runtime&) {
    throw std::logic_error("not a whole-number node");
}
double Node::real(Runtime&) {
    throw std::logic_error("not a real-number node");
}
std::string Node::str(Runtime&) {
    throw std::logic_error("not a string node");
}

// A local's slot is relative to the frame's base, while a parameter's slot indexes a table that
// already holds addresses, so a parameter resolves to whatever location the caller bound.
std::uint16_t VarRef::address(Runtime& rt) {
    switch (scope) {
    case Scope::global:
        return slot;
    case Scope::local:
        return static_cast<std::uint16_t>(rt.frame->base + slot);
    case Scope::param:
        return rt.frame->params[slot];
    }
    return slot;
}

// Returns the descriptor itself, not a copy. A parameter entry is a pointer, so changes made
// through it reach the array it was bound to.
ArrayDesc& ArrayRef::get(Runtime& rt) const {
    switch (scope) {
    case Scope::global:
        return rt.global_arrays[index];
    case Scope::local:
        return rt.frame->arrays[index];
    case Scope::param:
        return *rt.frame->array_params[index];
    }
    return rt.global_arrays[index];
}

FarAddress LValue::far_address(Runtime& rt) {
    return {rt.segment, address(rt)};
}

// Subscripts are evaluated and checked left to right, so a bad one raises error 9 before later
// ones are evaluated.
FarAddress ArrayElement::far_address(Runtime& rt) {
    ArrayDesc& a = array.get(rt);
    if (!a.allocated || a.dims != indices.size()) fail(9);
    std::uint32_t linear = 0;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        // Subtracted in 64 bits, because a large subscript minus a negative lower bound can exceed
        // 32 bits.
        const std::int64_t i = std::int64_t{indices[d]->whole(rt)} - a.lower[d];
        if (i < 0 || i >= a.count[d]) fail(9);
        // The last subscript varies fastest: with counts 3 and 4, zero-based subscripts 2 and 1
        // give 2 * 4 + 1 = 9.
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

// Works in 64 bits so that no sum, difference or product of two 32-bit operands overflows before
// the range check at the end.
std::int32_t WholeBinary::whole(Runtime& rt) {
    const std::int64_t x = a->whole(rt);
    const std::int64_t y = b->whole(rt);
    std::int64_t r = 0;
    switch (op) {
    case Op::add:
        r = x + y;
        break;
    case Op::sub:
        r = x - y;
        break;
    case Op::mul:
        r = x * y;
        break;
    case Op::idiv:
        if (y == 0) fail(11);
        // Division truncates toward zero and the remainder takes the dividend's sign: -7 and 2
        // give -3 and -1.
        r = x / y;
        break;
    case Op::mod:
        if (y == 0) fail(11);
        r = x % y;
        break;
    case Op::and_:
        // The bitwise cases return at once, since their results cannot leave the operands' range.
        return static_cast<std::int32_t>(x & y);
    case Op::or_:
        return static_cast<std::int32_t>(x | y);
    case Op::xor_:
        return static_cast<std::int32_t>(x ^ y);
    case Op::eqv:
        return static_cast<std::int32_t>(~(x ^ y));
    case Op::imp:
        return static_cast<std::int32_t>(~x | y);
    default:
        break;
    }
    if (type == Type::integer) {
        if (r < -32768 || r > 32767) fail(6);
        return static_cast<std::int32_t>(r);
    }
    return check_long(r);
}

double RealBinary::real(Runtime& rt) {
    const double x = a->real(rt);
    const double y = b->real(rt);
    double r = 0;
    switch (op) {
    case Op::add:
        r = x + y;
        break;
    case Op::sub:
        r = x - y;
        break;
    case Op::mul:
        r = x * y;
        break;
    case Op::div:
        if (y == 0) fail(11);
        r = x / y;
        break;
    case Op::pow:
        // Tested before std::pow, whose infinity would otherwise be reported by check_real as
        // overflow (6) instead of division by zero (11).
        if (x == 0 && y < 0) fail(11);
        if (x < 0 && y != std::floor(y)) fail(5);
        r = std::pow(x, y);
        break;
    default:
        break;
    }
    return check_real(r, type);
}

// The branch follows the operands' type, not the result's. All three reduce to -1, 0 or 1, so one
// switch serves every type.
std::int32_t Compare::whole(Runtime& rt) {
    int c = 0;
    if (operands == Type::string) {
        const std::string x = a->str(rt);
        const std::string y = b->str(rt);
        // Compares by byte value, and a prefix sorts first: "AB" is less than "ABC".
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
    // True is -1, all bits set, so the bitwise operators also work as logical ones.
    return r ? -1 : 0;
}

std::string Concat::str(Runtime& rt) {
    std::string x = a->str(rt);
    x += b->str(rt);
    if (x.size() > 0x7FFF) fail(15);
    return x;
}

std::int32_t round_to_integer(double v) {
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const double r = std::nearbyint(v);
    // Checked after rounding, so 32767.4 passes and 32767.5 fails. The negated test also rejects
    // NaN.
    if (!(r >= -32768.0 && r <= 32767.0)) fail(6);
    return static_cast<std::int32_t>(r);
}

std::int32_t round_to_long(double v) {
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) fail(6);
    return static_cast<std::int32_t>(r);
}

// Narrowing to single both rounds the value and exposes overflow: 1E39 is finite as a double but
// infinite as a float, hence error 6.
double check_real(double v, Type t) {
    if (std::isnan(v)) fail(5);
    if (t == Type::single) {
        const float f = static_cast<float>(v);
        if (std::isinf(f)) fail(6);
        return f;
    }
    if (std::isinf(v)) fail(6);
    return v;
}

}  // namespace qbcall::host::basic
