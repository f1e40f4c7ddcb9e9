// Host calls that let DOS down on purpose: the Nth call of a kind fails with
// a chosen errno, reads and writes move fewer bytes than asked, and every
// call is counted. Everything else is the real system call.
//
//   auto& faults = HostFaults::install(machine.dos());
//   faults.fail(HostOp::write, 3, ENOSPC);   // the third write fails
//   faults.limit_transfers(7);               // no read or write moves more than 7 bytes
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/dos.hpp"
#include "machine/dos/host_files.hpp"

namespace qbcall::testing {

enum class HostOp : std::size_t {
    open,
    close,
    read,
    write,
    truncate,
    stat,
    statfs,
    mkdir,
    unlink,
    rename,
    readlink,
    chmod,
    set_times,
    set_blocking,
    get_xattr,
    set_xattr,
    list,
    dup,
    lock,
    count_
};

inline const char* host_op_name(HostOp op) {
    static constexpr const char* names[] = {"open",      "close",  "read",      "write",        "truncate",
                                            "stat",      "statfs", "mkdir",     "unlink",       "rename",
                                            "readlink",  "chmod",  "set_times", "set_blocking", "get_xattr",
                                            "set_xattr", "list",   "dup",       "lock"};
    return names[static_cast<std::size_t>(op)];
}

class HostFaults final : public machine::dos::HostCalls {
public:
    // Puts a new set of faulty calls into the machine's DOS and returns it;
    // the DOS owns it from then on.
    static HostFaults& install(machine::dos::Dos& dos) {
        auto calls = std::make_unique<HostFaults>();
        HostFaults& faults = *calls;
        dos.host().replace(std::move(calls));
        return faults;
    }

    // The nth call of `op` from now on (1 = the next) fails with `err`;
    // with `times` > 1 the calls after it fail too.
    void fail(HostOp op, unsigned nth, int err, unsigned times = 1) {
        auto& p = plans_[index(op)];
        p.first = calls_[index(op)] + nth;
        p.last = p.first + times - 1;
        p.err = err;
    }
    // Every call of `op` from the nth on fails.
    void fail_from(HostOp op, unsigned nth, int err) { fail(op, nth, err, ~0u / 2); }
    // Each pread and pwrite moves at most this many bytes (0: no limit).
    void limit_transfers(std::size_t bytes) { transfer_limit_ = bytes; }
    void clear() {
        plans_ = {};
        transfer_limit_ = 0;
    }

    unsigned count(HostOp op) const { return calls_[index(op)]; }
    unsigned failures() const { return failures_; }

    int openat(int dir_fd, const char* path, int flags, mode_t mode) override {
        if (faulty(HostOp::open)) return -1;
        return real_.openat(dir_fd, path, flags, mode);
    }
    int openat2(int dir_fd, const char* path, const machine::dos::OpenHow& how) override {
        if (faulty(HostOp::open)) return -1;
        return real_.openat2(dir_fd, path, how);
    }
    int close(int fd) override {
        // The descriptor goes whatever close answers, as on Linux.
        const bool bad = faulty(HostOp::close);
        real_.close(fd);
        return bad ? -1 : 0;
    }
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t at) override {
        if (faulty(HostOp::read)) return -1;
        return real_.pread(fd, buffer, limited(count), at);
    }
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t at) override {
        if (faulty(HostOp::write)) return -1;
        return real_.pwrite(fd, buffer, limited(count), at);
    }
    int ftruncate(int fd, off_t length) override {
        return faulty(HostOp::truncate) ? -1 : real_.ftruncate(fd, length);
    }
    int fstat(int fd, struct stat& st) override { return faulty(HostOp::stat) ? -1 : real_.fstat(fd, st); }
    int fstatat(int dir_fd, const char* name, struct stat& st, int flags) override {
        return faulty(HostOp::stat) ? -1 : real_.fstatat(dir_fd, name, st, flags);
    }
    int fstatfs(int fd, struct statfs& fs) override {
        return faulty(HostOp::statfs) ? -1 : real_.fstatfs(fd, fs);
    }
    int mkdirat(int dir_fd, const char* name, mode_t mode) override {
        return faulty(HostOp::mkdir) ? -1 : real_.mkdirat(dir_fd, name, mode);
    }
    int unlinkat(int dir_fd, const char* name, int flags) override {
        return faulty(HostOp::unlink) ? -1 : real_.unlinkat(dir_fd, name, flags);
    }
    int renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) override {
        return faulty(HostOp::rename) ? -1 : real_.renameat(old_dir_fd, old_name, new_dir_fd, new_name);
    }
    ssize_t readlinkat(int dir_fd, const char* name, char* buffer, std::size_t size) override {
        return faulty(HostOp::readlink) ? -1 : real_.readlinkat(dir_fd, name, buffer, size);
    }
    int chmod(const char* path, mode_t mode) override {
        return faulty(HostOp::chmod) ? -1 : real_.chmod(path, mode);
    }
    int futimens(int fd, const struct timespec times[2]) override {
        return faulty(HostOp::set_times) ? -1 : real_.futimens(fd, times);
    }
    int set_blocking(int fd) override { return faulty(HostOp::set_blocking) ? -1 : real_.set_blocking(fd); }
    int dup(int fd) override { return faulty(HostOp::dup) ? -1 : real_.dup(fd); }
    int lock(int fd, int command, struct flock& lock) override {
        return faulty(HostOp::lock) ? -1 : real_.lock(fd, command, lock);
    }
    ssize_t getxattr(const char* path, const char* name, void* value, std::size_t size,
                     bool follow) override {
        return faulty(HostOp::get_xattr) ? -1 : real_.getxattr(path, name, value, size, follow);
    }
    int setxattr(const char* path, const char* name, const void* value, std::size_t size) override {
        return faulty(HostOp::set_xattr) ? -1 : real_.setxattr(path, name, value, size);
    }
    int list_directory(int dir_fd, std::vector<machine::dos::HostDirEntry>& out) override {
        return faulty(HostOp::list) ? -1 : real_.list_directory(dir_fd, out);
    }

private:
    struct Plan {
        unsigned first = 0;  // call numbers, counted from the first call of the kind
        unsigned last = 0;
        int err = 0;
    };
    static constexpr std::size_t index(HostOp op) { return static_cast<std::size_t>(op); }

    bool faulty(HostOp op) {
        const unsigned n = ++calls_[index(op)];
        const Plan& p = plans_[index(op)];
        if (p.err == 0 || n < p.first || n > p.last) return false;
        ++failures_;
        errno = p.err;
        return true;
    }
    std::size_t limited(std::size_t count) const {
        return transfer_limit_ && count > transfer_limit_ ? transfer_limit_ : count;
    }

    machine::dos::SystemCalls real_;
    std::array<unsigned, static_cast<std::size_t>(HostOp::count_)> calls_{};
    std::array<Plan, static_cast<std::size_t>(HostOp::count_)> plans_{};
    std::size_t transfer_limit_ = 0;
    unsigned failures_ = 0;
};

// How many descriptors the process holds now.
inline std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace qbcall::testing
