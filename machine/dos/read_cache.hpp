// The bytes of an open file that DOS read last, kept as its sector buffers
// (BUFFERS=) keep them, so that small reads near each other (records read
// one by one, a text read a line at a time) need no host call each.
//
// Each handle has one window of whole 4 KiB blocks, filled by one host read
// that covers the request. It holds the file as it was at the fill: the
// kernel counts every change DOS makes to any file (writes, truncation,
// creation over an old file), and a window filled before the last change is
// no longer used, except that a write through the window's own handle is
// copied into it and keeps it. Only DOS's own writes are seen: a host
// program that changes the file under an open handle is not, as it would
// not be under DOS's buffers either. Writes go to the host at once, so a
// full disk or a write error stays with the DOS call that met it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qbcall::machine::dos {

class ReadCache {
public:
    static constexpr std::uint32_t block = 4096;
    // Reads of more than this go to the host as they are.
    static constexpr std::size_t most_cached = 512;

    // Copies the bytes at `at` into `into` and gives how many there were (up
    // to the file's end), or -1 when the window does not hold them.
    std::ptrdiff_t serve(std::uint32_t at, std::span<std::uint8_t> into, std::uint64_t changes) const;

    // Where a fill for a read at `at` of `count` bytes starts, and the room
    // for it (whole blocks that cover the read).
    std::uint32_t fill_start(std::uint32_t at) const { return at / block * block; }
    std::span<std::uint8_t> room(std::uint32_t at, std::size_t count);
    // The fill read `moved` bytes into room(); `ends`: the file ends after them.
    void filled(std::uint32_t start, std::size_t moved, bool ends, std::uint64_t changes);

    // A write through this window's handle of `bytes` at `at`, which DOS
    // took; `changes` is the count after it (the one before it was
    // changes - 1).
    void wrote(std::uint32_t at, std::span<const std::uint8_t> bytes, std::uint64_t changes);

    void forget() { valid_ = false; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t start_ = 0;
    std::size_t length_ = 0;  // bytes of the file held from start_
    bool ends_ = false;       // the file ended at start_ + length_ when it was filled
    bool valid_ = false;
    std::uint64_t changes_ = 0;  // the kernel's count of changes at the fill
};

}  // namespace qbcall::machine::dos
