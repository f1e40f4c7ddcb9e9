/*
 * Carries out the word copy for blocks that wrap or overlap, looping over stretches bounded by
 * whichever side ends first and advancing both offsets together until no whole word is left.
 */
#include "screen/text_screen.hpp"

#include <cstring>
#include <utility>

namespace qbcall::screen {

void copy_words_in_pieces(machine::Memory& mem, std::uint16_t src_segment, std::uint16_t src_offset,
                          std::uint16_t dst_segment, std::uint16_t dst_offset, std::size_t count) {
    while (count >= 2) {
        const auto src = std::as_const(mem).run(src_segment, src_offset, count);
        // Asking for no more than the source run holds makes this the shorter of the two, so n
        // fits both.
        const auto dst = mem.run(dst_segment, dst_offset, src.size());
        // Whole words only: a word that straddles a wrap goes through the
        // wrapping accessors, and so does everything once the two overlap.
        const std::size_t n = dst.size() & ~std::size_t{1};
        const bool apart = src.data() + n <= dst.data() || dst.data() + n <= src.data();
        if (n > 0 && apart) {
            std::memcpy(dst.data(), src.data(), n);
        } else {
            // With n zero, one word crosses the wrap and block copying resumes: from source offset
            // FFFDh, 10 bytes go as 2, 2 and 6 if the destination neither wraps nor overlaps.
            const std::size_t words = n > 0 ? count / 2 : 1;
            for (std::size_t i = 0; i < words; ++i) {
                mem.write16(dst_segment, dst_offset, mem.read16(src_segment, src_offset));
                src_offset = static_cast<std::uint16_t>(src_offset + 2);
                dst_offset = static_cast<std::uint16_t>(dst_offset + 2);
            }
            count -= 2 * words;
            continue;
        }
        count -= n;
        src_offset = static_cast<std::uint16_t>(src_offset + n);
        dst_offset = static_cast<std::uint16_t>(dst_offset + n);
    }
}

}  // namespace qbcall::screen
