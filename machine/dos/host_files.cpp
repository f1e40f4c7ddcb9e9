/*
 * Carries DOS's file operations to the host in two layers. SystemCalls passes each request to the
 * kernel and reports failure as -1 with errno. HostFiles calls whatever HostCalls it holds through
 * again(), which repeats interrupted calls, and turns the results into bools, owned descriptors or
 * Transfer counts. close is the exception: it is made once and leaves errno as it was. A HostFd
 * keeps a pointer to its HostFiles and closes through it, so the HostFiles must outlive its
 * descriptors.
 */
#include "machine/dos/host_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace qbcall::machine::dos {

// ---- the system calls ------------------------------------------------------

int SystemCalls::openat(int dir_fd, const char* path, int flags, mode_t mode) {
    return ::openat(dir_fd, path, flags, mode);
}

int SystemCalls::openat2(int dir_fd, const char* path, const OpenHow& how) {
    // The structure starts zeroed because the kernel refuses unknown bits and reads as many bytes
    // as the size passed with it.
    open_how h{};
    h.flags = how.flags;
    h.mode = how.mode;
    h.resolve = how.resolve;
    return static_cast<int>(::syscall(SYS_openat2, dir_fd, path, &h, sizeof h));
}

int SystemCalls::close(int fd) {
    return ::close(fd);
}
ssize_t SystemCalls::pread(int fd, void* buffer, std::size_t count, off_t at) {
    return ::pread(fd, buffer, count, at);
}
ssize_t SystemCalls::pwrite(int fd, const void* buffer, std::size_t count, off_t at) {
    return ::pwrite(fd, buffer, count, at);
}
int SystemCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}
int SystemCalls::fstat(int fd, struct stat& st) {
    return ::fstat(fd, &st);
}
int SystemCalls::fstatat(int dir_fd, const char* name, struct stat& st, int flags) {
    return ::fstatat(dir_fd, name, &st, flags);
}
int SystemCalls::fstatfs(int fd, struct statfs& fs) {
    return ::fstatfs(fd, &fs);
}
int SystemCalls::mkdirat(int dir_fd, const char* name, mode_t mode) {
    return ::mkdirat(dir_fd, name, mode);
}
int SystemCalls::unlinkat(int dir_fd, const char* name, int flags) {
    return ::unlinkat(dir_fd, name, flags);
}
int SystemCalls::renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) {
    // RENAME_NOREPLACE makes "the new name is free" and the rename one step,
    // so nothing that appears under the new name meanwhile is lost.
    const int r = ::renameat2(old_dir_fd, old_name, new_dir_fd, new_name, RENAME_NOREPLACE);
    // Only EINVAL leads to the fallback; other failures, EEXIST among them, go straight to the
    // caller.
    if (r == 0 || errno != EINVAL) return r;
    // A file system without the flag: look, then rename.
    struct stat st {};
    // The link itself is looked at, so even a symbolic link with no target counts as a name in
    // use. EEXIST then gives the caller the same answer as the flag would.
    if (::fstatat(new_dir_fd, new_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(old_dir_fd, old_name, new_dir_fd, new_name);
}
ssize_t SystemCalls::readlinkat(int dir_fd, const char* name, char* buffer, std::size_t size) {
    return ::readlinkat(dir_fd, name, buffer, size);
}
int SystemCalls::chmod(const char* path, mode_t mode) {
    return ::chmod(path, mode);
}
int SystemCalls::futimens(int fd, const struct timespec times[2]) {
    return ::futimens(fd, times);
}
int SystemCalls::dup(int fd) {
    // The copy gets the lowest free number and shares the file offset, the status flags and any
    // F_OFD lock with the original.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}
int SystemCalls::lock(int fd, int command, struct flock& lock) {
    // The structure goes by pointer because F_OFD_GETLK writes its answer back into it.
    return ::fcntl(fd, command, &lock);
}
int SystemCalls::set_blocking(int fd) {
    // The present flags are read first so that clearing O_NONBLOCK leaves the others, such as
    // O_APPEND, as they were.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
ssize_t SystemCalls::getxattr(const char* path, const char* name, void* value, std::size_t size,
                              bool follow) {
    return follow ? ::getxattr(path, name, value, size) : ::lgetxattr(path, name, value, size);
}
int SystemCalls::setxattr(const char* path, const char* name, const void* value, std::size_t size) {
    // Flags of 0 create the attribute or replace its value, whichever applies.
    return ::setxattr(path, name, value, size, 0);
}

int SystemCalls::list_directory(int dir_fd, std::vector<HostDirEntry>& out) {
    // Opening "." anew gives a readable descriptor even when dir_fd is an O_PATH one, which cannot
    // be listed. It also has its own position, so each listing starts at the beginning, and
    // closedir closes this descriptor while dir_fd stays open.
    const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // close may change errno, so the reason fdopendir failed is kept across it.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    // An interrupted listing is made again from the start; clearing here keeps entries of the
    // first attempt from appearing twice.
    out.clear();
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..") out.push_back({std::string(name), d->d_type});
        // readdir returns null both at the end and on failure and leaves errno alone at the end.
        // It must be 0 before each call, as push_back may have changed it.
        errno = 0;
    }
    const int err = errno;  // readdir ends with errno 0 at the end, else the failure
    ::closedir(dir);
    // closedir may set errno too, so readdir's own result is put back. After a failure `out` can
    // hold part of the listing.
    errno = err;
    return err ? -1 : 0;
}

// ---- the layer -------------------------------------------------------------

namespace {

// A call interrupted by a signal is made again. The bound only keeps a host
// that interrupts every call from holding DOS for ever.
constexpr int max_interruptions = 1000;

// Works for any call that answers below 0 with errno set. The call is made at most 1001 times; if
// the last one is interrupted as well, the caller sees EINTR.
template <class Call>
auto again(Call call) {
    auto result = call();
    for (int i = 0; i < max_interruptions && result < 0 && errno == EINTR; ++i) result = call();
    return result;
}

}  // namespace

// Clearing both fields makes a second reset, or the destructor after one, do nothing.
void HostFd::reset() {
    if (fd_ >= 0 && host_) host_->close(fd_);
    host_ = nullptr;
    fd_ = -1;
}

HostFiles::HostFiles() : calls_(std::make_unique<SystemCalls>()) {}

std::unique_ptr<HostCalls> HostFiles::replace(std::unique_ptr<HostCalls> calls) {
    // After the swap the parameter holds the former calls, and returning it hands their ownership
    // to the caller. A null argument would leave the next operation with no object to call.
    std::swap(calls_, calls);
    return calls;
}

HostFd HostFiles::openat(int dir_fd, const std::string& path, int flags, mode_t mode) {
    // A failed open gives -1 and so an empty HostFd, with errno still telling why.
    return HostFd(*this, again([&] { return calls_->openat(dir_fd, path.c_str(), flags, mode); }));
}

HostFd HostFiles::openat2(int dir_fd, const std::string& path, const OpenHow& how) {
    return HostFd(*this, again([&] { return calls_->openat2(dir_fd, path.c_str(), how); }));
}

void HostFiles::close(int fd) {
    // close is not repeated: the descriptor is gone whatever it answers.
    const int err = errno;
    calls_->close(fd);
    // When a failed open is assigned to a HostFd that holds a descriptor, the old one is closed
    // after the failure. Restoring errno keeps the open's reason readable.
    errno = err;
}

bool HostFiles::ftruncate(int fd, off_t length) {
    return again([&] { return calls_->ftruncate(fd, length); }) == 0;
}
bool HostFiles::fstat(int fd, struct stat& st) {
    return again([&] { return calls_->fstat(fd, st); }) == 0;
}
bool HostFiles::fstatat(int dir_fd, const std::string& name, struct stat& st, int flags) {
    return again([&] { return calls_->fstatat(dir_fd, name.c_str(), st, flags); }) == 0;
}
bool HostFiles::fstatfs(int fd, struct statfs& fs) {
    return again([&] { return calls_->fstatfs(fd, fs); }) == 0;
}
bool HostFiles::mkdirat(int dir_fd, const std::string& name, mode_t mode) {
    return again([&] { return calls_->mkdirat(dir_fd, name.c_str(), mode); }) == 0;
}
bool HostFiles::unlinkat(int dir_fd, const std::string& name, int flags) {
    return again([&] { return calls_->unlinkat(dir_fd, name.c_str(), flags); }) == 0;
}
bool HostFiles::renameat(int old_dir_fd, const std::string& old_name, int new_dir_fd,
                         const std::string& new_name) {
    return again([&] {
               return calls_->renameat(old_dir_fd, old_name.c_str(), new_dir_fd, new_name.c_str());
           }) == 0;
}
ssize_t HostFiles::readlinkat(int dir_fd, const std::string& name, char* buffer, std::size_t size) {
    // The count is returned as it is: the target has no ending zero, and a count equal to `size`
    // may mean it was cut.
    return again([&] { return calls_->readlinkat(dir_fd, name.c_str(), buffer, size); });
}
bool HostFiles::chmod(const std::string& path, mode_t mode) {
    return again([&] { return calls_->chmod(path.c_str(), mode); }) == 0;
}
bool HostFiles::futimens(int fd, const struct timespec times[2]) {
    return again([&] { return calls_->futimens(fd, times); }) == 0;
}
HostFd HostFiles::dup(int fd) {
    return HostFd(*this, again([&] { return calls_->dup(fd); }));
}
bool HostFiles::lock(int fd, int command, struct flock& lock) {
    // F_OFD_SETLKW waits in the kernel, so a signal can interrupt it; the wait is then taken up
    // again.
    return again([&] { return calls_->lock(fd, command, lock); }) == 0;
}
bool HostFiles::set_blocking(int fd) {
    return again([&] { return calls_->set_blocking(fd); }) == 0;
}
ssize_t HostFiles::getxattr(const std::string& path, const char* name, void* value, std::size_t size,
                            bool follow) {
    // The length matters to the caller here, so the result stays a number, with -1 for failure.
    return again([&] { return calls_->getxattr(path.c_str(), name, value, size, follow); });
}
bool HostFiles::setxattr(const std::string& path, const char* name, const void* value, std::size_t size) {
    return again([&] { return calls_->setxattr(path.c_str(), name, value, size); }) == 0;
}
bool HostFiles::list_directory(int dir_fd, std::vector<HostDirEntry>& out) {
    return again([&] { return calls_->list_directory(dir_fd, out); }) == 0;
}

// For 10 bytes at 100, a first pread of 4 is followed by one for 6 at 104. If that gives 0, the
// result is moved 4, error 0. An empty span makes no call.
Transfer HostFiles::read_fully(int fd, std::span<std::uint8_t> into, off_t at) {
    Transfer t;
    while (t.moved < into.size()) {
        const auto n = again([&] {
            return calls_->pread(fd, into.data() + t.moved, into.size() - t.moved,
                                 at + static_cast<off_t>(t.moved));
        });
        if (n < 0) {
            // Bytes read before the failure still count, so moved and error can both be nonzero.
            t.error = errno;
            break;
        }
        if (n == 0) break;  // the end of the file
        t.moved += static_cast<std::size_t>(n);
    }
    return t;
}

// With 512 bytes of which the host takes 200 and then fails, moved is 200 and error holds the
// reason. The caller must look at both. An empty span makes no call and succeeds.
Transfer HostFiles::write_fully(int fd, std::span<const std::uint8_t> bytes, off_t at) {
    Transfer t;
    while (t.moved < bytes.size()) {
        const auto n = again([&] {
            return calls_->pwrite(fd, bytes.data() + t.moved, bytes.size() - t.moved,
                                  at + static_cast<off_t>(t.moved));
        });
        if (n < 0) {
            t.error = errno;
            break;
        }
        if (n == 0) {  // nothing taken and no reason given: the disk is full
            // pwrite sets no errno with a 0, so one is supplied; going on instead could loop for
            // ever.
            t.error = ENOSPC;
            break;
        }
        t.moved += static_cast<std::size_t>(n);
    }
    return t;
}

}  // namespace qbcall::machine::dos
