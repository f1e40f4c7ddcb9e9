/*
 * Holds one window of a file's bytes and answers reads from it while the caller's change counter
 * matches the one stored with the window. A refill takes two steps: room() hands out the buffer
 * and marks it invalid, then filled() records what was put there. wrote() patches the window after
 * a write so that it can stay in use, or drops it.
 */
#include "machine/dos/read_cache.hpp"

#include <algorithm>
#include <cstring>

namespace qbcall::machine::dos {

std::ptrdiff_t ReadCache::serve(std::uint32_t at, std::span<std::uint8_t> into, std::uint64_t changes) const {
    if (!valid_ || changes != changes_ || at < start_) return -1;
    const std::uint64_t end = std::uint64_t{start_} + length_;
    const std::uint64_t wanted_end = std::uint64_t{at} + into.size();
    std::size_t n = into.size();
    // With a window of 0 to 100 that reaches the file's end, 20 bytes wanted at 90 give 10, and a
    // read at or past 100 gives 0. Here 0 means end of file, while -1 sends the caller to the
    // file.
    if (wanted_end > end) {
        if (!ends_) return -1;  // the bytes are in the file, past the window
        n = at >= end ? 0 : static_cast<std::size_t>(end - at);
    }
    if (n != 0) std::memcpy(into.data(), bytes_.data() + (at - start_), n);
    return static_cast<std::ptrdiff_t>(n);
}

std::span<std::uint8_t> ReadCache::room(std::uint32_t at, std::size_t count) {
    const std::uint64_t start = fill_start(at);
    const std::uint64_t end = (std::uint64_t{at} + count + block - 1) / block * block;
    // The end is rounded up to a whole block; where it equals the start, max still leaves one
    // block to fill.
    const auto length = static_cast<std::size_t>(std::max<std::uint64_t>(end - start, block));
    if (bytes_.size() < length) bytes_.resize(length);
    valid_ = false;  // until filled() says what the room holds
    return {bytes_.data(), length};
}

void ReadCache::filled(std::uint32_t start, std::size_t moved, bool ends, std::uint64_t changes) {
    start_ = start;
    length_ = moved;
    ends_ = ends;
    valid_ = true;
    changes_ = changes;
}

void ReadCache::wrote(std::uint32_t at, std::span<const std::uint8_t> bytes, std::uint64_t changes) {
    // The counter passed in already includes this write: a window stored at 7 accepts 8, but 9
    // means another change went by unseen.
    if (!valid_ || changes_ + 1 != changes) {
        valid_ = false;
        return;
    }
    const std::uint64_t end = std::uint64_t{start_} + length_;
    const std::uint64_t written_end = std::uint64_t{at} + bytes.size();
    // The file past the old end is known again only when the write joins it
    // without a gap and fits the window.
    std::uint64_t new_end = end;
    if (ends_ && written_end > end) {
        if (at > end || written_end > std::uint64_t{start_} + bytes_.size()) {
            valid_ = false;
            return;
        }
        new_end = written_end;
    }
    // The copy is clipped to the window: with 0 to 100 held and more file beyond, 20 bytes written
    // at 90 update just the first 10.
    const std::uint64_t from = std::max<std::uint64_t>(at, start_);
    const std::uint64_t to = std::min(written_end, new_end);
    if (from < to)
        std::memcpy(bytes_.data() + (from - start_), bytes.data() + (from - at),
                    static_cast<std::size_t>(to - from));
    length_ = static_cast<std::size_t>(new_end - start_);
    changes_ = changes;
}

}  // namespace qbcall::machine::dos
