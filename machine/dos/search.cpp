/*
 * Keeps the match lists of file searches in a fixed table of slots and packs what find next needs
 * into bytes the caller holds. `start` takes a slot and hands out a state; `next` verifies a
 * state, finds its slot again and moves the state on; `write_find_record` lays the result out in
 * the machine's memory. The searches share the slots and one counter that orders their use.
 */
#include "machine/dos/search.hpp"

namespace qbcall::machine::dos {

namespace {

// Layout of the 21 reserved bytes:
//   00h drive (1 = A)      01h-0Bh template     0Ch attribute mask
//   0Dh-0Eh slot + 1       0Fh-10h generation   11h-13h position (24 bits)
//   14h check byte over 00h-13h
constexpr std::uint8_t check_seed = 0x5A;

// Rotating before each XOR makes the order of the bytes count, not just their values. The nonzero
// seed makes an all-zero area fail: 5Ah rotated 20 times is A5h, while the stored byte is 0.
std::uint8_t check_byte(const SearchState& s) {
    std::uint8_t c = check_seed;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        c = static_cast<std::uint8_t>(((c << 1) | (c >> 7)) ^ s[i]);
    return c;
}

}  // namespace

SearchState Searches::state(std::size_t slot, std::uint32_t position) const {
    const Slot& s = slots_[slot];
    SearchState st{};
    st[0] = static_cast<std::uint8_t>(s.drive + 1);
    for (std::size_t i = 0; i < 11; ++i) st[1 + i] = static_cast<std::uint8_t>(s.pattern[i]);
    st[0x0C] = s.mask;
    const auto id = static_cast<std::uint16_t>(slot + 1);
    st[0x0D] = static_cast<std::uint8_t>(id);
    st[0x0E] = static_cast<std::uint8_t>(id >> 8);
    st[0x0F] = static_cast<std::uint8_t>(s.generation);
    st[0x10] = static_cast<std::uint8_t>(s.generation >> 8);
    st[0x11] = static_cast<std::uint8_t>(position);
    st[0x12] = static_cast<std::uint8_t>(position >> 8);
    st[0x13] = static_cast<std::uint8_t>(position >> 16);
    st[0x14] = check_byte(st);
    return st;
}

SearchState Searches::invalid_state() const {
    SearchState st{};
    st[0x14] = static_cast<std::uint8_t>(check_byte(st) ^ 0xFF);
    return st;
}

FirstMatch Searches::start(std::uint8_t drive, const NameField& pattern, std::uint8_t mask,
                           std::vector<FindEntry> matches) {
    // A free slot, or else the one used longest ago (its area turns stale).
    std::size_t slot = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].used) {
            slot = i;
            break;
        }
        if (slots_[i].last_use < slots_[slot].last_use) slot = i;
    }
    Slot& s = slots_[slot];
    s.used = true;
    // States of the slot's earlier search carry the old number and no longer match.
    ++s.generation;
    s.last_use = ++clock_;
    s.drive = drive;
    s.pattern = pattern;
    s.mask = mask;
    s.matches = std::move(matches);
    ++counters_.records_written;
    // `front` needs at least one match. Entry 0 goes out here, so the state names entry 1 as the
    // next. The pointer reaches into the slot and lasts only until the slot is given up or reused.
    return {state(slot, 1), &s.matches.front()};
}

const FindEntry* Searches::next(SearchState& st) {
    if (check_byte(st) != st[0x14]) return nullptr;
    const std::size_t id = st[0x0D] | (std::size_t{st[0x0E]} << 8);
    if (id == 0 || id > slots_.size()) return nullptr;
    Slot& s = slots_[id - 1];
    const auto generation = static_cast<std::uint16_t>(st[0x0F] | (st[0x10] << 8));
    const std::uint32_t position =
        st[0x11] | (std::uint32_t{st[0x12]} << 8) | (std::uint32_t{st[0x13]} << 16);
    if (!s.used || s.generation != generation || st[0] != s.drive + 1 || st[0x0C] != s.mask) return nullptr;
    for (std::size_t i = 0; i < 11; ++i)
        if (st[1 + i] != static_cast<std::uint8_t>(s.pattern[i])) return nullptr;
    // With three matches, `start` leaves 1, two calls leave 2 and 3, and the call after them finds
    // 3 >= 3.
    if (position >= s.matches.size()) {
        // The end: the slot is given up, so every copy of this area is stale now.
        s.used = false;
        s.matches = {};
        return nullptr;
    }
    s.last_use = ++clock_;
    ++counters_.records_written;
    // The position lives only in the caller's bytes, so an older copy of the state gives its match
    // again while the slot lasts.
    st = state(id - 1, position + 1);
    return &s.matches[position];
}

std::size_t Searches::active() const {
    std::size_t n = 0;
    for (const auto& s : slots_) n += s.used ? 1 : 0;
    return n;
}

void write_find_record(Memory& memory, std::uint16_t seg, std::uint16_t off, const SearchState& state,
                       const FindEntry* e) {
    // Without a match only the state is written; the other fields keep their bytes.
    if (e) {
        auto at = [&](std::uint16_t field) { return static_cast<std::uint16_t>(off + field); };
        memory.write8(seg, at(find_record::attribute), e->attribute);
        memory.write16(seg, at(find_record::time), e->stamp.time);
        memory.write16(seg, at(find_record::date), e->stamp.date);
        memory.write16(seg, at(find_record::size), static_cast<std::uint16_t>(e->size));
        memory.write16(seg, at(find_record::size + 2), static_cast<std::uint16_t>(e->size >> 16));
        std::array<std::uint8_t, find_record::name_size> name{};
        // At most 12 characters are copied, so the thirteenth byte stays zero and ends the name.
        for (std::size_t i = 0; i < e->name.size() && i + 1 < name.size(); ++i)
            name[i] = static_cast<std::uint8_t>(e->name[i]);
        memory.write_block(seg, at(find_record::name), name);
    }
    memory.write_block(seg, off, state);
}

}  // namespace qbcall::machine::dos
