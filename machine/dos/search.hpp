// File searches (find first / find next).
//
// Find first reads the directory's index once, picks the entries that match
// the 11-byte template and the attribute mask and keeps them in a slot.
// The caller's transfer area holds, in the 21 bytes DOS reserves for itself,
// which slot, its generation and the position reached, so find next costs
// the same at every position and opens nothing. Several areas hold several
// searches; an area whose slot has been freed or reused, or whose bytes do
// not check out, gives "no more files".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos/attributes.hpp"
#include "machine/dos/names.hpp"
#include "machine/memory.hpp"

namespace qbcall::machine::dos {

// Offsets in the find record.
namespace find_record {
inline constexpr std::uint16_t state = 0x00;  // 21 bytes kept for find next
inline constexpr std::uint16_t state_size = 0x15;
inline constexpr std::uint16_t attribute = 0x15;
inline constexpr std::uint16_t time = 0x16;
inline constexpr std::uint16_t date = 0x18;
inline constexpr std::uint16_t size = 0x1A;
inline constexpr std::uint16_t name = 0x1E;
inline constexpr std::uint16_t name_size = 13;
}  // namespace find_record

struct FindEntry {
    std::uint8_t attribute = 0;
    DosStamp stamp;
    std::uint32_t size = 0;
    std::string name;  // NAME.EXT
};

struct SearchCounters {
    std::uint64_t entries_examined = 0;  // directory entries looked at by find first
    std::uint64_t records_written = 0;   // find records written by find first and find next
};

class Searches {
public:
    static constexpr std::size_t max_slots = 64;

    // Keeps the matches of a new search and writes its first record and
    // state into the area at seg:off. The matches must not be empty.
    void start(Memory& memory, std::uint16_t seg, std::uint16_t off, std::uint8_t drive,
               const NameField& pattern, std::uint8_t mask, std::vector<FindEntry> matches);
    // Writes a state no search answers to (after a failed find first).
    void invalidate(Memory& memory, std::uint16_t seg, std::uint16_t off) const;
    // Find next on the area at seg:off: 0, or 12h when the search is over,
    // unknown or stale.
    std::uint16_t next(Memory& memory, std::uint16_t seg, std::uint16_t off);

    SearchCounters& counters() { return counters_; }
    std::size_t active() const;

private:
    struct Slot {
        bool used = false;
        std::uint16_t generation = 0;
        std::uint64_t last_use = 0;
        std::uint8_t drive = 0;
        NameField pattern{};
        std::uint8_t mask = 0;
        std::vector<FindEntry> matches;
    };
    void write_state(Memory& memory, std::uint16_t seg, std::uint16_t off, std::size_t slot,
                     std::uint32_t position) const;
    void write_record(Memory& memory, std::uint16_t seg, std::uint16_t off, const FindEntry& e);

    std::vector<Slot> slots_ = std::vector<Slot>(max_slots);
    std::uint64_t clock_ = 0;
    SearchCounters counters_;
};

}  // namespace qbcall::machine::dos
