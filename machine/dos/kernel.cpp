#include "machine/dos/kernel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>

#include "machine/dos/errors.hpp"

namespace qbcall::machine::dos {

namespace {

// Error codes of host failures while opening or creating.
std::uint16_t open_error(int err, bool creating) {
    switch (err) {
    case EMFILE:
    case ENFILE:
        return error::too_many_open_files;
    case ENOENT:
        // A create would have made the file itself, so a missing name there means a missing
        // directory. An open that gets ENOENT lacks the file.
        return creating ? error::path_not_found : error::file_not_found;
    case EXDEV:  // a link that leads out of the drive
    case ELOOP:
        return creating ? error::access_denied : error::file_not_found;
    case ENOTDIR:
        return error::path_not_found;
    default:
        return error::access_denied;
    }
}

// A Failure converts to Status as well as to any Result, so one helper serves every return type
// here.
Failure fail(std::uint16_t code) {
    return Failure{code};
}

// Functions that answer every bad name with "path not found" still tell a
// host without descriptors apart.
std::uint16_t path_error(std::uint16_t resolve_error) {
    return resolve_error == error::too_many_open_files ? resolve_error : error::path_not_found;
}

// {"GAMES", "CHESS"} gives GAMES\CHESS. There is no drive letter and no leading backslash, and the
// root, having no parts, gives empty text.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& p : parts) {
        if (!text.empty()) text += '\\';
        text += p;
    }
    return text;
}

// The bits a caller may set on a file. Directory and volume are left out: create and set_attribute
// deal with those two themselves.
constexpr std::uint8_t file_attributes_mask =
    attribute::read_only | attribute::hidden | attribute::system | attribute::archive;

}  // namespace

Kernel::Kernel(HostFiles& host, Console& console, PrinterPort& printer, const DosSettings& settings)
    : host_(host),
      console_(console),
      printer_(printer),
      drives_(host, settings.drives),
      handles_(settings.files),
      shared_(host),
      properties_(host),
      clock_([] { return std::time(nullptr); }) {}

Kernel::~Kernel() {
    auto& slots = handles_.slots();
    for (std::size_t h = 0; h < slots.size(); ++h)
        if (slots[h]) close(*slots[h], static_cast<std::uint16_t>(h));
}

// ---- drives ----------------------------------------------------------------

std::uint8_t Kernel::select_drive(std::uint8_t drive) {
    drives_.select(drive);
    // The answer is the same whatever number was asked for, so it does not tell the caller whether
    // the selection took effect.
    return drives_.last_drive();
}

std::optional<DiskSpace> Kernel::free_space(std::uint8_t or_current) {
    // Zero means the current drive and 1 means A, while drives_ counts from 0 for A: a caller's 3
    // becomes 2, drive C.
    const std::uint8_t number =
        or_current == 0 ? drives_.current() : static_cast<std::uint8_t>(or_current - 1);
    Drive* d = drives_.drive(number);
    struct statfs fs {};
    if (!d || !host_.fstatfs(d->root.get(), fs)) return std::nullopt;
    // As DOS reports a large disk: 512-byte sectors, a power of two of at
    // most 64 sectors per cluster and at most 65525 clusters, which keeps
    // every product of the figures below 2 GiB.
    constexpr std::uint64_t sector = 512;
    constexpr std::uint64_t max_clusters = 65525;
    // statfs counts blocks in units of f_frsize. Both factors are widened to 64 bits first, so
    // that large disks do not overflow.
    const std::uint64_t total = std::uint64_t{fs.f_blocks} * static_cast<std::uint64_t>(fs.f_frsize);
    // f_bavail leaves out the blocks reserved for the superuser, so programs are told only of
    // space they can fill.
    const std::uint64_t free = std::uint64_t{fs.f_bavail} * static_cast<std::uint64_t>(fs.f_frsize);
    // Doubles until the cluster count fits. A 1 GiB disk has 65536 clusters at 32 sectors, just
    // over the limit, so it ends at 64 sectors and 32768 clusters. A 100 GiB disk stops at 64
    // sectors and is cut to 65525 clusters.
    std::uint64_t per_cluster = 1;
    while (per_cluster < 64 && total / (sector * per_cluster) > max_clusters) per_cluster *= 2;
    const std::uint64_t clusters = std::min(total / (sector * per_cluster), max_clusters);
    // Capped by the reported total, because a large disk's true free count could otherwise exceed
    // the cut-down cluster count.
    const std::uint64_t free_clusters = std::min(free / (sector * per_cluster), clusters);
    return DiskSpace{static_cast<std::uint16_t>(per_cluster), static_cast<std::uint16_t>(free_clusters),
                     static_cast<std::uint16_t>(sector), static_cast<std::uint16_t>(clusters)};
}

// ---- directories -----------------------------------------------------------

Status Kernel::make_directory(std::string_view name) {
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(path_error(e));
    // Any existing name is refused, whether it is a file or a directory.
    if (n.device != Device::none || n.is_root() || n.exists) return fail(error::access_denied);
    // The limit is the one change_directory applies, so no directory is made here that could not
    // be entered afterwards. It is tested before the host is touched.
    if (joined(n.dos).size() > max_directory_text) return fail(error::path_not_found);
    if (!host_.mkdirat(n.parent.get(), n.host_name, 0777))
        return fail(errno == ENOENT ? error::path_not_found : error::access_denied);
    // What drives_ knows of the parent's entries is now out of date; without this a later lookup
    // could miss the new directory.
    drives_.forget(n.parent.get());
    return done;
}

Status Kernel::remove_directory(std::string_view name) {
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(path_error(e));
    if (n.device != Device::none) return fail(error::path_not_found);
    if (n.is_root()) return fail(error::access_denied);
    if (!n.exists) return fail(error::path_not_found);
    // Only the current directory itself is caught here. With A\B current, removing A passes this
    // test, but A normally still holds B, so the host refuses and the answer is access denied.
    if (n.dos == n.drive_data->cwd) return fail(error::current_directory);
    struct stat st {};
    // The link itself is looked at, not its target, because the removal below acts on the name. A
    // link to a directory must not pass for one.
    if (!host_.fstatat(n.parent.get(), n.host_name, st, AT_SYMLINK_NOFOLLOW))
        return fail(error::path_not_found);
    if (!S_ISDIR(st.st_mode)) return fail(S_ISLNK(st.st_mode) ? error::access_denied : error::path_not_found);
    // AT_REMOVEDIR removes empty directories only; one with entries fails on the host and is
    // reported as access denied.
    if (!host_.unlinkat(n.parent.get(), n.host_name, AT_REMOVEDIR)) return fail(error::access_denied);
    drives_.forget(n.parent.get());
    return done;
}

Status Kernel::change_directory(std::string_view name) {
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(path_error(e));
    if (n.device != Device::none) return fail(error::path_not_found);
    if (!n.is_root()) {
        if (!n.exists || joined(n.dos).size() > max_directory_text) return fail(error::path_not_found);
        // Opening proves that the name is a directory reachable within the drive. O_PATH needs no
        // read permission on it, and the descriptor closes at the end of the block.
        HostFd dir = drives_.open(n, O_PATH | O_DIRECTORY);
        if (!dir) return fail(error::or_out_of_handles(errno, error::path_not_found));
    }
    // Each drive has its own current directory. Naming another drive changes that drive's
    // directory and leaves the selected drive alone.
    n.drive_data->cwd = n.dos;
    return done;
}

Result<std::string> Kernel::current_directory(std::uint8_t or_current) {
    const std::uint8_t number =
        or_current == 0 ? drives_.current() : static_cast<std::uint8_t>(or_current - 1);
    Drive* d = drives_.drive(number);
    if (!d) return fail(error::invalid_drive);
    // An empty text is a good answer: it means the root.
    return joined(d->cwd);
}

// ---- handles ---------------------------------------------------------------

Result<std::uint16_t> Kernel::open_device(Device device, Access access) {
    // free_handle only finds a number; install takes it. Nothing else may be installed between the
    // two.
    const auto h = handles_.free_handle();
    if (!h) return fail(error::too_many_open_files);
    // The descriptor stays invalid for a device, so read, write, seek and stamp must test the
    // device before they use fd.
    OpenFile f;
    f.device = device;
    f.access = access;
    handles_.install(*h, std::move(f));
    return *h;
}

Result<std::uint16_t> Kernel::create(std::string_view name, std::uint16_t attrib) {
    if (attrib & (attribute::volume | attribute::directory)) return fail(error::access_denied);
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(path_error(e));
    if (n.is_root() || n.trailing_separator) return fail(error::path_not_found);
    if (n.device != Device::none) return open_device(n.device, Access::read_write);
    const auto h = handles_.free_handle();
    if (!h) return fail(error::too_many_open_files);
    if (n.exists) {
        // An existing file is emptied: only if DOS could write it and no
        // handle's sharing mode stands against it.
        HostFd probe = drives_.open(n, O_PATH);
        if (!probe) return fail(open_error(errno, true));
        struct stat st {};
        if (!host_.fstat(probe.get(), st) || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
            return fail(error::access_denied);
        if (!handles_.may_open(file_id(st), Access::read_write, Sharing::compatibility))
            return fail(error::sharing_violation);
    }
    const mode_t mode = (attrib & attribute::read_only) ? 0444 : 0666;
    HostFd fd = drives_.open(n, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, mode);
    if (!fd) return fail(open_error(errno, true));
    struct stat st {};
    if (!host_.fstat(fd.get(), st) || !S_ISREG(st.st_mode) || !host_.set_blocking(fd.get()))
        return fail(error::access_denied);
    OpenFile f;
    f.id = file_id(st);
    f.access = Access::read_write;
    f.archived = true;
    f.host_writable = true;
    f.written = true;
    // Another machine's handle stands against emptying the file as against
    // opening it.
    if (const auto e = shared_.claim(f, fd.get(), *h, false)) return fail(e);
    if (n.exists) ++changes_;
    if (n.exists && !host_.ftruncate(fd.get(), 0)) {
        shared_.release(f, *h, handles_);
        return fail(error::access_denied);
    }
    if (!n.exists) drives_.forget(n.parent.get());
    const auto wanted = static_cast<std::uint8_t>((attrib & file_attributes_mask) | attribute::archive);
    const std::string path = fd_path(fd.get());
    if (properties_.attribute(path, true, st) != wanted) properties_.set_attribute(path, st, wanted);
    f.fd = std::move(fd);
    handles_.install(*h, std::move(f));
    return *h;
}

Result<std::uint16_t> Kernel::open(std::string_view name, std::uint8_t mode) {
    const std::uint8_t access_code = mode & 0x07;
    const std::uint8_t sharing_code = (mode >> 4) & 0x07;
    if (access_code > 2 || sharing_code > 4) return fail(error::invalid_access);
    const auto access = static_cast<Access>(access_code);
    const auto sharing = static_cast<Sharing>(sharing_code);
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(e);
    if (n.trailing_separator) return fail(error::path_not_found);
    if (n.device != Device::none) return open_device(n.device, access);
    if (n.is_root()) return fail(error::access_denied);
    if (!n.exists) return fail(error::file_not_found);
    const auto h = handles_.free_handle();
    if (!h) return fail(error::too_many_open_files);
    HostFd probe = drives_.open(n, O_PATH);
    if (!probe) return fail(open_error(errno, false));
    struct stat st {};
    if (!host_.fstat(probe.get(), st) || !S_ISREG(st.st_mode)) return fail(error::access_denied);
    if (can_write(access) && !(st.st_mode & S_IWUSR)) return fail(error::access_denied);
    if (!handles_.may_open(file_id(st), access, sharing)) return fail(error::sharing_violation);
    const int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    // The host's descriptor is opened for reading and writing where the host
    // lets it, whatever DOS's access (which DOS checks itself at every read
    // and write): the locks that hold the sharing modes against other
    // machines need a description that can read, and one that can write.
    HostFd fd;
    if (flags != O_RDWR && (st.st_mode & S_IRUSR) && (st.st_mode & S_IWUSR)) {
        fd = drives_.open(n, O_RDWR | O_NONBLOCK | O_NOCTTY);
        if (!fd && errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
            return fail(open_error(errno, false));
    }
    const bool host_writable = fd ? true : flags != O_RDONLY;
    if (!fd) fd = drives_.open(n, flags | O_NONBLOCK | O_NOCTTY);
    if (!fd) return fail(open_error(errno, false));
    struct stat again {};
    if (!host_.fstat(fd.get(), again) || file_id(again) != file_id(st) || !host_.set_blocking(fd.get()))
        return fail(error::access_denied);
    OpenFile f;
    f.fd = std::move(fd);
    f.id = file_id(st);
    f.access = access;
    f.sharing = sharing;
    f.host_writable = host_writable;
    if (const auto e = shared_.claim(f, f.fd.get(), *h, !(again.st_mode & S_IWUSR))) return fail(e);
    handles_.install(*h, std::move(f));
    return *h;
}

void Kernel::close(OpenFile& file, std::uint16_t handle) {
    shared_.release(file, handle, handles_);
    // A file created or changed gets the date and time of DOS's clock (the
    // machine's), unless the program set a stamp of its own.
    if (file.device == Device::none && file.fd && (file.stamp || file.written)) {
        const DosStamp stamp = file.stamp ? *file.stamp : dos_stamp(clock_());
        const timespec times[2] = {{0, UTIME_OMIT}, {host_time(stamp), 0}};
        host_.futimens(file.fd.get(), times);
        struct stat st {};
        if (host_.fstat(file.fd.get(), st)) properties_.remember_stamp(st, stamp);
    }
    file.fd.reset();
}

Status Kernel::close(std::uint16_t handle) {
    auto file = handles_.take(handle);
    if (!file) return fail(error::invalid_handle);
    close(*file, handle);
    return done;
}

Status Kernel::lock(std::uint16_t handle, bool unlock, std::uint32_t offset, std::uint32_t length) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (f->device != Device::none) return done;  // a device has nothing to lock
    const auto e =
        unlock ? shared_.unlock(*f, handle, offset, length) : shared_.lock(*f, handle, offset, length);
    if (e) return fail(e);
    return done;
}

Result<std::size_t> Kernel::read(std::uint16_t handle, std::span<std::uint8_t> into) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (!can_read(f->access)) return fail(error::access_denied);
    std::size_t got = 0;
    if (f->device == Device::con) {
        while (got < into.size()) {
            const auto c = console_.get();
            if (!c) break;
            into[got++] = *c;
            if (*c == '\r') break;
        }
    } else if (f->device == Device::none) {
        if (!shared_.may_touch(*f, f->position, into.size(), false)) return fail(error::lock_violation);
        // A host read error fails the whole call, even after some bytes came:
        // a short count would say the file ends there, and a copy would
        // stop early and call itself done. The pointer stays where it was.
        // A small read comes from the handle's window, filled by one read
        // of the blocks around it (no further than the file goes), whose
        // error is this call's.
        std::ptrdiff_t n = -1;
        struct stat st {};
        if (into.size() <= ReadCache::most_cached) {
            n = f->cache.serve(f->position, into, changes_);
            if (n < 0 && host_.fstat(f->fd.get(), st)) {
                const std::uint32_t start = f->cache.fill_start(f->position);
                const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
                auto room = f->cache.room(f->position, into.size());
                room = room.first(static_cast<std::size_t>(
                    std::min<std::uint64_t>(room.size(), size > start ? size - start : 0)));
                const Transfer t = host_.read_fully(f->fd.get(), room, static_cast<off_t>(start));
                if (t.error) return fail(error::access_denied);
                f->cache.filled(start, t.moved, t.moved < room.size() || start + t.moved >= size, changes_);
                n = f->cache.serve(f->position, into, changes_);
            }
        }
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
        } else {
            const Transfer t = host_.read_fully(f->fd.get(), into, static_cast<off_t>(f->position));
            if (t.error) return fail(error::access_denied);
            got = t.moved;
        }
        f->position += static_cast<std::uint32_t>(got);
    }
    return got;
}

Result<std::size_t> Kernel::write(std::uint16_t handle, std::span<const std::uint8_t> bytes) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (!can_write(f->access)) return fail(error::access_denied);
    if (f->device != Device::none) {
        if (f->device == Device::con)
            for (auto c : bytes) console_.put(c);
        // PRN and LPT1 are the printer's port; a printer that refuses is a write fault.
        if ((f->device == Device::prn || f->device == Device::lpt1) && printer_.printer_attached() &&
            !printer_.print(bytes))
            return fail(error::write_fault);
        return bytes.size();  // other devices swallow what they are given
    }
    if (!shared_.may_touch(*f, f->position, bytes.size(), true)) return fail(error::lock_violation);
    std::size_t put = 0;
    ++changes_;
    f->written = true;
    if (bytes.empty()) {
        // A write of nothing makes the pointer the end of the file.
        if (!host_.ftruncate(f->fd.get(), static_cast<off_t>(f->position))) return fail(error::access_denied);
    } else {
        // The pointer is 32 bits: a file never grows past 4 GiB - 1.
        const std::size_t room = 0xFFFFFFFFu - f->position;
        const Transfer t = host_.write_fully(f->fd.get(), bytes.first(std::min(bytes.size(), room)),
                                             static_cast<off_t>(f->position));
        // A full disk (or a file at the host's size limit) takes fewer bytes
        // and is no error: the caller sees the short count. Any other host
        // error fails the call, even after part of the bytes went out, and
        // leaves the pointer, so a second try writes the same bytes again.
        if (t.error && t.error != ENOSPC && t.error != EFBIG) return fail(error::access_denied);
        put = t.moved;
        f->cache.wrote(f->position, bytes.first(put), changes_);
        f->position += static_cast<std::uint32_t>(put);
    }
    if (!f->archived) {
        // A changed file is marked for the next backup.
        struct stat st {};
        const std::string path = fd_path(f->fd.get());
        if (host_.fstat(f->fd.get(), st)) {
            const auto a = properties_.attribute(path, true, st);
            if (!(a & attribute::archive)) properties_.set_attribute(path, st, a | attribute::archive);
        }
        f->archived = true;
    }
    return put;
}

Result<std::uint32_t> Kernel::seek(std::uint16_t handle, std::uint8_t method, std::uint32_t offset) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (method > 2) return fail(error::invalid_function);
    if (f->device != Device::none) return std::uint32_t{0};
    std::uint32_t base = 0;
    if (method == 1) base = f->position;
    if (method == 2) {
        struct stat st {};
        if (!host_.fstat(f->fd.get(), st)) return fail(error::access_denied);
        // A file larger than 32 bits can express counts as FFFFFFFFh bytes long.
        base = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    }
    // A negative distance works through the wrap: position 100 plus FFFFFFFCh gives 96. The size
    // is not checked, so the pointer may go past the end. The host is not told, since each read
    // and write passes its own position.
    f->position = base + offset;  // wraps as DOS's 32-bit pointer does
    return f->position;
}

Result<DosStamp> Kernel::stamp(std::uint16_t handle) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (f->device != Device::none) return dos_stamp(clock_());
    // A date set through this handle wins over the host's, which later writes may have moved.
    if (f->stamp) return *f->stamp;
    struct stat st {};
    if (!host_.fstat(f->fd.get(), st)) return fail(error::access_denied);
    return properties_.stamp(st);
}

Status Kernel::set_stamp(std::uint16_t handle, DosStamp given) {
    OpenFile* f = handles_.get(handle);
    if (!f) return fail(error::invalid_handle);
    if (f->device != Device::none) return done;
    const timespec times[2] = {{0, UTIME_OMIT}, {host_time(given), 0}};
    if (!host_.futimens(f->fd.get(), times)) return fail(error::access_denied);
    struct stat st {};
    if (host_.fstat(f->fd.get(), st)) properties_.remember_stamp(st, given);
    // Kept so that stamp can answer with it and close can put it back after any writes still to
    // come.
    f->stamp = given;
    return done;
}

// ---- delete and rename -----------------------------------------------------

Status Kernel::existing_entry(std::string_view name, Resolved& n, struct stat& st) {
    if (const auto e = drives_.resolve(name, n)) return fail(e);
    if (n.trailing_separator) return fail(error::path_not_found);
    if (n.device != Device::none || n.is_root()) return fail(error::access_denied);
    if (!n.exists) return fail(error::file_not_found);
    // Opened beneath the root as any open is: a link that leads off the
    // drive is no file for DOS, so it is neither deleted nor renamed.
    HostFd probe = drives_.open(n, O_PATH);
    if (!probe) return fail(open_error(errno, false));
    if (!host_.fstat(probe.get(), st)) return fail(error::access_denied);
    // Host objects with no DOS counterpart, such as FIFOs and sockets, are reported as missing.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return fail(error::file_not_found);
    return done;
}

Status Kernel::delete_file(std::string_view name) {
    Resolved n;
    struct stat st {};
    if (const auto s = existing_entry(name, n, st); !s) return s;
    // Directories go through 3Ah; a read-only file stays; a file that a
    // handle has open stays too, as under file sharing, since deleting it
    // under the handle would leave the handle on a file nobody can name.
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || handles_.is_open(file_id(st)))
        return fail(error::access_denied);
    // Acts on the name itself: for a link, the link goes and the file it leads to stays.
    if (!host_.unlinkat(n.parent.get(), n.host_name, 0))
        return fail(errno == ENOENT ? error::file_not_found : error::access_denied);
    drives_.forget(n.parent.get());
    return done;
}

namespace {

// The drive a name is on, read from its text alone (0 = A).
std::uint8_t drive_of(std::string_view name, std::uint8_t current) {
    // "c:X" gives 2, while "X" or "1:X" gives the current drive. Rename asks this before it
    // resolves the new name, so another drive is answered with "not same device" even if that
    // drive does not exist.
    if (name.size() >= 2 && name[1] == ':') {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a');
        if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
    }
    return current;
}

// Compares whole parts: A\B starts with A, but AB does not. Equal paths count too, so rename
// refuses a directory that is itself current as well as one above it.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

Status Kernel::rename(std::string_view from, std::string_view to) {
    Resolved old_name;
    struct stat st {};
    if (const auto s = existing_entry(from, old_name, st); !s) return s;
    if (drive_of(to, drives_.current()) != old_name.drive) return fail(error::not_same_device);
    Resolved new_name;
    if (const auto e = drives_.resolve(to, new_name)) return fail(path_error(e));
    if (new_name.drive != old_name.drive) return fail(error::not_same_device);
    if (new_name.trailing_separator) return fail(error::path_not_found);
    if (new_name.device != Device::none || new_name.is_root() || new_name.exists)
        return fail(error::access_denied);
    if (S_ISDIR(st.st_mode)) {
        // A directory keeps its place: only its name changes, and not while
        // it holds the current directory of its drive.
        if (new_name.parent_path != old_name.parent_path ||
            starts_with(old_name.drive_data->cwd, old_name.dos))
            return fail(error::access_denied);
    } else if (handles_.is_open(file_id(st))) {
        return fail(error::access_denied);
    }
    if (!host_.renameat(old_name.parent.get(), old_name.host_name, new_name.parent.get(), new_name.host_name))
        return fail(errno == ENOENT ? error::file_not_found
                                    : error::or_out_of_handles(errno, error::access_denied));
    drives_.forget(old_name.parent.get());
    drives_.forget(new_name.parent.get());
    return done;
}

// ---- attributes ------------------------------------------------------------

Result<HostFd> Kernel::open_for_attributes(std::string_view name, struct stat& st) {
    Resolved n;
    if (const auto e = drives_.resolve(name, n)) return fail(e);
    if (n.device != Device::none || n.is_root() || !n.exists) return fail(error::file_not_found);
    HostFd fd = drives_.open(n, O_PATH);
    if (!fd) return fail(open_error(errno, false));
    if (!host_.fstat(fd.get(), st) || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return fail(error::file_not_found);
    // The caller must keep this descriptor while it uses fd_path on it, since that path stands for
    // the open descriptor.
    return fd;
}

Result<std::uint8_t> Kernel::attribute(std::string_view name) {
    struct stat st {};
    const auto fd = open_for_attributes(name, st);
    if (!fd) return fail(fd.error());
    return properties_.attribute(fd_path(fd->get()), true, st);
}

Status Kernel::set_attribute(std::string_view name, std::uint16_t attrib) {
    struct stat st {};
    const auto fd = open_for_attributes(name, st);
    if (!fd) return fail(fd.error());
    // The directory bit is accepted for directories, so a program can read an attribute, change a
    // bit and write it back. On a file that bit is refused, as the volume bit is for both.
    const std::uint16_t allowed = file_attributes_mask | (S_ISDIR(st.st_mode) ? attribute::directory : 0);
    if (attrib & ~allowed) return fail(error::access_denied);
    if (!properties_.set_attribute(fd_path(fd->get()), st, static_cast<std::uint8_t>(attrib)))
        return fail(error::access_denied);
    return done;
}

// ---- search ----------------------------------------------------------------

bool Kernel::collect_entry(const Resolved& dir, const IndexEntry& e, FindEntry& out, bool& exhausted) {
    struct stat st {};
    // False just leaves the entry out of the list, as for a file deleted since the directory was
    // read.
    if (!host_.fstatat(dir.parent.get(), e.host, st, AT_SYMLINK_NOFOLLOW)) return false;
    std::string path;
    HostFd target;
    if (S_ISLNK(st.st_mode)) {
        // A link shows as what it leads to, and not at all if that is off the drive.
        const std::string host = dir.parent_path.empty() ? e.host : dir.parent_path + "/" + e.host;
        target = drives_.open(*dir.drive_data, host, O_PATH);
        if (!target && error::out_of_handles(errno)) exhausted = true;
        if (!target || !host_.fstat(target.get(), st)) return false;
        path = fd_path(target.get());
    } else {
        // An ordinary entry is reached through the directory's descriptor and its name, so it
        // costs no descriptor of its own.
        path = fd_path(dir.parent.get(), e.host);
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    out.attribute = properties_.attribute(path, target.valid(), st);
    out.stamp = properties_.stamp(st);
    // A 5 GiB file shows as 4294967295 bytes, the most the field can hold.
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    out.name = e.dos;
    return true;
}

Result<FirstMatch> Kernel::find_first(std::string_view name, std::uint16_t mask) {
    Resolved n;
    if (const auto e = drives_.resolve(name, n, true)) return fail(e);
    if (n.is_root()) return fail(error::file_not_found);
    const auto pattern = search_template(n.dos.back());
    std::vector<FindEntry> matches;
    if (pattern && mask == attribute::volume) {
        // The volume label alone, and only for exactly this mask.
        const Drive& d = *n.drive_data;
        // The label belongs to the root, so a pattern inside a subdirectory does not find it.
        if (!d.label.empty() && n.dos.size() == 1) {
            NameField label;
            label.fill(' ');
            std::copy_n(d.label.begin(), std::min<std::size_t>(d.label.size(), 11), label.begin());
            if (template_matches(*pattern, label)) {
                FindEntry v;
                v.attribute = attribute::volume;
                // Shown like a file name, with a dot after the eighth character: GAMESDISK1
                // becomes GAMESDIS.K1.
                v.name = d.label.size() > 8 ? d.label.substr(0, 8) + "." + d.label.substr(8) : d.label;
                matches.push_back(std::move(v));
            }
        }
    } else if (pattern) {
        const auto index =
            drives_.index(n.parent.get(), true);  // each search reads its directory afresh, once
        if (!index) return fail(error::or_out_of_handles(errno, error::path_not_found));
        const std::uint8_t shown =
            static_cast<std::uint8_t>(mask) & (attribute::hidden | attribute::system | attribute::directory);
        // Hidden, system and directory entries need their bit in the mask; plain files always
        // match. A hidden directory needs both bits. Read-only and archive play no part.
        auto wanted = [&](std::uint8_t a) {
            return (a & (attribute::hidden | attribute::system | attribute::directory) & ~shown) == 0;
        };
        // "." and ".." exist in every directory but the root.
        if (n.dos.size() > 1 && (shown & attribute::directory)) {
            // Both dot entries take their attribute and date from the searched directory.
            struct stat st {};
            if (host_.fstat(n.parent.get(), st)) {
                const std::string path = fd_path(n.parent.get());
                for (const char* dots : {".", ".."}) {
                    FindEntry d;
                    d.attribute = properties_.attribute(path, true, st);
                    d.stamp = properties_.stamp(st);
                    d.name = dots;
                    if (template_matches(*pattern, eleven_byte_form(dots)) && wanted(d.attribute))
                        matches.push_back(std::move(d));
                }
            }
        }
        bool exhausted = false;
        for (const auto& entry : index->entries()) {
            ++searches_.counters().entries_examined;
            // The name is compared first because that needs no host call, while collect_entry
            // makes at least one for each entry.
            if (!template_matches(*pattern, entry.field)) continue;
            FindEntry found;
            if (collect_entry(n, entry, found, exhausted) && wanted(found.attribute))
                matches.push_back(std::move(found));
            // A link that could not be followed for want of a descriptor would
            // be missing from the list: no list at all is the honest answer.
            if (exhausted) return fail(error::too_many_open_files);
        }
    }
    if (matches.empty()) return fail(error::file_not_found);
    // The whole list is handed over now, so a program may delete or create files between find_next
    // calls without disturbing its search.
    return searches_.start(n.drive, *pattern, static_cast<std::uint8_t>(mask), std::move(matches));
}

Result<const FindEntry*> Kernel::find_next(SearchState& state) {
    // Only steps through the stored list; the directory is not read again.
    const FindEntry* e = searches_.next(state);
    if (!e) return fail(error::no_more_files);
    return e;
}

}  // namespace qbcall::machine::dos
