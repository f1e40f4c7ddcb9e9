/*
 * Keeps one record per open host file, found by its id, that counts what this machine's handles do
 * and deny, and mirrors the counts as host locks on one chosen descriptor, the holder. claim()
 * probes for other machines' locks under the guard, then raises the counts; release() lowers them
 * and hands the locks on when the holder closes. lock(), unlock() and may_touch() go through the
 * same holder for ranges of the file's data, so they rest on an earlier claim.
 */
#include "machine/dos/locks.hpp"

#include <algorithm>
#include <cerrno>

#include "machine/dos/errors.hpp"

namespace qbcall::machine::dos {

namespace {

// The sharing bytes, at 1 TiB: no DOS file pointer reaches them.
constexpr std::uint64_t sharing_base = std::uint64_t{1} << 40;
// The five bytes must stay contiguous from sharing_base, because move_holder() drops them with a
// single unlock of length 5.
constexpr std::uint64_t guard_byte = sharing_base + 0;
constexpr std::uint64_t read_byte = sharing_base + 1;
constexpr std::uint64_t write_byte = sharing_base + 2;
constexpr std::uint64_t deny_read_byte = sharing_base + 3;
constexpr std::uint64_t deny_write_byte = sharing_base + 4;

// To fcntl a length of 0 means up to the end of the file, however far it grows, so callers must
// turn empty ranges away first.
struct flock region(short type, std::uint64_t start, std::uint64_t length) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(start);
    l.l_len = static_cast<off_t>(length);
    l.l_pid = 0;  // open file description locks want 0
    return l;
}

// Both ranges are half-open, so neighbours do not collide: 10 bytes at 0 and 5 bytes at 10 pass 0
// < 15 but fail 10 < 10.
bool overlaps(std::uint64_t a, std::uint64_t alen, std::uint64_t b, std::uint64_t blen) {
    return a < b + blen && b < a + alen;
}

}  // namespace

bool SharedFiles::held_by_others(Entry& e, std::uint64_t start, std::uint64_t length, short type) {
    auto l = region(type, start, length);
    // A test that cannot be made is taken as a conflict: better refused than
    // a shared file written over.
    if (!host_.lock(e.holder, F_OFD_GETLK, l)) return true;
    // F_OFD_GETLK overwrites l with a conflicting lock, or sets its type to F_UNLCK when the lock
    // could have been placed.
    return l.l_type != F_UNLCK;
}

// Two readers count 2 but hold one lock, which goes when the count is back at 0. Setting a lock
// the description already has changes nothing, so this can run after any change of the counts.
void SharedFiles::settle(Entry& e) {
    const auto set = [&](std::uint64_t byte, unsigned count) {
        auto l = region(count > 0 ? F_RDLCK : F_UNLCK, byte, 1);
        host_.lock(e.holder, F_OFD_SETLK, l);
    };
    set(read_byte, e.read);
    set(write_byte, e.write);
    set(deny_read_byte, e.deny_read);
    set(deny_write_byte, e.deny_write);
}

std::uint16_t SharedFiles::claim(OpenFile& file, int fd, std::uint16_t handle, bool read_only_file) {
    SharingClaim c;
    c.held = true;
    c.read = can_read(file.access);
    c.write = can_write(file.access);
    switch (file.sharing) {
    case Sharing::compatibility:
        c.deny_write = true;
        c.deny_read = !(read_only_file && file.access == Access::read);
        break;
    case Sharing::deny_all:
        c.deny_read = c.deny_write = true;
        break;
    case Sharing::deny_write:
        c.deny_write = true;
        break;
    case Sharing::deny_read:
        c.deny_read = true;
        break;
    case Sharing::deny_none:
        break;
    }

    auto [it, fresh] = files_.try_emplace(file.id);
    Entry& e = it->second;
    if (fresh) {
        e.holder = fd;
        e.holder_handle = handle;
        e.writable = file.host_writable;
    }
    // The check and the claim are one step for the other machines: the guard
    // byte is held exclusively while this machine looks and claims.
    auto guard = region(F_WRLCK, guard_byte, 1);
    // The waiting form lets another machine finish its own claim instead of failing at once. The
    // guard needs a holder that can write, as it is an exclusive lock.
    const bool guarded = e.writable && host_.lock(e.holder, F_OFD_SETLKW, guard);
    // What this open does is tested against what others deny, and what it denies against what they
    // do. The probes ask for F_WRLCK because a shared request would not conflict with the shared
    // locks that mark these bytes.
    const bool refused = (e.writable && !guarded) ||
                         (c.read && held_by_others(e, deny_read_byte, 1, F_WRLCK)) ||
                         (c.write && held_by_others(e, deny_write_byte, 1, F_WRLCK)) ||
                         (c.deny_read && held_by_others(e, read_byte, 1, F_WRLCK)) ||
                         (c.deny_write && held_by_others(e, write_byte, 1, F_WRLCK));
    if (!refused) {
        e.read += c.read;
        e.write += c.write;
        e.deny_read += c.deny_read;
        e.deny_write += c.deny_write;
        settle(e);
        file.claim = c;
    }
    if (guarded) {
        auto done = region(F_UNLCK, guard_byte, 1);
        host_.lock(e.holder, F_OFD_SETLK, done);
    }
    if (refused) {
        // A refused open must not leave its descriptor behind as the holder; the next open of the
        // file then starts a new entry.
        if (fresh) files_.erase(it);
        return error::sharing_violation;
    }
    return 0;
}

void SharedFiles::move_holder(Entry& e, const OpenFile& to, std::uint16_t handle) {
    const int from = e.holder;
    e.holder = to.fd.get();
    e.holder_handle = handle;
    e.writable = to.host_writable;
    settle(e);  // shared locks: the new holder's stand beside the old ones
    for (const auto& r : e.ranges) {
        // The old description has to let go first: two descriptions conflict even within one
        // process, so an exclusive lock on the new one would be refused while the old one stands.
        auto off = region(F_UNLCK, r.start, r.length);
        host_.lock(from, F_OFD_SETLK, off);
        auto on = region(e.writable ? F_WRLCK : F_RDLCK, r.start, r.length);
        host_.lock(e.holder, F_OFD_SETLK, on);
    }
    auto all = region(F_UNLCK, sharing_base, 5);
    host_.lock(from, F_OFD_SETLK, all);
}

void SharedFiles::release(const OpenFile& file, std::uint16_t handle, HandleTable& handles) {
    if (!file.claim.held) return;
    const auto it = files_.find(file.id);
    if (it == files_.end()) return;
    Entry& e = it->second;
    const auto& c = file.claim;
    e.read -= c.read;
    e.write -= c.write;
    e.deny_read -= c.deny_read;
    e.deny_write -= c.deny_write;
    // Record locks go before any change of holder, so move_holder() carries over just the ranges
    // of handles that stay open.
    std::erase_if(e.ranges, [&](const Range& r) {
        if (r.handle != handle) return false;
        auto l = region(F_UNLCK, r.start, r.length);
        host_.lock(e.holder, F_OFD_SETLK, l);
        return true;
    });
    if (e.read + e.write == 0) {
        // The last handle: its description closes, and every lock on it goes.
        files_.erase(it);
        return;
    }
    // The host drops a description's locks when it closes, so another claimed handle on the same
    // file must take them over while the old descriptor is still open.
    if (e.holder_handle == handle) {
        auto& slots = handles.slots();
        for (std::size_t h = 0; h < slots.size(); ++h) {
            const auto& other = slots[h];
            if (h == handle || !other || !other->claim.held || other->id != file.id || !other->fd) continue;
            move_holder(e, *other, static_cast<std::uint16_t>(h));
            break;
        }
    }
    settle(e);
}

std::uint16_t SharedFiles::lock(const OpenFile& file, std::uint16_t handle, std::uint32_t offset,
                                std::uint32_t length) {
    const auto it = files_.find(file.id);
    if (!file.claim.held || it == files_.end()) return error::invalid_handle;
    Entry& e = it->second;
    if (length == 0) return 0;  // nothing to lock
    // The machine's own ranges have to be compared here, since the host sees no conflict between
    // locks on one description and would grant the overlap. This holds for the same handle too.
    for (const auto& r : e.ranges)
        if (overlaps(r.start, r.length, offset, length)) return error::lock_violation;
    // A description open only for reading can hold only a shared lock.
    auto l = region(e.writable ? F_WRLCK : F_RDLCK, offset, length);
    if (!host_.lock(e.holder, F_OFD_SETLK, l)) return error::lock_violation;
    e.ranges.push_back({handle, offset, length});
    return 0;
}

std::uint16_t SharedFiles::unlock(const OpenFile& file, std::uint16_t handle, std::uint32_t offset,
                                  std::uint32_t length) {
    const auto it = files_.find(file.id);
    if (!file.claim.held || it == files_.end()) return error::invalid_handle;
    Entry& e = it->second;
    const auto r = std::find_if(e.ranges.begin(), e.ranges.end(), [&](const Range& x) {
        return x.handle == handle && x.start == offset && x.length == length;
    });
    // No stored range has length 0, as lock() returns before recording one, so unlocking nothing
    // succeeds. A part of a range fails: after locking 100 bytes at 0, unlocking 50 at 0 is a lock
    // violation.
    if (r == e.ranges.end()) return length == 0 ? 0 : error::lock_violation;
    auto l = region(F_UNLCK, offset, length);
    host_.lock(e.holder, F_OFD_SETLK, l);
    e.ranges.erase(r);
    return 0;
}

bool SharedFiles::may_touch(const OpenFile& file, std::uint32_t offset, std::size_t length, bool write) {
    // A handle that denies others everything has the file to itself.
    if (!file.claim.held || (file.claim.deny_read && file.claim.deny_write) || length == 0) return true;
    const auto it = files_.find(file.id);
    if (it == files_.end()) return true;
    // A read asks for a shared lock and so passes other machines' shared locks; a write asks for
    // an exclusive one and is stopped by either kind.
    return !held_by_others(it->second, offset, length, write ? F_WRLCK : F_RDLCK);
}

}  // namespace qbcall::machine::dos
