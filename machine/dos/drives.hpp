// Drives on host directories, and the way from a DOS name to a host file.
//
// A DOS name is resolved in two stages. First it is parsed and normalised in
// the DOS name space alone (names.hpp): the drive, the current directory of
// that drive, "." and "..", and the characters a name may hold; ".." above
// the root fails there. What is left is a list of 8.3 names from the drive's
// root. Then each name is looked up in its host directory, case-insensitively
// and by alias (directory_index.hpp), and the host path that results is
// opened beneath the root's descriptor (beneath.hpp), so that neither a
// symbolic link nor a change of the host tree under our feet can lead out.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/beneath.hpp"
#include "machine/dos/directory_index.hpp"
#include "machine/dos/drive_mapping.hpp"
#include "machine/dos/host_files.hpp"
#include "machine/dos/names.hpp"

namespace qbcall::machine::dos {

inline constexpr unsigned drive_count = 26;
// The longest current directory DOS keeps: 64 bytes with its zero and
// without the drive and the leading backslash.
inline constexpr std::size_t max_directory_text = 63;

struct Drive {
    HostFd root;                   // O_PATH descriptor of the host directory
    std::vector<std::string> cwd;  // current directory, 8.3 names from the root
    std::string label;             // volume label, empty for none
};

// A DOS name after both stages.
struct Resolved {
    std::uint8_t drive = 0;
    Drive* drive_data = nullptr;
    std::vector<std::string> dos;     // the full DOS path from the root
    Device device = Device::none;     // the name is a device (dos then holds its directory)
    std::string parent_path;          // host path of the containing directory, relative to the root
    HostFd parent;                    // O_PATH descriptor of that directory
    std::string host_name;            // host name of the last component (existing, or DOS's own)
    bool exists = false;              // the last component is listed in its directory
    bool trailing_separator = false;  // written as a directory ("NAME\\")
    bool is_root() const { return dos.empty() && device == Device::none; }
    std::string host_path() const {
        if (dos.empty()) return ".";
        return parent_path.empty() ? host_name : parent_path + "/" + host_name;
    }
};

struct ResolveCounters {
    std::uint64_t index_builds = 0;  // host directories read
    std::uint64_t host_opens = 0;    // host objects opened
};

class Drives {
public:
    Drives(HostFiles& host, const std::vector<DriveMapping>& mappings);

    Drive* drive(std::uint8_t number) {
        return number < drive_count && drives_[number].root ? &drives_[number] : nullptr;
    }
    std::uint8_t current() const { return current_; }
    void select(std::uint8_t number) {
        if (drive(number)) current_ = number;
    }
    std::uint8_t last_drive() const;  // how many letters DOS reports

    // Resolves a name. Returns 0 or a DOS error (3 for any bad path; 2 for a
    // bad last component; 4 when the host has no descriptor left). With
    // wildcards, the last component is not looked up.
    std::uint16_t resolve(std::string_view text, Resolved& out, bool wildcards = false);

    // Opens the resolved object (or a path relative to its drive's root) beneath the root.
    HostFd open(const Resolved& r, int flags, mode_t mode = 0);
    HostFd open(Drive& d, std::string_view host_path, int flags, mode_t mode = 0);

    // The index of a host directory, read once and reused while the directory
    // is unchanged. `fresh` forces a new read.
    std::shared_ptr<const DirectoryIndex> index(int dir_fd, bool fresh = false);
    void forget(int dir_fd);

    void set_method(BeneathMethod m) { method_ = m; }
    const ResolveCounters& counters() const { return counters_; }

private:
    // The host name of a DOS name in a directory, or nullopt. `exhausted`
    // is set when the directory could not be read for want of descriptors.
    std::optional<std::string> lookup(int dir_fd, const std::string& dos_name, bool& maybe_dir,
                                      bool& exhausted);

    HostFiles& host_;
    std::vector<Drive> drives_;
    std::uint8_t current_ = 2;
    BeneathMethod method_ = BeneathMethod::kernel;
    ResolveCounters counters_;
    struct CachedIndex {
        struct timespec mtime;
        struct timespec ctime;
        std::shared_ptr<const DirectoryIndex> index;
    };
    std::map<std::pair<dev_t, ino_t>, CachedIndex> cache_;
};

}  // namespace qbcall::machine::dos
