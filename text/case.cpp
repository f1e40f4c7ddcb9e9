// Module CASE: ASCII letters to upper or lower case, in place.
//
// Only 'A'-'Z' and 'a'-'z' change, by 20h; the PC's accented letters from 80h
// up and the neighbours of the two ranges stay as they are.
#include <cstdint>

#include "text/routines.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

namespace {

// Subtracting `first` maps the range to 0..25, and everything else (with the
// unsigned wrap) above it, so one comparison selects the letters.
void shift_letters(frame::CallContext& call, std::uint8_t first, std::uint8_t to_other_case) {
    const auto text = call.string(1);
    text::write_runs(call, text, [&](std::span<std::uint8_t> run) {
        for (auto& c : run)
            if (static_cast<std::uint8_t>(c - first) < 26) c = static_cast<std::uint8_t>(c ^ to_other_case);
    });
}

}  // namespace

// UPCASE text$
void UPCASE(frame::CallContext& call) { shift_letters(call, 'a', 0x20); }

// LOCASE text$
void LOCASE(frame::CallContext& call) { shift_letters(call, 'A', 0x20); }

}  // namespace qbcall::routines
