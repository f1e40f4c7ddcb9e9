#include "machine/dos/dos.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/bios_data_area.hpp"
#include "machine/dos/errors.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::machine::dos {

namespace {

void succeed(Registers& r) {
    r.carry = false;
}
void fail(Registers& r, std::uint16_t code) {
    r.ax = code;
    r.carry = true;
}

// Error codes of host failures while opening or creating.
std::uint16_t open_error(int err, bool creating) {
    switch (err) {
    case EMFILE:
    case ENFILE:
        return error::too_many_open_files;
    case ENOENT:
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

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& p : parts) {
        if (!text.empty()) text += '\\';
        text += p;
    }
    return text;
}

bool clear_nonblock(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

constexpr std::uint8_t file_attributes_mask =
    attribute::read_only | attribute::hidden | attribute::system | attribute::archive;
constexpr std::uint8_t bios_video = 0x10;
constexpr std::uint8_t bios_keyboard = 0x16;

}  // namespace

Dos::Dos(Machine& machine, const DosSettings& settings)
    : machine_(machine),
      settings_(settings),
      drives_(settings.drives),
      handles_(settings.files),
      dta_segment_(memory_map::psp_segment),
      dta_offset_(0x80),
      clock_([] { return std::time(nullptr); }) {}

Dos::~Dos() {
    for (auto& slot : handles_.slots())
        if (slot) close(*slot);
}

void Dos::service(Registers& r) {
    switch (r.ah()) {
    case 0x06:
        direct_console(r);
        break;
    case 0x0E:
        select_disk(r);
        break;
    case 0x19:
        current_disk(r);
        break;
    case 0x1A:
        set_transfer_area(r);
        break;
    case 0x2A:
        get_date(r);
        break;
    case 0x2F:
        get_transfer_area(r);
        break;
    case 0x30:
        get_version(r);
        break;
    case 0x36:
        free_space(r);
        break;
    case 0x39:
        make_directory(r);
        break;
    case 0x3A:
        remove_directory(r);
        break;
    case 0x3B:
        change_directory(r);
        break;
    case 0x3C:
        create_file(r);
        break;
    case 0x3D:
        open_file(r);
        break;
    case 0x3E:
        close_file(r);
        break;
    case 0x3F:
        read_file(r);
        break;
    case 0x40:
        write_file(r);
        break;
    case 0x42:
        move_pointer(r);
        break;
    case 0x43:
        file_attributes(r);
        break;
    case 0x47:
        current_directory(r);
        break;
    case 0x4E:
        find_first(r);
        break;
    case 0x4F:
        find_next(r);
        break;
    case 0x57:
        file_stamp(r);
        break;
    case 0x60:
        true_name(r);
        break;
    default:
        // Functions this DOS does not offer answer as DOS does for them.
        r.set_al(0);
        if (r.ah() >= 0x39) fail(r, error::invalid_function);
        break;
    }
}

// ---- names -----------------------------------------------------------------

std::optional<std::string> Dos::read_name(std::uint16_t seg, std::uint16_t off) const {
    std::string name;
    for (std::size_t i = 0; i < max_name_bytes; ++i) {
        const auto c = machine_.memory().read8(seg, static_cast<std::uint16_t>(off + i));
        if (c == 0) return name;
        name += static_cast<char>(c);
    }
    return std::nullopt;
}

std::uint16_t Dos::resolve_name(const Registers& r, Resolved& out, bool wildcards) {
    const auto name = read_name(r.ds, r.dx);
    if (!name) return error::path_not_found;
    return drives_.resolve(*name, out, wildcards);
}

// ---- console ---------------------------------------------------------------

void Dos::console_out(std::uint8_t c) {
    Registers v;
    v.set_ah(0x0E);
    v.set_al(c);
    v.set_bh(machine_.memory().read8(bda::segment, bda::active_page));
    v.set_bl(0x07);
    machine_.interrupt(bios_video, v);
}

std::optional<std::uint8_t> Dos::console_in() {
    if (pending_scan_) {
        const auto scan = *pending_scan_;
        pending_scan_.reset();
        return scan;
    }
    if (!machine_.has_service(bios_keyboard)) return std::nullopt;
    Registers k;
    k.set_ah(0x01);
    machine_.interrupt(bios_keyboard, k);
    if (k.zero) return std::nullopt;
    k = Registers{};
    k.set_ah(0x00);
    machine_.interrupt(bios_keyboard, k);
    if (k.al() == 0) pending_scan_ = k.ah();  // an extended key: 0 now, its scan code next
    return k.al();
}

void Dos::direct_console(Registers& r) {
    if (r.dl() != 0xFF) {
        console_out(r.dl());
        r.set_al(r.dl());
        return;
    }
    const auto c = console_in();
    r.zero = !c;
    r.set_al(c.value_or(0));
}

// ---- drives, transfer area, date, version ---------------------------------

void Dos::select_disk(Registers& r) {
    drives_.select(r.dl());
    r.set_al(drives_.last_drive());
}

void Dos::current_disk(Registers& r) {
    r.set_al(drives_.current());
}

void Dos::set_transfer_area(Registers& r) {
    dta_segment_ = r.ds;
    dta_offset_ = r.dx;
}

void Dos::get_transfer_area(Registers& r) {
    r.es = dta_segment_;
    r.bx = dta_offset_;
}

void Dos::get_date(Registers& r) {
    const std::time_t now = clock_();
    std::tm tm{};
    ::localtime_r(&now, &tm);
    r.cx = static_cast<std::uint16_t>(tm.tm_year + 1900);
    r.set_dh(static_cast<std::uint8_t>(tm.tm_mon + 1));
    r.set_dl(static_cast<std::uint8_t>(tm.tm_mday));
    r.set_al(static_cast<std::uint8_t>(tm.tm_wday));
}

void Dos::get_version(Registers& r) {
    r.set_al(settings_.version_major);
    r.set_ah(settings_.version_minor);
    r.bx = 0;
    r.cx = 0;
}

void Dos::free_space(Registers& r) {
    const std::uint8_t number = r.dl() == 0 ? drives_.current() : static_cast<std::uint8_t>(r.dl() - 1);
    Drive* d = drives_.drive(number);
    struct statfs fs {};
    if (!d || ::fstatfs(d->root.get(), &fs) != 0) {
        r.ax = 0xFFFF;
        return;
    }
    // As DOS reports a large disk: 512-byte sectors, a power of two of at
    // most 64 sectors per cluster and at most 65525 clusters, which keeps
    // every product of the figures below 2 GiB.
    constexpr std::uint64_t sector = 512;
    constexpr std::uint64_t max_clusters = 65525;
    const std::uint64_t total = std::uint64_t{fs.f_blocks} * static_cast<std::uint64_t>(fs.f_frsize);
    const std::uint64_t free = std::uint64_t{fs.f_bavail} * static_cast<std::uint64_t>(fs.f_frsize);
    std::uint64_t per_cluster = 1;
    while (per_cluster < 64 && total / (sector * per_cluster) > max_clusters) per_cluster *= 2;
    const std::uint64_t clusters = std::min(total / (sector * per_cluster), max_clusters);
    const std::uint64_t free_clusters = std::min(free / (sector * per_cluster), clusters);
    r.ax = static_cast<std::uint16_t>(per_cluster);
    r.bx = static_cast<std::uint16_t>(free_clusters);
    r.cx = static_cast<std::uint16_t>(sector);
    r.dx = static_cast<std::uint16_t>(clusters);
}

// ---- directories -----------------------------------------------------------

void Dos::make_directory(Registers& r) {
    Resolved n;
    if (resolve_name(r, n) != 0) return fail(r, error::path_not_found);
    if (n.device != Device::none || n.is_root() || n.exists) return fail(r, error::access_denied);
    if (joined(n.dos).size() > max_directory_text) return fail(r, error::path_not_found);
    if (::mkdirat(n.parent.get(), n.host_name.c_str(), 0777) != 0)
        return fail(r, errno == ENOENT ? error::path_not_found : error::access_denied);
    drives_.forget(n.parent.get());
    succeed(r);
}

void Dos::remove_directory(Registers& r) {
    Resolved n;
    if (resolve_name(r, n) != 0 || n.device != Device::none) return fail(r, error::path_not_found);
    if (n.is_root()) return fail(r, error::access_denied);
    if (!n.exists) return fail(r, error::path_not_found);
    if (n.dos == n.drive_data->cwd) return fail(r, error::current_directory);
    struct stat st {};
    if (::fstatat(n.parent.get(), n.host_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(r, error::path_not_found);
    if (!S_ISDIR(st.st_mode))
        return fail(r, S_ISLNK(st.st_mode) ? error::access_denied : error::path_not_found);
    if (::unlinkat(n.parent.get(), n.host_name.c_str(), AT_REMOVEDIR) != 0)
        return fail(r, error::access_denied);
    drives_.forget(n.parent.get());
    succeed(r);
}

void Dos::change_directory(Registers& r) {
    Resolved n;
    if (resolve_name(r, n) != 0 || n.device != Device::none) return fail(r, error::path_not_found);
    if (!n.is_root()) {
        if (!n.exists || joined(n.dos).size() > max_directory_text) return fail(r, error::path_not_found);
        HostFd dir(drives_.open(n, O_PATH | O_DIRECTORY));
        if (!dir) return fail(r, error::path_not_found);
    }
    n.drive_data->cwd = n.dos;
    succeed(r);
}

void Dos::current_directory(Registers& r) {
    const std::uint8_t number = r.dl() == 0 ? drives_.current() : static_cast<std::uint8_t>(r.dl() - 1);
    Drive* d = drives_.drive(number);
    if (!d) return fail(r, error::invalid_drive);
    const std::string text = joined(d->cwd);
    auto& m = machine_.memory();
    for (std::size_t i = 0; i < text.size(); ++i)
        m.write8(r.ds, static_cast<std::uint16_t>(r.si + i), static_cast<std::uint8_t>(text[i]));
    m.write8(r.ds, static_cast<std::uint16_t>(r.si + text.size()), 0);
    r.ax = 0x0100;
    succeed(r);
}

// ---- handles ---------------------------------------------------------------

std::uint16_t Dos::open_device(Device device, Access access, std::uint16_t& handle) {
    const auto h = handles_.free_handle();
    if (!h) return error::too_many_open_files;
    OpenFile f;
    f.device = device;
    f.access = access;
    handles_.install(*h, std::move(f));
    handle = *h;
    return 0;
}

void Dos::create_file(Registers& r) {
    if (r.cx & (attribute::volume | attribute::directory)) return fail(r, error::access_denied);
    Resolved n;
    if (resolve_name(r, n) != 0 || n.is_root() || n.trailing_separator) return fail(r, error::path_not_found);
    std::uint16_t handle = 0;
    if (n.device != Device::none) {
        if (const auto e = open_device(n.device, Access::read_write, handle)) return fail(r, e);
        r.ax = handle;
        return succeed(r);
    }
    const auto h = handles_.free_handle();
    if (!h) return fail(r, error::too_many_open_files);
    if (n.exists) {
        // An existing file is emptied: only if DOS could write it and no
        // handle's sharing mode stands against it.
        HostFd probe(drives_.open(n, O_PATH));
        if (!probe) return fail(r, open_error(errno, true));
        struct stat st {};
        if (::fstat(probe.get(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))
            return fail(r, error::access_denied);
        if (!handles_.may_open(file_id(st), Access::read_write, Sharing::compatibility))
            return fail(r, error::sharing_violation);
    }
    const mode_t mode = (r.cx & attribute::read_only) ? 0444 : 0666;
    HostFd fd(drives_.open(n, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, mode));
    if (!fd) return fail(r, open_error(errno, true));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !clear_nonblock(fd.get()))
        return fail(r, error::access_denied);
    if (n.exists && ::ftruncate(fd.get(), 0) != 0) return fail(r, error::access_denied);
    if (!n.exists) drives_.forget(n.parent.get());
    const auto wanted = static_cast<std::uint8_t>((r.cx & file_attributes_mask) | attribute::archive);
    const std::string path = fd_path(fd.get());
    if (properties_.attribute(path, true, st) != wanted) properties_.set_attribute(path, st, wanted);
    OpenFile f;
    f.fd = std::move(fd);
    f.id = file_id(st);
    f.access = Access::read_write;
    f.archived = true;
    handles_.install(*h, std::move(f));
    r.ax = *h;
    succeed(r);
}

void Dos::open_file(Registers& r) {
    const std::uint8_t access_code = r.al() & 0x07;
    const std::uint8_t sharing_code = (r.al() >> 4) & 0x07;
    if (access_code > 2 || sharing_code > 4) return fail(r, error::invalid_access);
    const auto access = static_cast<Access>(access_code);
    const auto sharing = static_cast<Sharing>(sharing_code);
    Resolved n;
    if (const auto e = resolve_name(r, n)) return fail(r, e);
    if (n.trailing_separator) return fail(r, error::path_not_found);
    std::uint16_t handle = 0;
    if (n.device != Device::none) {
        if (const auto e = open_device(n.device, access, handle)) return fail(r, e);
        r.ax = handle;
        return succeed(r);
    }
    if (n.is_root()) return fail(r, error::access_denied);
    if (!n.exists) return fail(r, error::file_not_found);
    const auto h = handles_.free_handle();
    if (!h) return fail(r, error::too_many_open_files);
    HostFd probe(drives_.open(n, O_PATH));
    if (!probe) return fail(r, open_error(errno, false));
    struct stat st {};
    if (::fstat(probe.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(r, error::access_denied);
    if (can_write(access) && !(st.st_mode & S_IWUSR)) return fail(r, error::access_denied);
    if (!handles_.may_open(file_id(st), access, sharing)) return fail(r, error::sharing_violation);
    const int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    HostFd fd(drives_.open(n, flags | O_NONBLOCK | O_NOCTTY));
    if (!fd) return fail(r, open_error(errno, false));
    struct stat again {};
    if (::fstat(fd.get(), &again) != 0 || file_id(again) != file_id(st) || !clear_nonblock(fd.get()))
        return fail(r, error::access_denied);
    OpenFile f;
    f.fd = std::move(fd);
    f.id = file_id(st);
    f.access = access;
    f.sharing = sharing;
    handles_.install(*h, std::move(f));
    r.ax = *h;
    succeed(r);
}

void Dos::close(OpenFile& file) {
    if (file.device == Device::none && file.fd && file.stamp) {
        const timespec times[2] = {{0, UTIME_OMIT}, {host_time(*file.stamp), 0}};
        ::futimens(file.fd.get(), times);
        struct stat st {};
        if (::fstat(file.fd.get(), &st) == 0) properties_.remember_stamp(st, *file.stamp);
    }
    file.fd.reset();
}

void Dos::close_file(Registers& r) {
    auto file = handles_.take(r.bx);
    if (!file) return fail(r, error::invalid_handle);
    close(*file);
    succeed(r);
}

void Dos::read_file(Registers& r) {
    OpenFile* f = handles_.get(r.bx);
    if (!f) return fail(r, error::invalid_handle);
    if (!can_read(f->access)) return fail(r, error::access_denied);
    std::vector<std::uint8_t> buffer(r.cx);
    std::size_t got = 0;
    if (f->device == Device::con) {
        while (got < buffer.size()) {
            const auto c = console_in();
            if (!c) break;
            buffer[got++] = *c;
            if (*c == '\r') break;
        }
    } else if (f->device == Device::none) {
        while (got < buffer.size()) {
            const auto n = ::pread(f->fd.get(), buffer.data() + got, buffer.size() - got,
                                   static_cast<off_t>(f->position) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (got == 0) return fail(r, error::access_denied);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        f->position += static_cast<std::uint32_t>(got);
    }
    machine_.memory().write_block(r.ds, r.dx, std::span(buffer.data(), got));
    r.ax = static_cast<std::uint16_t>(got);
    succeed(r);
}

void Dos::write_file(Registers& r) {
    OpenFile* f = handles_.get(r.bx);
    if (!f) return fail(r, error::invalid_handle);
    if (!can_write(f->access)) return fail(r, error::access_denied);
    std::vector<std::uint8_t> buffer(r.cx);
    machine_.memory().read_block(r.ds, r.dx, buffer);
    if (f->device != Device::none) {
        if (f->device == Device::con)
            for (auto c : buffer) console_out(c);
        r.ax = r.cx;  // other devices swallow what they are given
        return succeed(r);
    }
    std::size_t put = 0;
    if (buffer.empty()) {
        // A write of nothing makes the pointer the end of the file.
        if (::ftruncate(f->fd.get(), static_cast<off_t>(f->position)) != 0)
            return fail(r, error::access_denied);
    } else {
        // The pointer is 32 bits: a file never grows past 4 GiB - 1.
        const std::size_t room = 0xFFFFFFFFu - f->position;
        const std::size_t want = std::min(buffer.size(), room);
        while (put < want) {
            const auto n = ::pwrite(f->fd.get(), buffer.data() + put, want - put,
                                    static_cast<off_t>(f->position) + static_cast<off_t>(put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (put == 0 && n < 0 && errno != ENOSPC && errno != EFBIG)
                    return fail(r, error::access_denied);
                break;  // a full disk: fewer bytes, no error
            }
            put += static_cast<std::size_t>(n);
        }
        f->position += static_cast<std::uint32_t>(put);
    }
    if (!f->archived) {
        // A changed file is marked for the next backup.
        struct stat st {};
        const std::string path = fd_path(f->fd.get());
        if (::fstat(f->fd.get(), &st) == 0) {
            const auto a = properties_.attribute(path, true, st);
            if (!(a & attribute::archive)) properties_.set_attribute(path, st, a | attribute::archive);
        }
        f->archived = true;
    }
    r.ax = static_cast<std::uint16_t>(put);
    succeed(r);
}

void Dos::move_pointer(Registers& r) {
    OpenFile* f = handles_.get(r.bx);
    if (!f) return fail(r, error::invalid_handle);
    if (r.al() > 2) return fail(r, error::invalid_function);
    const std::uint32_t offset = (std::uint32_t{r.cx} << 16) | r.dx;
    std::uint32_t base = 0;
    if (r.al() == 1) base = f->position;
    if (r.al() == 2 && f->device == Device::none) {
        struct stat st {};
        if (::fstat(f->fd.get(), &st) != 0) return fail(r, error::access_denied);
        base = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    }
    if (f->device == Device::none) f->position = base + offset;  // wraps as DOS's 32-bit pointer does
    const std::uint32_t now = f->device == Device::none ? f->position : 0;
    r.ax = static_cast<std::uint16_t>(now);
    r.dx = static_cast<std::uint16_t>(now >> 16);
    succeed(r);
}

void Dos::file_stamp(Registers& r) {
    if (r.al() > 1) return fail(r, error::invalid_function);
    OpenFile* f = handles_.get(r.bx);
    if (!f) return fail(r, error::invalid_handle);
    if (f->device != Device::none) {
        if (r.al() == 0) {
            const DosStamp now = dos_stamp(clock_());
            r.cx = now.time;
            r.dx = now.date;
        }
        return succeed(r);
    }
    if (r.al() == 0) {
        DosStamp s;
        if (f->stamp) {
            s = *f->stamp;
        } else {
            struct stat st {};
            if (::fstat(f->fd.get(), &st) != 0) return fail(r, error::access_denied);
            s = properties_.stamp(st);
        }
        r.cx = s.time;
        r.dx = s.date;
        return succeed(r);
    }
    const DosStamp given{r.cx, r.dx};
    const timespec times[2] = {{0, UTIME_OMIT}, {host_time(given), 0}};
    if (::futimens(f->fd.get(), times) != 0) return fail(r, error::access_denied);
    struct stat st {};
    if (::fstat(f->fd.get(), &st) == 0) properties_.remember_stamp(st, given);
    f->stamp = given;
    succeed(r);
}

// ---- attributes ------------------------------------------------------------

void Dos::file_attributes(Registers& r) {
    if (r.al() > 1) return fail(r, error::invalid_function);
    Resolved n;
    if (const auto e = resolve_name(r, n)) return fail(r, e);
    if (n.device != Device::none || n.is_root() || !n.exists) return fail(r, error::file_not_found);
    HostFd fd(drives_.open(n, O_PATH));
    if (!fd) return fail(r, open_error(errno, false));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return fail(r, error::file_not_found);
    const std::string path = fd_path(fd.get());
    if (r.al() == 0) {
        r.cx = properties_.attribute(path, true, st);
        r.ax = r.cx;
        return succeed(r);
    }
    const std::uint16_t allowed = file_attributes_mask | (S_ISDIR(st.st_mode) ? attribute::directory : 0);
    if (r.cx & ~allowed) return fail(r, error::access_denied);
    if (!properties_.set_attribute(path, st, static_cast<std::uint8_t>(r.cx)))
        return fail(r, error::access_denied);
    succeed(r);
}

// ---- search ----------------------------------------------------------------

bool Dos::collect_entry(const Resolved& dir, const IndexEntry& e, FindEntry& out) {
    struct stat st {};
    if (::fstatat(dir.parent.get(), e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    std::string path;
    HostFd target;
    if (S_ISLNK(st.st_mode)) {
        // A link shows as what it leads to, and not at all if that is off the drive.
        const std::string host = dir.parent_path.empty() ? e.host : dir.parent_path + "/" + e.host;
        target.reset(drives_.open(*dir.drive_data, host, O_PATH));
        if (!target || ::fstat(target.get(), &st) != 0) return false;
        path = fd_path(target.get());
    } else {
        path = fd_path(dir.parent.get(), e.host);
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    out.attribute = properties_.attribute(path, target.valid(), st);
    out.stamp = properties_.stamp(st);
    out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    out.name = e.dos;
    return true;
}

void Dos::find_first(Registers& r) {
    auto& memory = machine_.memory();
    const std::uint16_t mask = r.cx;
    Resolved n;
    const auto e = resolve_name(r, n, true);
    if (e) {
        searches_.invalidate(memory, dta_segment_, dta_offset_);
        return fail(r, e);
    }
    if (n.is_root()) {
        searches_.invalidate(memory, dta_segment_, dta_offset_);
        return fail(r, error::file_not_found);
    }
    const auto pattern = search_template(n.dos.back());
    std::vector<FindEntry> matches;
    if (pattern && mask == attribute::volume) {
        // The volume label alone, and only for exactly this mask.
        const Drive& d = *n.drive_data;
        if (!d.label.empty() && n.dos.size() == 1) {
            NameField label;
            label.fill(' ');
            std::copy_n(d.label.begin(), std::min<std::size_t>(d.label.size(), 11), label.begin());
            if (template_matches(*pattern, label)) {
                FindEntry v;
                v.attribute = attribute::volume;
                v.name = d.label.size() > 8 ? d.label.substr(0, 8) + "." + d.label.substr(8) : d.label;
                matches.push_back(std::move(v));
            }
        }
    } else if (pattern) {
        const auto index =
            drives_.index(n.parent.get(), true);  // each search reads its directory afresh, once
        if (!index) {
            searches_.invalidate(memory, dta_segment_, dta_offset_);
            return fail(r, error::path_not_found);
        }
        const std::uint8_t shown =
            static_cast<std::uint8_t>(mask) & (attribute::hidden | attribute::system | attribute::directory);
        auto wanted = [&](std::uint8_t a) {
            return (a & (attribute::hidden | attribute::system | attribute::directory) & ~shown) == 0;
        };
        // "." and ".." exist in every directory but the root.
        if (n.dos.size() > 1 && (shown & attribute::directory)) {
            struct stat st {};
            if (::fstat(n.parent.get(), &st) == 0) {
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
        for (const auto& entry : index->entries()) {
            ++searches_.counters().entries_examined;
            if (!template_matches(*pattern, entry.field)) continue;
            FindEntry found;
            if (collect_entry(n, entry, found) && wanted(found.attribute))
                matches.push_back(std::move(found));
        }
    }
    if (matches.empty()) {
        searches_.invalidate(memory, dta_segment_, dta_offset_);
        return fail(r, error::file_not_found);
    }
    searches_.start(memory, dta_segment_, dta_offset_, n.drive, *pattern, static_cast<std::uint8_t>(mask),
                    std::move(matches));
    r.ax = 0;
    succeed(r);
}

void Dos::find_next(Registers& r) {
    if (const auto e = searches_.next(machine_.memory(), dta_segment_, dta_offset_)) return fail(r, e);
    r.ax = 0;
    succeed(r);
}

}  // namespace qbcall::machine::dos
