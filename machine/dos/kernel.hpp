// The DOS kernel: the logic of the DOS functions, below their registers.
//
// The interrupt handler (dos.hpp) decodes the registers, reads names and
// buffers out of the caller's memory and hands them here; what comes back is
// a value or a DOS error code, which the handler encodes into the registers.
// The kernel works on names, handles and search states; it never sees a
// register or the modelled memory, and it reaches the host's files only
// through the host layer (host_files.hpp).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/attributes.hpp"
#include "machine/dos/drive_mapping.hpp"
#include "machine/dos/drives.hpp"
#include "machine/dos/handles.hpp"
#include "machine/dos/host_files.hpp"
#include "machine/dos/locks.hpp"
#include "machine/dos/result.hpp"
#include "machine/dos/search.hpp"

namespace qbcall::machine::dos {

struct DosSettings {
    std::vector<DriveMapping> drives;
    std::uint8_t version_major = 5;
    std::uint8_t version_minor = 0;
    std::uint16_t files = 20;
};

// The console device (CON) as DOS reaches it: characters go out through the
// BIOS teletype, keys come in from the BIOS keyboard if one is waiting.
class Console {
public:
    virtual ~Console() = default;
    virtual void put(std::uint8_t c) = 0;
    virtual std::optional<std::uint8_t> get() = 0;
};

// The printer on LPT1 (PRN) as DOS reaches it. Without one attached,
// what is written to the port goes nowhere, as to the other devices.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual bool printer_attached() = 0;
    // False when the printer refused the characters.
    virtual bool print(std::span<const std::uint8_t> bytes) = 0;
};

// The figures of function 36h.
struct DiskSpace {
    std::uint16_t sectors_per_cluster = 0;
    std::uint16_t free_clusters = 0;
    std::uint16_t bytes_per_sector = 0;
    std::uint16_t clusters = 0;
};

class Kernel {
public:
    Kernel(HostFiles& host, Console& console, PrinterPort& printer, const DosSettings& settings);
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Drives. Drive numbers count from 0 = A; where `or_current` says so,
    // 0 means the current drive and 1 = A.
    std::uint8_t current_drive() const { return drives_.current(); }
    // Selects a mapped drive (others are ignored); gives how many letters DOS has.
    std::uint8_t select_drive(std::uint8_t drive);
    std::optional<DiskSpace> free_space(std::uint8_t or_current);

    // Directories.
    Status make_directory(std::string_view name);
    Status remove_directory(std::string_view name);
    Status change_directory(std::string_view name);
    // The current directory of a drive, without drive and leading backslash.
    Result<std::string> current_directory(std::uint8_t or_current);

    // Handles.
    Result<std::uint16_t> create(std::string_view name, std::uint16_t attrib);
    Result<std::uint16_t> open(std::string_view name, std::uint8_t mode);
    Status close(std::uint16_t handle);
    // Bytes read into the front of `into`.
    Result<std::size_t> read(std::uint16_t handle, std::span<std::uint8_t> into);
    // Bytes written; an empty span sets the file's length to the pointer.
    Result<std::size_t> write(std::uint16_t handle, std::span<const std::uint8_t> bytes);
    // Moves the pointer (method 0 start, 1 pointer, 2 end) by a signed 32-bit offset.
    Result<std::uint32_t> seek(std::uint16_t handle, std::uint8_t method, std::uint32_t offset);
    // Function 5Ch: locks (or unlocks) `length` bytes at `offset` against
    // other machines.
    Status lock(std::uint16_t handle, bool unlock, std::uint32_t offset, std::uint32_t length);
    Result<DosStamp> stamp(std::uint16_t handle);
    Status set_stamp(std::uint16_t handle, DosStamp stamp);

    // Deleting and renaming by name (functions 41h and 56h). Neither takes
    // wildcards; rename keeps to one drive and may move a file to another
    // directory of it, a directory only within its own parent.
    Status delete_file(std::string_view name);
    Status rename(std::string_view from, std::string_view to);

    // Attributes by name.
    Result<std::uint8_t> attribute(std::string_view name);
    Status set_attribute(std::string_view name, std::uint16_t attrib);

    // The one fully qualified name of a file, whatever spelling reached it
    // (true_name.cpp).
    Result<std::string> true_name(std::string_view name);

    // Searches. The entry of a match stays valid until the next search call.
    Result<FirstMatch> find_first(std::string_view name, std::uint16_t mask);
    Result<const FindEntry*> find_next(SearchState& state);
    SearchState invalid_search() const { return searches_.invalid_state(); }

    void set_clock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
    std::time_t now() const { return clock_(); }

    Drives& drives() { return drives_; }
    HandleTable& handles() { return handles_; }
    Searches& searches() { return searches_; }
    FileProperties& properties() { return properties_; }

private:
    Result<std::uint16_t> open_device(Device device, Access access);
    // A descriptor of a named file or directory whose attributes are wanted, and its stat.
    Result<HostFd> open_for_attributes(std::string_view name, struct stat& st);
    void close(OpenFile& file, std::uint16_t handle);
    // The resolved existing file or directory a delete or rename works on, with its stat.
    Status existing_entry(std::string_view name, Resolved& n, struct stat& st);
    // The match an index entry gives, false when DOS does not show it;
    // `exhausted` is set when a link could not be followed for want of a descriptor.
    bool collect_entry(const Resolved& dir, const IndexEntry& e, FindEntry& out, bool& exhausted);
    std::string dos_name_of(int fd);

    HostFiles& host_;
    Console& console_;
    PrinterPort& printer_;
    Drives drives_;
    HandleTable handles_;
    SharedFiles shared_;
    Searches searches_;
    FileProperties properties_;
    std::function<std::time_t()> clock_;
    // Every change DOS made to a file's bytes or length: a read cache filled
    // before the last one is not used.
    std::uint64_t changes_ = 0;
};

}  // namespace qbcall::machine::dos
