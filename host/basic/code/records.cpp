// Records and fixed-length strings at run time: bytes in the data segment,
// read and written through the machine's memory.
#include "host/basic/code/records.hpp"

#include <algorithm>
#include <cstring>

namespace qbcall::host::basic {

// Moves the bytes of records, fixed-length strings and FIELD buffers between places in the
// machine's memory. A variable is first resolved to a far address, and its size, taken from its
// shape or its type, then bounds the copy, fill or swap done there. Text stored into a
// fixed-length variable is cut or padded to fit, so its size never changes. Variable-length
// strings go through descriptors instead, and FIELD points those straight into the file's buffer.
std::uint16_t storage_size(Type t, const Shape& s) {
    if (s.record != nullptr) return s.record->size;
    if (t == Type::string && s.length != 0) return s.length;
    return size_of(t);
}

Located* located(Node& n) {
    return dynamic_cast<Located*>(&n);
}

// A Located carries its own shape, so it answers for itself; the type alone would not tell the
// length of a STRING * n or a record.
std::uint16_t variable_size(const LValue& v) {
    if (const auto* l = dynamic_cast<const Located*>(&v)) return l->size();
    return size_of(v.type);
}

LValuePtr located_variable(LValuePtr plain, Type t, const Shape& shape) {
    if (shape.plain()) return plain;
    auto l = std::make_unique<Located>(t, shape, std::move(plain), 0);
    // plain was moved from on the line above, so the position has to be read through base.
    l->pos = l->base->pos;
    return l;
}

// An element with a shape is typed as a record even when it is a STRING * n. Code that tests for
// Type::string, as CHAIN does, then takes the elements as raw bytes and not as descriptors.
void set_element(ArrayDesc& shape, const ArrayRef& ref) {
    shape.type = ref.shape.plain() ? ref.type : Type::record;
    shape.element_size = storage_size(ref.type, ref.shape);
}

void copy_bytes(Runtime& rt, FarAddress to, FarAddress from, std::uint16_t count) {
    // Where neither side wraps in its segment, one host move.
    machine::Memory& memory = rt.machine->memory();
    const auto source = memory.run(from.segment, from.offset, count);
    const auto target = memory.run(to.segment, to.offset, count);
    if (source.size() == count && target.size() == count) [[likely]] {
        // memmove, because the two ranges may overlap.
        std::memmove(target.data(), source.data(), count);
        return;
    }
    const host::SegmentView dst = rt.view_of(to.segment);
    const host::SegmentView src = rt.view_of(from.segment);
    // Byte by byte in the direction that keeps an overlapping source intact.
    if (to.segment != from.segment || to.offset <= from.offset) {
        // Copying 4 bytes from offset 10 to 8 reads offset 10 at i = 0, before i = 2 overwrites
        // it.
        for (std::uint16_t i = 0; i < count; ++i)
            dst.set_byte(static_cast<std::uint16_t>(to.offset + i),
                         src.byte(static_cast<std::uint16_t>(from.offset + i)));
    } else {
        // Copying 3 bytes from offset 10 to 11 goes 12, 11, 10; upwards, byte 10 would be
        // repeated. The test comes before the decrement, so i runs from count - 1 to 0 and a count
        // of 0 copies nothing.
        for (std::uint16_t i = count; i-- > 0;)
            dst.set_byte(static_cast<std::uint16_t>(to.offset + i),
                         src.byte(static_cast<std::uint16_t>(from.offset + i)));
    }
}

// The cast is unchecked: value must be an LValue, and at least as large as target, whose size sets
// the count.
void copy_record(Runtime& rt, LValue& target, Node& value) {
    auto& from = static_cast<LValue&>(value);
    copy_bytes(rt, target.far_address(rt), from.far_address(rt), variable_size(target));
}

// Writes to the address saved before the procedure ran, so an index the procedure changed does not
// redirect the store. copy is the temporary string's descriptor, which must not be released yet;
// fixed must be a Located.
void copy_back(Runtime& rt, LValue& fixed, FarAddress at, std::uint16_t copy) {
    static_cast<Located&>(fixed).store_text_at(rt, at, rt.load_string(copy));
}

std::string Located::str(Runtime& rt) {
    const FarAddress at = far_address(rt);
    const host::SegmentView v = rt.view_of(at.segment);
    const std::uint16_t n = size();
    std::string text(n, '\0');
    for (std::uint16_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(v.byte(static_cast<std::uint16_t>(at.offset + i)));
    return text;
}

std::string_view Located::view(Runtime& rt, std::string& scratch) {
    const FarAddress at = far_address(rt);
    const std::uint16_t n = size();
    // Points into memory when the bytes can be had as one run, else into scratch; the result is
    // good only while that storage stays unchanged.
    if (const char* p = rt.view_of(at.segment).text(at.offset, n)) return {p, n};
    scratch = str(rt);
    return scratch;
}

// With a size of 5, "AB" is stored as "AB" and three blanks, "ABCDEFG" as "ABCDE".
void Located::store_text_at(Runtime& rt, FarAddress at, std::string_view text) const {
    const host::SegmentView v = rt.view_of(at.segment);
    const std::uint16_t n = size();
    for (std::uint16_t i = 0; i < n; ++i)
        v.set_byte(static_cast<std::uint16_t>(at.offset + i),
                   i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{' '});
}

// Both addresses are resolved before a byte moves, so the swap cannot alter where either operand
// lies.
void SwapBytes::exec(Runtime& rt) {
    const FarAddress pa = a->far_address(rt);
    const FarAddress pb = b->far_address(rt);
    const host::SegmentView va = rt.view_of(pa.segment);
    const host::SegmentView vb = rt.view_of(pb.segment);
    for (std::uint16_t i = 0; i < size; ++i) {
        const auto oa = static_cast<std::uint16_t>(pa.offset + i);
        const auto ob = static_cast<std::uint16_t>(pb.offset + i);
        const std::uint8_t x = va.byte(oa);
        va.set_byte(oa, vb.byte(ob));
        vb.set_byte(ob, x);
    }
}

namespace {

// Text of exactly the target's length, written where the target's bytes
// are: a STRING * n's own, or a variable-length string's text in place (so
// a FIELD variable keeps pointing into its buffer).
void store_justified(Runtime& rt, LValue& target, std::string_view text) {
    if (located(target) != nullptr) {
        target.store_text(rt, text);
        return;
    }
    // Only the text bytes are written and the descriptor stays as it is, so text must already have
    // the string's exact length.
    const std::uint16_t at = rt.vars.string_offset(target.address(rt));
    for (std::size_t i = 0; i < text.size(); ++i)
        rt.vars.set_byte(static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(text[i]));
}

}  // namespace

// Edits a copy of the whole text and stores it back at the same length. With "ABCDEF", start 5 and
// "XYZ", n is the least of 32767, 3 and 2, which gives "ABCDXY".
void mid_assign_fixed(Runtime& rt, MidAssign& s) {
    std::string now = s.target->str(rt);
    const std::int32_t first = s.start->whole(rt);
    const std::int32_t most = s.count ? s.count->whole(rt) : 0x7FFF;
    const std::string with = s.text->str(rt);
    const auto length = static_cast<std::int32_t>(now.size());
    // An empty target fails for every start; a count of 0 passes and changes nothing.
    if (first < 1 || first > length || most < 0) fail(Error::illegal_function_call);
    const std::int32_t n =
        std::min<std::int32_t>({most, static_cast<std::int32_t>(with.size()), length - first + 1});
    now.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(n), with, 0,
                static_cast<std::size_t>(n));
    s.target->store_text(rt, now);
}

void FieldStmt::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    if (f.mode != FileMode::random) fail(Error::bad_file_mode);
    if (size > f.record_length) fail(Error::field_overflow);
    // Another FIELD of the file sees what the file's buffer held.
    if (f.field_size != 0 && f.field_buffer != buffer)
        copy_bytes(rt, {rt.segment, buffer}, {rt.segment, f.field_buffer}, std::min(size, f.field_size));
    // Kept with the file so that a later FIELD can carry the contents over; CHAIN zeroes both.
    f.field_buffer = buffer;
    f.field_size = size;
    std::uint16_t at = buffer;
    // The variables lie one after another: widths 10 and 20 start at buffer and buffer + 10.
    for (const Item& item : fields) {
        const std::uint16_t d = item.variable->address(rt);
        // The old text is released while the descriptor still points to it. The descriptor then
        // gets the width as its length and, two bytes on, the place in the buffer, so no text is
        // copied.
        rt.ds->release_string(d);
        rt.vars.set(d, item.width);
        rt.vars.set(static_cast<std::uint16_t>(d + 2), at);
        at = static_cast<std::uint16_t>(at + item.width);
    }
}

void JustifyStmt::exec(Runtime& rt) {
    if (target->type == Type::record) {
        // The source's bytes, as many as fit; blanks after a shorter source.
        auto& from = static_cast<LValue&>(*value);
        const FarAddress to = target->far_address(rt);
        const std::uint16_t n = variable_size(*target);
        const std::uint16_t have = std::min(n, variable_size(from));
        // Copied before the blanks are written, so that padding cannot overwrite source bytes
        // still to be read. The right flag plays no part for records.
        copy_bytes(rt, to, from.far_address(rt), have);
        const host::SegmentView v = rt.view_of(to.segment);
        for (std::uint16_t i = have; i < n; ++i) v.set_byte(static_cast<std::uint16_t>(to.offset + i), ' ');
        return;
    }
    // A variable-length string keeps its length; a STRING * n has n.
    const std::size_t n =
        located(*target) != nullptr ? variable_size(*target) : rt.ds->string_length(target->address(rt));
    std::string text = value->str(rt);
    // Cuts at the end for both directions, which also keeps the subtraction below from going under
    // zero. With n = 5, "AB" becomes three blanks and "AB" when right is set, "AB" and three
    // blanks otherwise.
    if (text.size() > n) text.resize(n);
    const std::string pad(n - text.size(), ' ');
    store_justified(rt, *target, right ? pad + text : text + pad);
}

}  // namespace qbcall::host::basic
