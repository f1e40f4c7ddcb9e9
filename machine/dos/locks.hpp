// File sharing and record locks between machines.
//
// Within one machine the handle table applies DOS's sharing rules itself
// (handles.hpp). Between machines - two `qbcall run` processes on one
// drive, or two machines in one host process - they are held by the host's
// open file description locks (fcntl F_OFD_*), which follow an open file
// rather than a process, and which the host drops when the description goes
// (a process that is killed releases all it held).
//
// All of a machine's locks on a file are on one of its handles' open file
// description, the holder: the first handle opened on it, and when that one
// closes while others stay, another of them (the locks move across). So
// they never stand against the machine itself, and a test for another
// machine's lock made through the holder sees only the others'. One DOS
// program is one process: its handles share its locks. No descriptor is
// spent on locking beyond the handles' own.
//
// DOS opens a host file for reading and writing where the host lets it,
// whatever DOS's access, since shared locks need a description that can
// read and exclusive ones one that can write.
//
// Sharing modes are shared locks on single bytes far beyond the 4 GiB a DOS
// file pointer reaches:
//   guard       taken exclusively while an open checks and claims the others
//   read        held while the machine has the file open for reading
//   write       held while it has it open for writing
//   deny read   held while one of its handles denies others reading
//   deny write  held while one denies others writing
// An open that reads is refused (sharing violation) when another machine
// holds deny read, and so on both ways. Towards other machines,
// compatibility mode denies them everything, as DOS treats a compatibility
// open by another process; but a file with the read-only attribute opened
// for reading in compatibility mode denies only writing.
//
// Record locks (function 5Ch) are exclusive locks of the byte range on the
// holder (shared ones where the holder is open only for reading, which still
// keep other machines from writing the range). While the guard or a moved
// record lock is taken through a description open only for reading, which
// cannot hold an exclusive lock, an open looks and claims unguarded. A range that overlaps a lock of this
// machine or another is refused (lock violation); an unlock must name exactly a range that was locked. A read
// or write through a handle that lets other machines in is refused (lock violation) where another machine
// holds a lock on the bytes it would touch.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "machine/dos/attributes.hpp"
#include "machine/dos/handles.hpp"
#include "machine/dos/host_files.hpp"

namespace qbcall::machine::dos {

class SharedFiles {
public:
    explicit SharedFiles(HostFiles& host) : host_(host) {}

    // Claims the file for handle `handle` (not in the table yet), open on
    // descriptor `fd`, or gives
    // the DOS error (sharing violation) when another machine's open stands
    // against it; 0 when the claim holds. Every claim that held is given back
    // with `release`.
    std::uint16_t claim(OpenFile& file, int fd, std::uint16_t handle, bool read_only_file);
    // Gives back a claim and the handle's record locks, before its descriptor
    // closes; `handles` holds the machine's other handles (the closing one
    // already out of it, or skipped).
    void release(const OpenFile& file, std::uint16_t handle, HandleTable& handles);

    // Function 5Ch: 0, or the DOS error.
    std::uint16_t lock(const OpenFile& file, std::uint16_t handle, std::uint32_t offset,
                       std::uint32_t length);
    std::uint16_t unlock(const OpenFile& file, std::uint16_t handle, std::uint32_t offset,
                         std::uint32_t length);

    // May this handle read (or write) `length` bytes at `offset`? False where
    // another machine has locked any of them.
    bool may_touch(const OpenFile& file, std::uint32_t offset, std::size_t length, bool write);

private:
    struct Range {
        std::uint16_t handle;
        std::uint64_t start;
        std::uint64_t length;
    };
    struct Entry {
        int holder = -1;  // a handle's descriptor
        std::uint16_t holder_handle = 0;
        bool writable = false;
        unsigned read = 0, write = 0, deny_read = 0, deny_write = 0;
        std::vector<Range> ranges;
    };

    // Sets the holder's shared locks to the counts.
    void settle(Entry& e);
    // Moves the locks to another handle's description.
    void move_holder(Entry& e, const OpenFile& to, std::uint16_t handle);
    bool held_by_others(Entry& e, std::uint64_t start, std::uint64_t length, short type);

    HostFiles& host_;
    std::map<FileId, Entry> files_;
};

}  // namespace qbcall::machine::dos
