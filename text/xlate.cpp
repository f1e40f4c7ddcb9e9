// Module XLATE: every character of a string replaced through a table.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// XLATE text$, table$
// Byte b becomes the table's character at position b. The table's length is
// never read, so a table shorter than the largest byte in the text is read
// past its end, at offsets that wrap within the caller's segment. Each byte
// is looked up after the ones before it are replaced, which matters only when
// the table and the text share storage.
void XLATE(frame::CallContext& call) {
    auto text = call.string(1);
    if (text.empty()) return;
    const std::uint16_t table = call.translation_table(2);
    for (std::uint16_t i = 0; i < text.length(); ++i)
        text.set(i, call.byte(static_cast<std::uint16_t>(table + text[i])));
}

}  // namespace qbcall::routines
