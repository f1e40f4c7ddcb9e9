// Elements of one-dimensional arrays of numbers subscripted by a
// module-level variable, or by such a variable plus or minus a constant:
// a(j), a(j + 1), a(i - 1). These are the inner loops of sorts and sieves,
// and their element is found with a few loads and two tests: the subscript
// read in place and summed with no call, its range as the sum's type holds
// it, and one unsigned compare of subscript minus lower bound against the
// count the descriptor keeps for this (ArrayDesc::settle: 0 unless the
// array is dimensioned, has one dimension and lies in one piece below its
// segment's end and the top of the 1 MiB). Whatever does not pass (a
// subscript out of range, a sum that overflows, an array of another shape
// or not dimensioned) goes the general element's way, which evaluates the
// same subscript again (it only reads a variable) and raises the error it
// raises, at the same statement.
#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {
namespace {

template <Type T>
using Element = std::conditional_t<
    T == Type::integer, std::int16_t,
    std::conditional_t<T == Type::long_, std::int32_t, std::conditional_t<T == Type::single, float, double>>>;

// Index: the variable's type. Sum: the type of the subscript expression, in
// whose range the sum must lie (INTEGER j + 1 overflows past 32767 even
// where the array's bounds go further).
template <Type T, class Index, class Sum>
struct VectorElement final : TypedElement<Scope::global, T> {
    using Base = TypedElement<Scope::global, T>;
    using Value = Element<T>;
    static constexpr bool whole_type = T == Type::integer || T == Type::long_;
    std::uint16_t index_offset;
    std::int64_t addend;  // the constant, negated for a subtraction

    VectorElement(const ArrayRef& a, std::vector<NodePtr> idx, std::uint16_t offset, std::int64_t k)
        : Base(a, std::move(idx)), index_offset(offset), addend(k) {}

    // Where the element's bytes lie in the host; false for whatever the
    // general path must see.
    [[gnu::always_inline]] bool find(Runtime& rt, std::uint8_t*& at) const {
        const ArrayDesc& a = rt.global_arrays[this->array.index];
        const std::int64_t sum = std::int64_t{rt.fixed<Index>(index_offset)} + addend;
        const auto i = static_cast<std::uint64_t>(sum - a.lower[0]);
        if (static_cast<Sum>(sum) != sum || i >= a.vector_count) [[unlikely]]
            return false;
        at = a.vector_first + i * a.element_size;
        return true;
    }

    // The general paths, called out of line so that the fast ones save no
    // registers.
    [[gnu::noinline]] std::int32_t general_whole(Runtime& rt) { return Base::whole(rt); }
    [[gnu::noinline]] double general_real(Runtime& rt) { return Base::real(rt); }
    [[gnu::noinline]] void general_set_whole(Runtime& rt, std::int32_t v) { Base::set_whole(rt, v); }
    [[gnu::noinline]] void general_set_real(Runtime& rt, double v) { Base::set_real(rt, v); }

    // The element's value where the fast path finds it.
    [[gnu::always_inline]] bool load(Runtime& rt, Value& v) const {
        std::uint8_t* p;
        if (!find(rt, p)) [[unlikely]]
            return false;
        std::memcpy(&v, p, sizeof v);
        return true;
    }

    std::int32_t whole(Runtime& rt) override {
        if constexpr (whole_type)
            if (Value v; load(rt, v)) [[likely]]
                return v;
        return general_whole(rt);
    }
    double real(Runtime& rt) override {
        if constexpr (!whole_type)
            if (Value v; load(rt, v)) [[likely]]
                return v;
        return general_real(rt);
    }
    void set_whole(Runtime& rt, std::int32_t v) override {
        if constexpr (whole_type) {
            std::uint8_t* p;
            if (find(rt, p)) [[likely]] {
                const auto stored = static_cast<Value>(T == Type::integer ? check_integer(v) : v);
                std::memcpy(p, &stored, sizeof stored);
                return;
            }
        }
        general_set_whole(rt, v);
    }
    void set_real(Runtime& rt, double v) override {
        if constexpr (!whole_type) {
            std::uint8_t* p;
            if (find(rt, p)) [[likely]] {
                const auto stored = static_cast<Value>(check_real(v, T));
                std::memcpy(p, &stored, sizeof stored);
                return;
            }
        }
        general_set_real(rt, v);
    }
};

template <Type T, class Index>
LValuePtr make_for(const ArrayRef& array, std::vector<NodePtr>& indices, std::uint16_t offset, std::int64_t k,
                   Type sum) {
    if (sum == Type::integer)
        return std::make_unique<VectorElement<T, Index, std::int16_t>>(array, std::move(indices), offset, k);
    return std::make_unique<VectorElement<T, Index, std::int32_t>>(array, std::move(indices), offset, k);
}

template <Type T>
LValuePtr make_for(const ArrayRef& array, std::vector<NodePtr>& indices, const Node& variable, std::int64_t k,
                   Type sum) {
    if (variable.leaf == Node::Leaf::integer)
        return make_for<T, std::int16_t>(array, indices, variable.leaf_offset, k, sum);
    return make_for<T, std::int32_t>(array, indices, variable.leaf_offset, k, sum);
}

bool whole_variable(const Node& n) {
    return n.leaf == Node::Leaf::integer || n.leaf == Node::Leaf::long_;
}

}  // namespace

LValuePtr make_vector_element(Type t, const ArrayRef& array, std::vector<NodePtr>& indices) {
    if (array.scope != Scope::global || indices.size() != 1 || !is_numeric(t)) return nullptr;
    Node& index = *indices[0];
    const Node* variable = nullptr;
    std::int64_t k = 0;
    if (whole_variable(index)) {
        variable = &index;
    } else if (auto* sum = dynamic_cast<WholeBinary*>(&index);
               sum != nullptr && (sum->op == Op::add || sum->op == Op::sub) && whole_variable(*sum->a) &&
               sum->b->leaf == Node::Leaf::whole_constant) {
        variable = sum->a.get();
        k = static_cast<ConstWhole&>(*sum->b).value;
        if (sum->op == Op::sub) k = -k;
    } else {
        return nullptr;
    }
    switch (t) {
    case Type::integer:
        return make_for<Type::integer>(array, indices, *variable, k, index.type);
    case Type::long_:
        return make_for<Type::long_>(array, indices, *variable, k, index.type);
    case Type::single:
        return make_for<Type::single>(array, indices, *variable, k, index.type);
    default:
        break;
    }
    return make_for<Type::double_>(array, indices, *variable, k, index.type);
}

}  // namespace qbcall::host::basic
