#include "machine/dos/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "machine/dos/host_fd.hpp"

namespace qbcall::machine::dos {

namespace {

constexpr int max_links = 40;  // as the kernel allows in one lookup

void split_into(std::deque<std::string>& out, std::string_view path, bool front) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (front)
        out.insert(out.begin(), parts.begin(), parts.end());
    else
        out.insert(out.end(), parts.begin(), parts.end());
}

int fail(int err) {
    errno = err;
    return -1;
}

// The walk keeps the chain of directories it has entered, so ".." simply
// steps back along it and can never pass the root.
int walk_beneath(int root, std::string_view path, int flags, mode_t mode) {
    std::deque<std::string> todo;
    split_into(todo, path, false);
    std::vector<HostFd> chain;  // directories entered below the root
    auto top = [&] { return chain.empty() ? root : chain.back().get(); };
    int links = 0;
    if (todo.empty()) return ::openat(root, ".", flags, mode);
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == ".") {
            if (todo.empty()) return ::openat(top(), ".", flags, mode);
            continue;
        }
        if (name == "..") {
            if (chain.empty()) return fail(EXDEV);
            chain.pop_back();
            if (todo.empty()) return ::openat(top(), ".", flags, mode);
            continue;
        }
        const bool last = todo.empty();
        HostFd fd(::openat(top(), name.c_str(),
                           last ? (flags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                           mode));
        if (!fd) {
            // ELOOP (or ENOTDIR for an intermediate name) may be a link to follow.
            if (errno != ELOOP && errno != ENOTDIR) return -1;
            struct stat st {};
            if (::fstatat(top(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
                return fail(last ? ELOOP : ENOTDIR);
        } else {
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0) return -1;
            if (!S_ISLNK(st.st_mode)) {
                if (last) return fd.release();
                chain.push_back(std::move(fd));
                continue;
            }
        }
        // A symbolic link: its target continues the walk from here.
        if (++links > max_links) return fail(ELOOP);
        std::string target(4096, '\0');
        const auto n = ::readlinkat(top(), name.c_str(), target.data(), target.size());
        if (n < 0) return -1;
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return fail(ENOENT);
        if (target.front() == '/') return fail(EXDEV);
        split_into(todo, target, true);
    }
    return fail(ENOENT);
}

}  // namespace

int open_beneath(int root, std::string_view path, int flags, mode_t mode, BeneathMethod method) {
    if (!path.empty() && path.front() == '/') return fail(EXDEV);
    if (method == BeneathMethod::kernel) {
        const std::string p = path.empty() ? std::string(".") : std::string(path);
        open_how how{};
        how.flags = static_cast<__u64>(static_cast<unsigned>(flags | O_CLOEXEC));
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? __u64{mode} : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, root, p.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != ENOSYS && errno != EPERM) return -1;  // EPERM: a seccomp filter refusing openat2
    }
    return walk_beneath(root, path, flags | O_CLOEXEC, mode);
}

}  // namespace qbcall::machine::dos
