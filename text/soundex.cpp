// Module SOUNDEX: the Soundex digits of a name.
//
// Every coded letter gives its digit, the first one included; a letter with
// the same digit as the letter just before it gives nothing. Uncoded letters
// (vowels, H, W, Y) and any other character give nothing but separate the
// letters on either side. No letter is kept, nothing is cut or zero-filled.
#include <cstdint>
#include <string_view>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// The digit of each letter A to Z; '0' marks the letters that are not coded.
inline constexpr std::string_view letter_codes = "01230120022455012623010202";

}  // namespace

// SOUNDEX name$, code$, count%
// The code string must be exactly as long as the name (else -1 and nothing
// written); the digits go to its front and the rest keeps its characters.
void SOUNDEX(frame::CallContext& call) {
    const auto name = call.string(1);
    if (name.empty()) {
        call.result(3, 0);
        return;
    }
    auto code = call.string(2);
    if (code.length() != name.length()) {
        call.result(3, -1);
        return;
    }
    std::uint8_t previous = 0;
    std::uint16_t count = 0;
    for (std::uint16_t i = 0; i < name.length(); ++i) {
        std::uint8_t c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 0x20);
        if (c < 'A' || c > 'Z') {
            previous = c;
            continue;
        }
        const auto digit = static_cast<std::uint8_t>(letter_codes[c - 'A']);
        if (digit == '0') {
            previous = digit;
            continue;
        }
        if (digit == previous) continue;
        code.set(count++, digit);
        previous = digit;
    }
    call.result(3, count);
}

}  // namespace qbcall::routines
