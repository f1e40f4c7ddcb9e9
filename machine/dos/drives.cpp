/*
 * Turns DOS paths into host paths and open descriptors. The constructor opens a root per mapped
 * letter; resolve then parses a name, joins it to the drive's current directory and walks the
 * result from that root, asking lookup for the host name of one DOS name at a time. lookup tries
 * the name directly, then goes to the listings that index keeps in cache_, keyed by device and
 * inode. Failures travel partly through errno, so it must survive from the failing host call to
 * the check that reads it.
 */
#include "machine/dos/drives.hpp"

#include <fcntl.h>

#include "machine/dos/errors.hpp"

namespace qbcall::machine::dos {

namespace {
constexpr std::size_t max_cached_directories = 256;
bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
}  // namespace

// The current drive becomes C: if that root opens, otherwise the first mapping that does. With A:
// and D: mapped it is A:; adding C: after them moves it to C:. A directory that cannot be opened
// leaves the root empty, and drive() then reports no such drive.
Drives::Drives(HostFiles& host, const std::vector<DriveMapping>& mappings)
    : host_(host), drives_(drive_count) {
    bool have_current = false;
    for (const auto& m : mappings) {
        const char letter = to_upper(std::string(1, m.letter))[0];
        if (letter < 'A' || letter > 'Z') continue;
        const auto n = static_cast<std::uint8_t>(letter - 'A');
        drives_[n].root = host_.openat(AT_FDCWD, m.host_directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
        drives_[n].label = m.label;
        if (drives_[n].root && (!have_current || n == 2)) {
            current_ = n;
            have_current = true;
        }
    }
}

std::uint8_t Drives::last_drive() const {
    std::uint8_t last = 5;  // A: to E: at least, as DOS reports without a LASTDRIVE line
    // n counts from 0 but the result is a number of letters: with G: (n = 6) as the highest mapped
    // drive it is 7.
    for (std::uint8_t n = 0; n < drive_count; ++n)
        if (drives_[n].root && n + 1 > last) last = static_cast<std::uint8_t>(n + 1);
    return last;
}

HostFd Drives::open(Drive& d, std::string_view host_path, int flags, mode_t mode) {
    ++counters_.host_opens;
    return open_beneath(host_, d.root.get(), host_path, flags, mode, method_);
}

HostFd Drives::open(const Resolved& r, int flags, mode_t mode) {
    return open(*r.drive_data, r.host_path(), flags, mode);
}

std::shared_ptr<const DirectoryIndex> Drives::index(int dir_fd, bool fresh) {
    // The times are taken before the directory is read. A change made during the read can then
    // show as a newer time on the next call and force another read.
    struct stat st {};
    if (!host_.fstat(dir_fd, st)) return nullptr;
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    if (!fresh) {
        const auto it = cache_.find(key);
        if (it != cache_.end() && same_time(it->second.mtime, st.st_mtim) &&
            same_time(it->second.ctime, st.st_ctim))
            return it->second.index;
    }
    ++counters_.index_builds;
    auto index = read_directory(host_, dir_fd);
    if (!index) return nullptr;
    // At the limit the whole cache goes. Callers still using an older index are unaffected, since
    // they share its ownership.
    if (cache_.size() >= max_cached_directories) cache_.clear();
    cache_[key] = {st.st_mtim, st.st_ctim, index};
    return index;
}

void Drives::forget(int dir_fd) {
    struct stat st {};
    if (host_.fstat(dir_fd, st)) cache_.erase({st.st_dev, st.st_ino});
}

std::optional<std::string> Drives::lookup(int dir_fd, const std::string& dos_name, bool& maybe_dir,
                                          bool& exhausted) {
    // A host name that is already the DOS name always keeps it, so it needs
    // no listing.
    struct stat st {};
    if (fits_83(dos_name) && host_.fstatat(dir_fd, dos_name, st, AT_SYMLINK_NOFOLLOW) &&
        (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
        // A symbolic link may lead to a directory, so it counts as a possible one; the later open
        // with O_DIRECTORY decides.
        maybe_dir = !S_ISREG(st.st_mode);
        return dos_name;
    }
    // An unchanged count after index() means the answer came from the cache or no read was tried.
    // Only then is a forced read worth its cost; a listing just built is not built twice.
    const auto builds = counters_.index_builds;
    auto idx = index(dir_fd);
    const IndexEntry* entry = idx ? idx->find(dos_name) : nullptr;
    // A kept index may predate a change the directory's time did not show.
    if (!entry && builds == counters_.index_builds) {
        idx = index(dir_fd, true);
        entry = idx ? idx->find(dos_name) : nullptr;
    }
    // A directory that could not be listed for want of descriptors says
    // nothing about whether the name is there.
    if (!idx && error::out_of_handles(errno)) exhausted = true;
    if (!entry) return std::nullopt;
    maybe_dir = entry->maybe_directory;
    return entry->host;
}

// On an error `out` may be partly filled, so its fields count only after a return of 0. A missing
// last component is no error here: the result is 0 with `exists` false, which lets a caller create
// the file.
std::uint16_t Drives::resolve(std::string_view text, Resolved& out, bool wildcards) {
    const ParseResult parsed = parse_path(text, wildcards);
    if (parsed.error == ParseError::bad_path) return 3;
    if (parsed.error == ParseError::bad_final) return 2;
    const std::uint8_t number = parsed.name.drive.value_or(current_);
    Drive* d = drive(number);
    if (!d) return 3;
    std::vector<std::string> components = parsed.name.components;
    Device device = Device::none;
    // A device name is taken off the path, but the directories before it must still exist: for
    // C:\DIR\CON, `dos` keeps DIR and the walk opens it.
    if (!wildcards && !components.empty() && components.back() != "." && components.back() != "..") {
        device = device_named(components.back());
        if (device != Device::none) components.pop_back();
    }
    auto full = apply_components(parsed.name.absolute ? std::vector<std::string>{} : d->cwd, components);
    if (!full) return 3;
    out.drive = number;
    out.drive_data = d;
    out.device = device;
    out.dos = std::move(*full);
    out.exists = false;
    out.trailing_separator = parsed.name.trailing_separator;

    // Only directories are walked, so the last name is left out unless a device was already
    // removed. The test for an empty path keeps size() - 1 from wrapping round at the root.
    const std::size_t dirs =
        device != Device::none ? out.dos.size() : (out.dos.empty() ? 0 : out.dos.size() - 1);
    std::size_t text_length = 0;
    // Counts the names plus one separator between neighbours. Seven names of 8 characters give 56
    // + 6 = 62 and pass; eight give 64 + 7 = 71 and fail.
    for (std::size_t i = 0; i < dirs; ++i) text_length += out.dos[i].size() + (i ? 1 : 0);
    if (text_length > max_directory_text) return 3;

    // Any step below that fails because the host has no descriptor left
    // is error 4, not a missing path.
    bool exhausted = false;
    std::string path;
    HostFd dir = open(*d, "", O_PATH | O_DIRECTORY);
    if (!dir) return error::or_out_of_handles(errno, error::path_not_found);
    for (std::size_t i = 0; i < dirs; ++i) {
        bool maybe_dir = false;
        const auto host = lookup(dir.get(), out.dos[i], maybe_dir, exhausted);
        if (exhausted) return error::too_many_open_files;
        if (!host || !maybe_dir) return error::path_not_found;
        // The path grows in host names and each open starts again at the drive's root, not at the
        // directory before.
        path = path.empty() ? *host : path + "/" + *host;
        HostFd next = open(*d, path, O_PATH | O_DIRECTORY);
        if (!next) return error::or_out_of_handles(errno, error::path_not_found);
        dir = std::move(next);
    }
    out.parent_path = std::move(path);
    out.parent = std::move(dir);
    out.host_name.clear();
    if (device == Device::none && !out.dos.empty()) {
        // The DOS name stands in until a host entry is found, so a new file gets that name. With
        // wildcards it stays the pattern.
        out.host_name = out.dos.back();
        if (!wildcards) {
            bool maybe_dir = false;
            if (auto host = lookup(out.parent.get(), out.dos.back(), maybe_dir, exhausted)) {
                out.host_name = std::move(*host);
                out.exists = true;
            }
            if (exhausted) return error::too_many_open_files;
        }
    }
    return 0;
}

}  // namespace qbcall::machine::dos
