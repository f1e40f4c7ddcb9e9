// The program's handle table and the files behind its handles.
//
// Handles 0 to 4 start out as the standard devices (input, output, error,
// auxiliary, printer). Sharing modes are enforced between the handles of this
// table as DOS does with file sharing loaded, keyed by the host file's device
// and inode, so two names of one file (an alias, a link) share one set of
// rules.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/dos/attributes.hpp"
#include "machine/dos/host_files.hpp"
#include "machine/dos/names.hpp"
#include "machine/dos/read_cache.hpp"

namespace qbcall::machine::dos {

enum class Access : std::uint8_t { read = 0, write = 1, read_write = 2 };
enum class Sharing : std::uint8_t {
    compatibility = 0,
    deny_all = 1,
    deny_write = 2,
    deny_read = 3,
    deny_none = 4
};

// What a handle holds against other machines (locks.hpp).
struct SharingClaim {
    bool held = false;
    bool read = false, write = false, deny_read = false, deny_write = false;
};

struct OpenFile {
    Device device = Device::none;  // a device, or none for a host file
    HostFd fd;
    FileId id{};
    Access access = Access::read_write;
    Sharing sharing = Sharing::compatibility;
    std::uint32_t position = 0;     // DOS's 32-bit file pointer
    bool archived = false;          // the archive bit was set after a write
    std::optional<DosStamp> stamp;  // set through the handle; the file keeps it when closed
    bool written = false;        // created or written through the handle: stamped with DOS's time when closed
    ReadCache cache;             // the bytes read last
    SharingClaim claim;          // towards other machines
    bool host_writable = false;  // the host's descriptor is open for writing
};

bool can_read(Access a);
bool can_write(Access a);

class HandleTable {
public:
    explicit HandleTable(std::uint16_t size);

    OpenFile* get(std::uint16_t handle);
    std::optional<std::uint16_t> free_handle() const;
    void install(std::uint16_t handle, OpenFile file) { slots_[handle] = std::move(file); }
    std::optional<OpenFile> take(std::uint16_t handle);

    // May a file with this identity be opened with this access and sharing,
    // given every open handle? Both sides' sharing modes are applied.
    bool may_open(FileId id, Access access, Sharing sharing) const;
    // Is a host file with this identity open through some handle?
    bool is_open(FileId id) const;

    std::vector<std::optional<OpenFile>>& slots() { return slots_; }

private:
    std::vector<std::optional<OpenFile>> slots_;
};

}  // namespace qbcall::machine::dos
