// Module BSQUEEZE: runs of blanks squeezed into fewer bytes, and back.
//
// The squeezed form, read byte by byte:
//   00h-7Fh          that character
//   81h-FFh          the character b - 80h followed by one blank
//   80h, then c      a run of c - 80h blanks (3 to 127 from BSQ)
// A single blank is folded into the character before it; two blanks are A0h
// (a blank followed by a blank); a longer run is the marker and a count.
#include <cstdint>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

inline constexpr std::uint8_t blank = 0x20;
inline constexpr std::uint8_t folded_blank = 0x80;  // bit 7: one blank follows
inline constexpr std::uint8_t run_marker = 0x80;
inline constexpr std::uint16_t longest_run = 127;

// Blanks that one count byte stands for: the count less 80h, as a byte. BSQ
// only makes counts from 83h to FFh; a count of 80h stands for no blanks, and
// one below 80h wraps exactly as the length sum does.
std::uint8_t run_length(std::uint8_t count) {
    return static_cast<std::uint8_t>(count - run_marker);
}

// Writes over the text being squeezed. The write position never passes the
// read position, so every byte is read before anything lands on it.
class SqueezeWriter {
public:
    explicit SqueezeWriter(frame::StringArg& text) : text_(&text) {}
    void put(std::uint8_t b) { text_->set(written_++, b); }
    void fold_blank_into_last() {
        const auto last = static_cast<std::uint16_t>(written_ - 1);
        text_->set(last, static_cast<std::uint8_t>((*text_)[last] | folded_blank));
    }
    std::uint16_t written() const { return written_; }

private:
    frame::StringArg* text_;
    std::uint16_t written_ = 0;
};

// A run of more than 127 blanks does not fit one count byte. It goes out as
// full runs of 127, and what is left as its own run, except that one blank
// left over is a plain blank: it cannot fold into a count byte.
void put_run(SqueezeWriter& out, std::uint16_t n) {
    while (n > longest_run) {
        out.put(run_marker);
        out.put(static_cast<std::uint8_t>(run_marker | longest_run));
        n = static_cast<std::uint16_t>(n - longest_run);
    }
    if (n == 1) {
        out.put(blank);
    } else if (n == 2) {
        out.put(folded_blank | blank);
    } else if (n >= 3) {
        out.put(run_marker);
        out.put(static_cast<std::uint8_t>(run_marker | n));
    }
}

// The length of the expanded text in full, or -1 when the squeezed text ends
// in a run marker without its count.
std::int32_t expanded_length(const frame::StringArg& squeezed) {
    const std::uint16_t length = squeezed.length();
    std::int32_t total = 0;
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t b = squeezed[i];
        if (b < run_marker) {
            total += 1;
        } else if (b > run_marker) {
            total += 2;
        } else {
            if (i + 1 == length) return -1;
            ++i;
            total += run_length(squeezed[i]);
        }
    }
    return total;
}

}  // namespace

// BSQ text$, newlen%
// Squeezes the text over itself from its first character; the bytes past the
// new length are left over from the text.
void BSQ(frame::CallContext& call) {
    auto text = call.string(1);
    const std::uint16_t length = text.length();
    SqueezeWriter out(text);
    std::uint16_t read = 0;
    while (read < length) {
        std::uint16_t n = 0;
        while (read + n < length && text[static_cast<std::uint16_t>(read + n)] == blank) ++n;
        if (n == 1 && read == 0)
            out.put(blank);  // a leading single blank has nothing to fold into
        else if (n == 1)
            out.fold_blank_into_last();  // the character just copied
        else
            put_run(out, n);
        read = static_cast<std::uint16_t>(read + n);
        if (read < length) {
            out.put(text[read]);
            ++read;
        }
    }
    call.result(2, out.written());
}

// BUSQLEN squeezed$, length%
// The length BUSQ will write, as a 16-bit sum; -1 when the text ends in a run
// marker without its count.
void BUSQLEN(frame::CallContext& call) {
    const std::int32_t total = expanded_length(call.string(1));
    call.result(2, total < 0 ? -1 : static_cast<int>(total & 0xFFFF));
}

// BUSQ squeezed$, output$
// Expands into the output from its text offset on, without reading its
// length. Every count byte gives exactly the blanks BUSQLEN counts for it
// (80h none at all), so the output is as long as BUSQLEN says. Texts BSQ never
// makes are not expanded at all: one that ends in a marker without its count,
// which BUSQLEN rejects, and one that would expand past the 65535 bytes a
// segment holds, which would write round the caller's whole data segment.
void BUSQ(frame::CallContext& call) {
    const auto squeezed = call.string(1);
    const std::int32_t total = expanded_length(squeezed);
    if (total <= 0 || total > 0xFFFF) return;
    auto out = call.string(2);
    // An output laid over the squeezed text changes it while it is read; the
    // count taken beforehand still bounds what is written.
    std::uint16_t at = 0;
    auto put = [&](std::uint8_t c) {
        if (at < total) out.set(at++, c);
    };
    const std::uint16_t length = squeezed.length();
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t b = squeezed[i];
        if (b < run_marker) {
            put(b);
        } else if (b > run_marker) {
            put(static_cast<std::uint8_t>(b - folded_blank));
            put(blank);
        } else {
            ++i;
            for (std::uint8_t n = run_length(squeezed[i]); n > 0; --n) put(blank);
        }
    }
}

}  // namespace qbcall::routines
