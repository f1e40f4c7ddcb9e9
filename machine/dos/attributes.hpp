// DOS file attributes and time stamps on host files.
//
// Read-only is the host's owner write permission (for files; directories are
// never chmod'ed). Hidden, system and archive live in the extended attribute
// user.DOSATTRIB, which file servers and Windows layers on Unix read too:
// either the plain text "0x%x", or a binary record of version 1 to 5 behind a
// hex text (which may be empty). Where the host refuses extended attributes
// the bits are kept in memory for the life of the machine.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/dos/host_files.hpp"

namespace qbcall::machine::dos {

namespace attribute {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
}  // namespace attribute

inline constexpr const char* dos_attribute_xattr = "user.DOSATTRIB";

// The attribute field of a user.DOSATTRIB value, or nullopt if it is neither
// form. A binary record wins over its hex text.
std::optional<std::uint32_t> parse_dos_attrib(std::span<const std::uint8_t> value);
// The value to store: the attribute field of an existing binary record is
// changed in place (and its hex text where the new one has the same length);
// anything else is replaced by the plain text.
std::vector<std::uint8_t> updated_dos_attrib(std::span<const std::uint8_t> old_value, std::uint32_t attrib);

// DOS time and date words.
struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};
// Local time, two-second resolution, clamped to 1980-01-01 .. 2107-12-31.
DosStamp dos_stamp(std::time_t t);
// The host time a stamp stands for, read as local time. Fields out of their
// ranges carry into the next field, as mktime does.
std::time_t host_time(DosStamp stamp);

using FileId = std::pair<dev_t, ino_t>;
inline FileId file_id(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

class FileProperties {
public:
    explicit FileProperties(HostFiles& host) : host_(host) {}

    // The DOS attribute of a host object. `xattr_path` names it for the
    // *xattr calls (a /proc/self/fd path); `follow` says whether a final link
    // in that path is followed.
    std::uint8_t attribute(const std::string& xattr_path, bool follow, const struct stat& st);
    // Stores hidden, system, archive and (for a directory) read-only; the
    // read-only bit of a file goes to its owner write permission. False when
    // the host refused the change of permission.
    bool set_attribute(const std::string& xattr_path, const struct stat& st, std::uint8_t attrib);

    // The stamp of a host file. A stamp set with fields out of range is kept
    // as given while the file keeps the time it was turned into.
    DosStamp stamp(const struct stat& st) const;
    void remember_stamp(const struct stat& st_after_set, DosStamp given);

    // True once the host refused an extended attribute and memory took over.
    bool attributes_in_memory() const { return !memory_.empty(); }

private:
    HostFiles& host_;
    std::map<FileId, std::uint8_t> memory_;
    struct KeptStamp {
        struct timespec mtime;
        DosStamp stamp;
    };
    std::map<FileId, KeptStamp> stamps_;
    // What the extended attribute held when last read, while the inode's
    // change time stays the same (a change of an extended attribute moves
    // it), so that a directory listed again is not read attribute by
    // attribute from the host.
    struct ReadAttribute {
        struct timespec ctime;
        std::uint8_t stored;
    };
    std::map<FileId, ReadAttribute> read_;
};

// "/proc/self/fd/N", and "/proc/self/fd/N/name" for an entry of a directory.
std::string fd_path(int fd);
std::string fd_path(int dir_fd, const std::string& name);

}  // namespace qbcall::machine::dos
