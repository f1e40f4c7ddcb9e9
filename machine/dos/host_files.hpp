// The host file layer: the one place where DOS touches the host's files.
//
// DOS's logic never calls the operating system itself. Every call it needs
// (open, read, write, stat, directory listing, extended attributes, ...)
// goes through `HostCalls`, a small interface whose default implementation
// makes the system call and nothing else. The `Dos` owns one `HostFiles`,
// which holds the current `HostCalls` and adds what every caller needs on
// top: interrupted calls are repeated, short reads and writes continue until
// the whole count has moved or the host says end of file or disk full, and
// descriptors are owned (`HostFd`) and closed through the same interface.
//
// Tests swap in their own `HostCalls` (failing the Nth call, cutting a
// transfer short) to show what DOS answers when the host lets it down.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qbcall::machine::dos {

// An entry of a host directory as a listing gives it: the name and the
// d_type (DT_REG, DT_DIR, DT_LNK, ... or DT_UNKNOWN).
struct HostDirEntry {
    std::string name;
    unsigned char type = 0;
};

// How openat2 should resolve a path (the kernel's open_how, without its header).
struct OpenHow {
    std::uint64_t flags = 0;
    std::uint64_t mode = 0;
    std::uint64_t resolve = 0;
};

// The system calls of DOS. Each returns what the system call returns and
// leaves errno as it does: -1 and errno on failure.
class HostCalls {
public:
    virtual ~HostCalls() = default;

    virtual int openat(int dir_fd, const char* path, int flags, mode_t mode) = 0;
    virtual int openat2(int dir_fd, const char* path, const OpenHow& how) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t at) = 0;
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t at) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fstat(int fd, struct stat& st) = 0;
    virtual int fstatat(int dir_fd, const char* name, struct stat& st, int flags) = 0;
    virtual int fstatfs(int fd, struct statfs& fs) = 0;
    virtual int mkdirat(int dir_fd, const char* name, mode_t mode) = 0;
    virtual int unlinkat(int dir_fd, const char* name, int flags) = 0;
    // Renames without ever replacing an existing name (EEXIST when one is there).
    virtual int renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) = 0;
    virtual ssize_t readlinkat(int dir_fd, const char* name, char* buffer, std::size_t size) = 0;
    virtual int chmod(const char* path, mode_t mode) = 0;
    virtual int futimens(int fd, const struct timespec times[2]) = 0;
    // Clears O_NONBLOCK (opens are non-blocking so that a FIFO cannot stall them).
    virtual int set_blocking(int fd) = 0;
    // `follow` says whether a final symbolic link in `path` is followed.
    virtual ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size,
                             bool follow) = 0;
    virtual int setxattr(const char* path, const char* name, const void* value, std::size_t size) = 0;
    // Every entry of the directory but "." and "..": 0, or -1 and errno.
    virtual int list_directory(int dir_fd, std::vector<HostDirEntry>& out) = 0;
    // A second descriptor of the same open file (fcntl F_DUPFD_CLOEXEC).
    virtual int dup(int fd) = 0;
    // An open file description's lock: fcntl with F_OFD_SETLK, F_OFD_SETLKW or
    // F_OFD_GETLK.
    virtual int lock(int fd, int command, struct flock& lock) = 0;
};

// The real thing.
class SystemCalls final : public HostCalls {
public:
    int openat(int dir_fd, const char* path, int flags, mode_t mode) override;
    int openat2(int dir_fd, const char* path, const OpenHow& how) override;
    int close(int fd) override;
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t at) override;
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t at) override;
    int ftruncate(int fd, off_t length) override;
    int fstat(int fd, struct stat& st) override;
    int fstatat(int dir_fd, const char* name, struct stat& st, int flags) override;
    int fstatfs(int fd, struct statfs& fs) override;
    int mkdirat(int dir_fd, const char* name, mode_t mode) override;
    int unlinkat(int dir_fd, const char* name, int flags) override;
    int renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) override;
    ssize_t readlinkat(int dir_fd, const char* name, char* buffer, std::size_t size) override;
    int chmod(const char* path, mode_t mode) override;
    int futimens(int fd, const struct timespec times[2]) override;
    int set_blocking(int fd) override;
    ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size, bool follow) override;
    int setxattr(const char* path, const char* name, const void* value, std::size_t size) override;
    int list_directory(int dir_fd, std::vector<HostDirEntry>& out) override;
    int dup(int fd) override;
    int lock(int fd, int command, struct flock& lock) override;
};

class HostFiles;

// An owned host descriptor, closed through the host layer that opened it.
class HostFd {
public:
    HostFd() = default;
    HostFd(HostFiles& host, int fd) : host_(fd >= 0 ? &host : nullptr), fd_(fd) {}
    ~HostFd() { reset(); }
    HostFd(HostFd&& other) noexcept
        : host_(std::exchange(other.host_, nullptr)), fd_(std::exchange(other.fd_, -1)) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other) {
            reset();
            host_ = std::exchange(other.host_, nullptr);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    void reset();

private:
    HostFiles* host_ = nullptr;
    int fd_ = -1;
};

// The outcome of a whole transfer: the bytes moved and, when the host
// stopped it with an error, that error (0 for none: end of file or the whole
// count).
struct Transfer {
    std::size_t moved = 0;
    int error = 0;
};

class HostFiles {
public:
    HostFiles();
    explicit HostFiles(std::unique_ptr<HostCalls> calls) : calls_(std::move(calls)) {}
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // Puts other calls in place; returns the ones that were there. Descriptors
    // already open are closed through the new calls.
    std::unique_ptr<HostCalls> replace(std::unique_ptr<HostCalls> calls);
    HostCalls& calls() { return *calls_; }

    // The calls, with EINTR repeated. On failure errno tells why.
    HostFd openat(int dir_fd, const std::string& path, int flags, mode_t mode = 0);
    HostFd openat2(int dir_fd, const std::string& path, const OpenHow& how);
    void close(int fd);
    bool ftruncate(int fd, off_t length);
    bool fstat(int fd, struct stat& st);
    bool fstatat(int dir_fd, const std::string& name, struct stat& st, int flags);
    bool fstatfs(int fd, struct statfs& fs);
    bool mkdirat(int dir_fd, const std::string& name, mode_t mode);
    bool unlinkat(int dir_fd, const std::string& name, int flags);
    bool renameat(int old_dir_fd, const std::string& old_name, int new_dir_fd, const std::string& new_name);
    ssize_t readlinkat(int dir_fd, const std::string& name, char* buffer, std::size_t size);
    bool chmod(const std::string& path, mode_t mode);
    bool futimens(int fd, const struct timespec times[2]);
    bool set_blocking(int fd);
    ssize_t getxattr(const std::string& path, const char* name, void* value, std::size_t size, bool follow);
    bool setxattr(const std::string& path, const char* name, const void* value, std::size_t size);
    bool list_directory(int dir_fd, std::vector<HostDirEntry>& out);
    HostFd dup(int fd);
    // False with errno set when the lock is refused (EAGAIN) or fails.
    bool lock(int fd, int command, struct flock& lock);

    // Reads at `at` until `into` is full, the file ends or the host fails.
    Transfer read_fully(int fd, std::span<std::uint8_t> into, off_t at);
    // Writes at `at` until all is written or the host fails (ENOSPC: disk full).
    Transfer write_fully(int fd, std::span<const std::uint8_t> bytes, off_t at);

private:
    std::unique_ptr<HostCalls> calls_;
};

}  // namespace qbcall::machine::dos
