// The memory a compiled program's nodes and statements are made in: one
// arena per program, bump-allocated in large blocks and given back whole
// with the program, so a node costs its own bytes and no allocator header.
//
// The compiler makes its arena the thread's current one for the length of a
// compile (NodeArena::Use); Node's and Stmt's own operator new take their
// bytes from it then, and from the ordinary heap otherwise, so a node made
// with std::make_unique anywhere still lands in the arena while compiling.
// Each node notes where it was made (its constructor asks just_made), and
// its delete runs the destructor and frees only a heap node: an arena
// node's bytes go with the arena, which the program keeps until the last
// node has been destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace qbcall::host::basic {

class NodeArena {
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    void* allocate(std::size_t bytes) {
        bytes = (bytes + (alignment - 1)) & ~(alignment - 1);
        if (bytes > static_cast<std::size_t>(end_ - next_)) grow(bytes);
        std::byte* p = next_;
        next_ += bytes;
        last_ = p;
        return p;
    }
    // Whether p is the block this arena handed out last: a node's
    // constructor, which runs right after its allocation, asks this.
    bool just_made(const void* p) const { return p == last_; }
    // Whether p lies in one of the arena's blocks (the rare path of a
    // constructor that threw).
    bool owns(const void* p) const;
    // Bytes of the blocks taken from the heap so far.
    std::size_t reserved() const { return reserved_; }

    // Leaves that every use shares (a constant, a scalar variable): the
    // node made for a key, or null; and the node to give for it from now on.
    void* shared(std::uint64_t kind, std::uint64_t value) const {
        auto it = shared_.find({kind, value});
        return it == shared_.end() ? nullptr : it->second;
    }
    void share(std::uint64_t kind, std::uint64_t value, void* node) { shared_[{kind, value}] = node; }

    // The arena of the compile running on this thread, or null.
    static NodeArena* current() { return current_; }
    // Makes an arena the thread's current one while it lives.
    class Use {
    public:
        explicit Use(NodeArena& arena) : saved_(current_) { current_ = &arena; }
        ~Use() { current_ = saved_; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        NodeArena* saved_;
    };

    // For the operators of Node and Stmt.
    static void* make(std::size_t bytes) {
        if (NodeArena* a = current_) return a->allocate(bytes);
        return ::operator new(bytes);
    }
    static bool made_here(const void* p) {
        const NodeArena* a = current_;
        return a != nullptr && a->just_made(p);
    }
    // A constructor threw: a heap block goes back, an arena block stays.
    static void unmake(void* p) {
        const NodeArena* a = current_;
        if (a != nullptr && a->owns(p)) return;
        ::operator delete(p);
    }

private:
    // Nodes hold pointers, doubles and 64-bit counts at most.
    static constexpr std::size_t alignment = 8;
    static constexpr std::size_t block_bytes = 64 * 1024;
    void grow(std::size_t bytes);

    static thread_local NodeArena* current_;
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    const void* last_ = nullptr;
    std::size_t reserved_ = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, void*> shared_;
};

}  // namespace qbcall::host::basic

// The operators a class made in the arena declares (Node, Stmt): new from
// the current arena or the heap, a destroying delete that frees a heap
// object only, and the delete a throwing constructor's new-expression uses.
#define QBCALL_ARENA_MADE(Class)                               \
    static void* operator new(std::size_t bytes) {             \
        return ::qbcall::host::basic::NodeArena::make(bytes);  \
    }                                                          \
    static void operator delete(void* p) {                     \
        ::qbcall::host::basic::NodeArena::unmake(p);           \
    }                                                          \
    void operator delete(Class* p, std::destroying_delete_t) { \
        const bool heap = !p->in_arena;                        \
        p->~Class();                                           \
        if (heap) ::operator delete(static_cast<void*>(p));    \
    }
