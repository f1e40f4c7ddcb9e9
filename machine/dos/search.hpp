// File searches (find first / find next).
//
// Find first reads the directory's index once, picks the entries that match
// the 11-byte template and the attribute mask and keeps them in a slot.
// The search state, the 21 bytes DOS reserves for itself at the start of the
// caller's transfer area, says which slot, its generation and the position
// reached, so find next costs the same at every position and opens nothing.
// Several areas hold several searches; a state whose slot has been freed or
// reused, or whose bytes do not check out, gives "no more files".
//
// `Searches` works on states alone; the interrupt layer moves them and the
// matches between the transfer area and these calls.
#pragma once

#include <array>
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

// The 21 bytes of a search state as they stand in the transfer area.
using SearchState = std::array<std::uint8_t, find_record::state_size>;

struct FindEntry {
    std::uint8_t attribute = 0;
    DosStamp stamp;
    std::uint32_t size = 0;
    std::string name;  // NAME.EXT
};

// A search just begun: the state after its first match, and that match.
struct FirstMatch {
    SearchState state{};
    const FindEntry* entry = nullptr;
};

struct SearchCounters {
    std::uint64_t entries_examined = 0;  // directory entries looked at by find first
    std::uint64_t records_written = 0;   // find records written by find first and find next
};

class Searches {
public:
    static constexpr std::size_t max_slots = 64;

    // Keeps the matches of a new search (not empty) and gives its first
    // match with the state that stands after it.
    FirstMatch start(std::uint8_t drive, const NameField& pattern, std::uint8_t mask,
                     std::vector<FindEntry> matches);
    // A state no search answers to (left after a failed find first).
    SearchState invalid_state() const;
    // Find next: the next match, with the state moved past it, or nullptr
    // when the search is over, unknown or stale (DOS error 12h).
    const FindEntry* next(SearchState& state);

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
    SearchState state(std::size_t slot, std::uint32_t position) const;

    std::vector<Slot> slots_ = std::vector<Slot>(max_slots);
    std::uint64_t clock_ = 0;
    SearchCounters counters_;
};

// Writes a match and its state into the find record at seg:off.
void write_find_record(Memory& memory, std::uint16_t seg, std::uint16_t off, const SearchState& state,
                       const FindEntry* entry);

}  // namespace qbcall::machine::dos
