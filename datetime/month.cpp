// Module MONTH: the English name of a month.
#include <string_view>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// The twelve names back to back, then an end byte. A byte below 'a' starts a
// name (the end byte closes the last one); every byte from 'a' up continues it.
constexpr std::string_view month_names =
    "JanuaryFebruaryMarchAprilMayJuneJulyAugustSeptemberOctoberNovemberDecemberX";
constexpr std::uint16_t months_in_table = 12;

bool starts_name(char ch) {
    return static_cast<unsigned char>(ch) < 'a';
}

}  // namespace

// MONTH name$, length%, month%
// Writes the name from the first character of name$ without reading its
// length, then stores the number of characters written. The table has no
// name for a month outside 1 to 12: such a month writes nothing and gives
// length 0, and the walk never reaches past the table's twelfth name.
void MONTH(frame::CallContext& call) {
    const std::uint16_t month = call.unsigned_value(3);
    auto name = call.string(1);
    std::uint16_t written = 0;
    if (month >= 1 && month <= months_in_table) {
        std::size_t at = 0;
        for (std::uint16_t starts = 0;; ++at) {
            if (starts_name(month_names[at]) && ++starts == month) break;
        }
        do {
            name.set(written++, static_cast<std::uint8_t>(month_names[at++]));
        } while (!starts_name(month_names[at]));
    }
    call.result(2, written);
}

}  // namespace qbcall::routines
