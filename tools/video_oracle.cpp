// Writes the .COM sources of the graphics hardware's black-box cases
// (tests/machine/video_oracle_cases.hpp) for nasm, one NAME.asm each, and
// cases.txt naming each case and the adapter it runs on:
//
//   video_oracle DIRECTORY
//
// scripts/video_oracle.sh assembles them, runs them on dosbox and keeps the
// dumps they write.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/machine/video_oracle_cases.hpp"

namespace {

using qbcall::test::oracle::Op;

// The buffer holds the longest result with room to spare: "0x", eight digits for a 32-bit value
// and the terminator make 11 bytes.
std::string hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// DI is the write position in the dump from the first step to the last, so each step that captures
// something appends at DI and the others must leave it unchanged. The cld makes stosb and movsb
// count upwards.
std::string program(const qbcall::test::oracle::Case& c) {
    std::string s = "; " + c.name + ": made by tools/video_oracle.cpp\norg 100h\n  cld\n  mov di, dump\n";
    int label = 0;
    for (const auto& st : c.steps) {
        switch (st.op) {
        case Op::int10:
        case Op::int10_al:
            s += "  push di\n  mov ax, " + hex(st.a) + "\n  mov bx, " + hex(st.b) + "\n  mov cx, " +
                 hex(st.c) + "\n  mov dx, " + hex(st.d) + "\n  int 10h\n  pop di\n";
            // The pop restores DI but leaves AL as the interrupt returned it, so the byte lands at
            // the dump position.
            if (st.op == Op::int10_al) s += "  stosb\n";
            break;
        case Op::out:
            s += "  mov dx, " + hex(st.a) + "\n  mov al, " + hex(st.b & 0xFF) + "\n  out dx, al\n";
            break;
        case Op::in:
            s += "  mov dx, " + hex(st.a) + "\n  in al, dx\n  stosb\n";
            break;
        case Op::in_quiet:
            // The read is made only for its effect on the hardware; AL is dropped and the dump
            // does not grow.
            s += "  mov dx, " + hex(st.a) + "\n  in al, dx\n";
            break;
        case Op::poke:
            // ES is put back because later stosb and movsb steps store through it.
            s += "  push es\n  mov ax, " + hex(st.a) + "\n  mov es, ax\n  mov byte [es:" + hex(st.b) + "], " +
                 hex(st.c & 0xFF) + "\n  pop es\n";
            break;
        case Op::peek:
            // Only DS moves to the source segment; ES:DI still points into the dump, and DI ends
            // st.c bytes further on.
            s += "  push ds\n  mov ax, " + hex(st.a) + "\n  mov ds, ax\n  mov si, " + hex(st.b) +
                 "\n  mov cx, " + hex(st.c) + "\n  rep movsb\n  pop ds\n";
            break;
        case Op::dac_dump: {
            // Numbered so that several palette dumps in one program get distinct labels.
            const std::string l = "dac" + std::to_string(label++);
            // Three reads per palette entry: 16 entries give a count of 0x30. The entry count must
            // be at least 1, since loop decrements CX before testing it.
            s += "  mov dx, 0x3C7\n  mov al, " + hex(st.a & 0xFF) +
                 "\n  out dx, al\n  mov dx, 0x3C9\n  mov cx, " + hex(3u * st.b) + "\n" + l +
                 ":\n  in al, dx\n  stosb\n  loop " + l + "\n";
            break;
        }
        }
    }
    // The dump label comes last, so captured bytes extend past the loaded image, and DI minus dump
    // is the length to write. A failed create skips the write and close.
    s +=
        "  mov ah, 0x3C\n  xor cx, cx\n  mov dx, fname\n  int 21h\n  jc done\n  mov bx, ax\n"
        "  mov cx, di\n  sub cx, dump\n  mov dx, dump\n  mov ah, 0x40\n  int 21h\n  mov ah, 0x3E\n  int 21h\n"
        "done:\n  mov ax, 0x4C00\n  int 21h\nfname db 'OUT.BIN', 0\ndump:\n";
    return s;
}

const char* machine_of(qbcall::machine::Adapter a) {
    switch (a) {
    case qbcall::machine::Adapter::ega:
        return "ega";
    case qbcall::machine::Adapter::cga:
        return "cga";
    default:
        return "vgaonly";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: video_oracle DIRECTORY\n";
        return 2;
    }
    const std::string dir = argv[1];
    // The stream creates no directories: if DIRECTORY does not exist, the list fails to open and
    // the exit code is 1.
    std::ofstream list(dir + "/cases.txt");
    for (const auto& c : qbcall::test::oracle::cases()) {
        // The temporary stream closes at the end of this statement, before the next case begins.
        std::ofstream(dir + "/" + c.name + ".asm") << program(c);
        list << c.name << " " << machine_of(c.adapter) << "\n";
    }
    return list ? 0 : 1;
}
