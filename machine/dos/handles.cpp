/*
 * Keeps the open files in slots indexed by handle number, an empty slot being a free handle. An
 * opener asks may_open and free_handle first and then installs the file, because install itself
 * checks neither range nor sharing.
 */
#include "machine/dos/handles.hpp"

namespace qbcall::machine::dos {

bool can_read(Access a) {
    return a == Access::read || a == Access::read_write;
}
bool can_write(Access a) {
    return a == Access::write || a == Access::read_write;
}

// A smaller size is raised to 5 to hold the standard devices.
HandleTable::HandleTable(std::uint16_t size) : slots_(size < 5 ? 5 : size) {
    constexpr Device standard[5] = {Device::con, Device::con, Device::con, Device::aux, Device::prn};
    for (std::uint16_t h = 0; h < 5; ++h) {
        OpenFile f;
        f.device = standard[h];
        f.access = Access::read_write;
        slots_[h] = std::move(f);
    }
}

// The pointer leads into the slot, so it must not be used after take on the same handle.
OpenFile* HandleTable::get(std::uint16_t handle) {
    if (handle >= slots_.size() || !slots_[handle]) return nullptr;
    return &*slots_[handle];
}

std::optional<std::uint16_t> HandleTable::free_handle() const {
    // The lowest free number wins, as DOS programs expect when they close a standard handle and
    // open a file in its place.
    for (std::size_t h = 0; h < slots_.size(); ++h)
        if (!slots_[h]) return static_cast<std::uint16_t>(h);
    return std::nullopt;
}

std::optional<OpenFile> HandleTable::take(std::uint16_t handle) {
    if (handle >= slots_.size() || !slots_[handle]) return std::nullopt;
    std::optional<OpenFile> f = std::move(slots_[handle]);
    // Moving from an optional leaves it engaged, so without this the handle would still look open.
    slots_[handle].reset();
    return f;
}

namespace {

// Does `sharing`, held by one side, allow the other side's `access`?
bool allows(Sharing sharing, Access access) {
    switch (sharing) {
    case Sharing::deny_all:
        return false;
    case Sharing::deny_write:
        return !can_write(access);
    case Sharing::deny_read:
        return !can_read(access);
    default:
        return true;
    }
}

}  // namespace

bool HandleTable::may_open(FileId id, Access access, Sharing sharing) const {
    for (const auto& slot : slots_) {
        if (!slot || slot->device != Device::none || slot->id != id) continue;
        // Compatibility mode goes only with compatibility mode (one program
        // may open a file as often as it likes); other modes must agree both ways.
        if (slot->sharing == Sharing::compatibility || sharing == Sharing::compatibility) {
            if (slot->sharing != sharing) return false;
            continue;
        }
        // With a file open for reading under deny_write, a new open for writing with deny_none
        // fails the first test; one for reading passes both.
        if (!allows(slot->sharing, access) || !allows(sharing, slot->access)) return false;
    }
    return true;
}

bool HandleTable::is_open(FileId id) const {
    for (const auto& slot : slots_)
        if (slot && slot->device == Device::none && slot->id == id) return true;
    return false;
}

}  // namespace qbcall::machine::dos
