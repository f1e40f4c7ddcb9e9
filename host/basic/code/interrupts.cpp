// CALL INTERRUPT and CALL INTERRUPTX: a program's own BIOS and DOS calls,
// made on the machine's interrupt services exactly as the library's
// routines make theirs.
#include "host/basic/code/records.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {

// The words of a register record, in the order of its fields.
enum Word : std::uint16_t { ax, bx, cx, dx, bp, si, di, flags, ds, es };

// The flags word a program finds after the call: carry (bit 0), zero
// (bit 6), interrupt enable (bit 9), and bit 1, which reads 1 on every
// 8086-family processor.
std::uint16_t flags_word(const machine::Registers& r) {
    return static_cast<std::uint16_t>(0x0002 | (r.carry ? 0x0001 : 0) | (r.zero ? 0x0040 : 0) |
                                      (r.interrupt ? 0x0200 : 0));
}

}  // namespace

void InterruptCall::exec(Runtime& rt) {
    const std::int32_t n = vector->whole(rt);
    if (n < 0 || n > 255) fail(Error::illegal_function_call);
    const FarAddress in = inregs->far_address(rt);
    const host::SegmentView in_view = rt.view_of(in.segment);
    auto read = [&](Word w) {
        return in_view.get<std::uint16_t>(static_cast<std::uint16_t>(in.offset + 2 * w));
    };
    machine::Registers r;
    r.ax = read(ax);
    r.bx = read(bx);
    r.cx = read(cx);
    r.dx = read(dx);
    r.bp = read(bp);
    r.si = read(si);
    r.di = read(di);
    // The flags of inregs are not loaded; the segments are the program's
    // data segment unless INTERRUPTX names others.
    r.ds = r.es = r.ss = rt.segment;
    r.sp = rt.ds->initial_stack_pointer();
    if (extended) {
        if (const std::uint16_t v = read(ds); v != 0xFFFF) r.ds = v;
        if (const std::uint16_t v = read(es); v != 0xFFFF) r.es = v;
    }
    rt.files.flush();  // DOS's functions see the files as the program wrote them
    rt.machine->interrupt(static_cast<std::uint8_t>(n), r);
    // outregs may be inregs itself: everything was read before this.
    const FarAddress out = outregs->far_address(rt);
    const host::SegmentView out_view = rt.view_of(out.segment);
    auto write = [&](Word w, std::uint16_t v) {
        out_view.set(static_cast<std::uint16_t>(out.offset + 2 * w), v);
    };
    write(ax, r.ax);
    write(bx, r.bx);
    write(cx, r.cx);
    write(dx, r.dx);
    write(bp, r.bp);
    write(si, r.si);
    write(di, r.di);
    write(flags, flags_word(r));
    if (extended) {
        write(ds, r.ds);
        write(es, r.es);
    }
}

}  // namespace qbcall::host::basic
