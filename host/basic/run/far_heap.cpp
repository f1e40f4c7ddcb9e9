/*
 * Takes blocks from DOS's arena in 16-byte paragraphs and gives them back. blocks_ and
 * block_bytes_ run in parallel and held_ is the sum of the second, so allocate and free change all
 * three together. Sizes are worked out afresh from held_, limit_ and the arena's largest free
 * block.
 */
#include "host/basic/run/far_heap.hpp"

#include <algorithm>

#include "host/data_segment.hpp"

namespace qbcall::host::basic {

namespace {
constexpr std::uint32_t paragraph = 16;
}

std::uint32_t FarHeap::available() const {
    return std::uint32_t{arena_->largest_free()} * paragraph;
}

std::uint16_t FarHeap::allocate(std::uint32_t bytes) {
    const std::uint32_t paragraphs = (bytes + paragraph - 1) / paragraph;
    // 0x1000 paragraphs are 64 KiB: 65537 bytes round up to 4097 paragraphs and are refused.
    if (paragraphs > 0x1000 || held_ + paragraphs * paragraph > limit_)
        throw BasicError(Error::out_of_memory);
    const auto block = arena_->allocate(static_cast<std::uint16_t>(paragraphs));
    if (!block) throw BasicError(Error::out_of_memory);
    for (std::uint32_t p = 0; p < paragraphs; ++p)
        arena_->memory().fill(static_cast<std::uint16_t>(*block + p), 0, paragraph, 0);
    blocks_.push_back(*block);
    block_bytes_.push_back(paragraphs * paragraph);
    held_ += paragraphs * paragraph;
    return *block;
}

void FarHeap::free(std::uint16_t segment) {
    const auto it = std::find(blocks_.begin(), blocks_.end(), segment);
    if (it == blocks_.end()) return;
    const auto k = static_cast<std::size_t>(it - blocks_.begin());
    arena_->free(segment);  // a chain the program spoilt keeps the block; the heap forgets it all the same
    held_ -= block_bytes_[k];
    blocks_.erase(it);
    block_bytes_.erase(block_bytes_.begin() + static_cast<std::ptrdiff_t>(k));
}

// free drops its entry even when DOS keeps the block, so the loop ends.
void FarHeap::release_all() {
    while (!blocks_.empty()) free(blocks_.back());
}

std::uint32_t FarHeap::size() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(limit_, std::uint64_t{held_} + available()));
}

std::uint32_t FarHeap::largest() const {
    // Cannot wrap below zero: allocate and change_size both keep limit_ at or above held_.
    const std::uint32_t room = size() - held_;
    return std::min(room, available());
}

std::uint32_t FarHeap::change_size(std::int32_t n) {
    const std::int64_t wanted = std::int64_t{size()} + n;
    const std::int64_t most = std::int64_t{held_} + available();
    // With 4096 bytes held and 8192 free, n = -20000 wants -7712 and gives 4096.
    limit_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, held_, most));
    return limit_;
}

}  // namespace qbcall::host::basic
