// The nodes and statements of records and fixed-length strings, and of the
// FIELD buffer of a RANDOM file.
//
// A record variable, a field and a STRING * n are all bytes at an address:
// a Located node is the address of a variable, parameter or array element
// (its base) plus an offset, with the type and shape of what lies there.
// Field access folds into one Located whatever its depth, so `a(i).f.g` is
// the element's address plus the offset of f plus that of g.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

struct Located : LValue {
    LValuePtr base;
    std::uint16_t offset = 0;
    Shape shape;
    Located(Type t, Shape s, LValuePtr b, std::uint16_t off)
        : LValue(t), base(std::move(b)), offset(off), shape(s) {}
    std::uint16_t address(Runtime& rt) override {
        return static_cast<std::uint16_t>(base->address(rt) + offset);
    }
    // In the data segment, or in a far array's block for an element of one.
    FarAddress far_address(Runtime& rt) override {
        FarAddress at = base->far_address(rt);
        at.offset = static_cast<std::uint16_t>(at.offset + offset);
        return at;
    }
    std::int32_t whole(Runtime& rt) override { return rt.load_whole(far_address(rt), type); }
    double real(Runtime& rt) override { return rt.load_real(far_address(rt), type); }
    // A STRING * n is its n bytes, blanks and all.
    std::string str(Runtime& rt) override;
    // Read where it lies when its bytes do not wrap.
    std::string_view view(Runtime& rt, std::string& scratch) override;
    // Left-justified: cut to n, or padded with blanks to n.
    void store_text(Runtime& rt, std::string_view text) override { store_text_at(rt, far_address(rt), text); }
    // The same at an address found earlier (a STRING * n argument's, taken
    // before the call that may change its subscripts).
    void store_text_at(Runtime& rt, FarAddress at, std::string_view text) const;
    std::uint16_t size() const { return storage_size(type, shape); }
};

// The located node (a field, a record, a STRING * n), else null.
Located* located(Node& n);
// Stores back what a callee left in the copy of a STRING * n argument, at
// the address the argument had when the call was made.
void copy_back(Runtime& rt, LValue& fixed, FarAddress at, std::uint16_t copy);
// Bytes of a variable of any kind: a record's or a STRING * n's own size,
// a number's, a variable-length string's descriptor.
std::uint16_t variable_size(const LValue& v);
// The lvalue a place holds, a Located for one with a shape.
LValuePtr located_variable(LValuePtr plain, Type t, const Shape& shape);
// Array storage: the element size, and Type::record (bytes, no descriptors
// to free) for elements of STRING * n or of a record type.
void set_element(ArrayDesc& shape, const ArrayRef& ref);

// The bytes of one place copied to another, through the machine's memory
// (offsets wrap within their segment, as the processor's do).
void copy_bytes(Runtime& rt, FarAddress to, FarAddress from, std::uint16_t count);
void copy_record(Runtime& rt, LValue& target, Node& value);

// MID$(fixed, start[, count]) = text, in the STRING * n's own bytes.
void mid_assign_fixed(Runtime& rt, MidAssign& s);

// FIELD #n, width AS var, ...: the variables' descriptors point into the
// statement's buffer, which GET and PUT without a variable read and write.
struct FieldStmt : Stmt {
    NodePtr number;  // whole
    struct Item {
        std::uint16_t width;
        LValuePtr variable;  // a variable-length string
    };
    std::vector<Item> fields;
    std::uint16_t buffer = 0;  // the buffer's offset in the data segment
    std::uint16_t size = 0;    // the widths together
    void exec(Runtime& rt) override;
};

// CALL INTERRUPT(n, inregs, outregs) and CALL INTERRUPTX: the registers
// of a RegType record (ax, bx, cx, dx, bp, si, di, flags: INTEGERs in that
// order) or a RegTypeX record (the same, then ds, es) given to the
// machine's service of vector n, and what it leaves written to outregs.
struct InterruptCall : Stmt {
    bool extended = false;  // INTERRUPTX: ds and es come from inregs (-1: the data segment)
    NodePtr vector;         // whole
    LValuePtr inregs, outregs;
    void exec(Runtime& rt) override;
};
// The bytes a register record must have at least.
constexpr std::uint16_t regtype_size = 16;
constexpr std::uint16_t regtypex_size = 20;

// SWAP of two records of one type: their bytes exchanged.
struct SwapBytes : Stmt {
    LValuePtr a, b;
    std::uint16_t size = 0;
    void exec(Runtime& rt) override;
};

// LSET / RSET target = text: the text left- or right-justified in the
// target's present length, blanks where it is shorter; LSET record = record
// copies the bytes, as many as the target holds.
struct JustifyStmt : Stmt {
    bool right = false;
    LValuePtr target;
    NodePtr value;
    void exec(Runtime& rt) override;
};

}  // namespace qbcall::host::basic
