// Module EXTRACT: where one field of a delimited string lies.
#include <cstdint>
#include <cstring>

#include "text/routines.hpp"

namespace qbcall::routines {

// EXTRACT text$, delimiter$, field%, position%, length%
// Fields count from 1 in an 8-bit counter, so only the field number's low
// byte matters and 0 stands for field 256. A field past the last one, like
// the empty field after a final delimiter, is reported one past the text's
// end with length 0. An empty delimiter gives length -1 and leaves the
// position alone.
void EXTRACT(frame::CallContext& call) {
    const auto delimiters = call.string(2);
    if (delimiters.empty()) {
        call.result(5, -1);
        return;
    }
    const std::uint8_t delimiter = delimiters[0];
    const std::uint8_t wanted = call.low_byte(3);
    const auto text = call.string(1);
    const std::uint16_t length = text.length();
    if (length == 0) {
        call.result(4, 1);
        call.result(5, 0);
        return;
    }
    const auto run = text.contiguous();
    // The next delimiter at or after `from`, or the length.
    auto next_delimiter = [&](std::uint16_t from) -> std::uint16_t {
        if (!run.empty()) {
            const void* hit = std::memchr(run.data() + from, delimiter, length - from);
            return hit ? static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(hit) - run.data()) : length;
        }
        while (from < length && text[from] != delimiter) ++from;
        return from;
    };
    std::uint8_t field = 1;
    std::uint16_t start = 0;
    for (;;) {
        const std::uint16_t end = next_delimiter(start);
        if (field == wanted) {
            call.result(4, start + 1);
            call.result(5, end - start);
            return;
        }
        if (end >= length - 1) break;  // no delimiter left, or it was the last character
        start = static_cast<std::uint16_t>(end + 1);
        ++field;
    }
    call.result(4, length + 1);
    call.result(5, 0);
}

}  // namespace qbcall::routines
