// An owned host file descriptor, closed when it goes out of scope.
#pragma once

#include <unistd.h>

#include <utility>

namespace qbcall::machine::dos {

// Exactly one object owns a descriptor, and -1 means none. Moves leave the source at -1, so the
// descriptor is not closed twice.
class HostFd {
public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    ~HostFd() { reset(); }
    HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // The caller must close what it gets; the destructor no longer will.
    int release() { return std::exchange(fd_, -1); }
    // Closes the held descriptor, then takes ownership of `fd`.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

}  // namespace qbcall::machine::dos
