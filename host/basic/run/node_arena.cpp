#include "host/basic/run/node_arena.hpp"

#include <functional>

namespace qbcall::host::basic {

thread_local NodeArena* NodeArena::current_ = nullptr;

void NodeArena::grow(std::size_t bytes) {
    // A node larger than a block gets a block of its own size.
    const std::size_t size = bytes > block_bytes ? bytes : block_bytes;
    blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    next_ = blocks_.back().bytes.get();
    end_ = next_ + size;
    reserved_ += size;
}

bool NodeArena::owns(const void* p) const {
    const std::less<const void*> before;
    for (const Block& b : blocks_)
        if (!before(p, b.bytes.get()) && before(p, b.bytes.get() + b.size)) return true;
    return false;
}

}  // namespace qbcall::host::basic
