// Module CASE: ASCII letters to upper or lower case, in place.
//
// Only 'A'-'Z' and 'a'-'z' change, by 20h; the PC's accented letters from 80h
// up and the neighbours of the two ranges stay as they are.
#include <cstdint>

#include "text/routines.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

namespace {

// The two cases of an ASCII letter differ in this bit alone.
inline constexpr std::uint8_t case_bit = 0x20;

// Flips the case bit of the 26 letters from `first` on. The
// subtraction maps that range to 0..25 and, with the unsigned wrap, every
// other byte above it, so one comparison selects the letters.
void flip_case(frame::CallContext& call, std::uint8_t first) {
    const auto text = call.string(1);
    text::write_runs(call, text, [&](std::span<std::uint8_t> run) {
        for (auto& c : run)
            if (static_cast<std::uint8_t>(c - first) < 26) c = static_cast<std::uint8_t>(c ^ case_bit);
    });
}

}  // namespace

// UPCASE text$
void UPCASE(frame::CallContext& call) {
    flip_case(call, 'a');
}

// LOCASE text$
void LOCASE(frame::CallContext& call) {
    flip_case(call, 'A');
}

}  // namespace qbcall::routines
