/*
 * Turns a relative path into a descriptor that cannot lie outside a given root directory. An
 * absolute path is refused first, then the kernel is asked, and the component walk takes over when
 * the caller chose it or the kernel call is refused. The walk holds a queue of components still to
 * visit and a chain of directories already entered; links feed their targets back into the queue.
 * Failures come back as an empty descriptor with the reason in errno.
 */
#include "machine/dos/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

namespace qbcall::machine::dos {

namespace {

constexpr int max_links = 40;  // as the kernel allows in one lookup

// Empty parts are dropped, so "a//b/" gives "a", "b". With `front` the parts go ahead of what is
// queued, in their own order, as a link target needs.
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

HostFd fail(int err) {
    errno = err;
    return {};
}

// The walk keeps the chain of directories it has entered, so ".." simply
// steps back along it and can never pass the root.
HostFd walk_beneath(HostFiles& host, int root, std::string_view path, int flags, mode_t mode) {
    std::deque<std::string> todo;
    split_into(todo, path, false);
    std::vector<HostFd> chain;  // directories entered below the root
    auto top = [&] { return chain.empty() ? root : chain.back().get(); };
    int links = 0;
    if (todo.empty()) return host.openat(root, ".", flags, mode);
    while (!todo.empty()) {
        std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == ".") {
            if (todo.empty()) return host.openat(top(), ".", flags, mode);
            continue;
        }
        if (name == "..") {
            // With nothing entered yet, ".." would climb above the root, so it counts as an escape
            // even if later components would come back down.
            if (chain.empty()) return fail(EXDEV);
            chain.pop_back();
            if (todo.empty()) return host.openat(top(), ".", flags, mode);
            continue;
        }
        const bool last = todo.empty();
        // Intermediate names need just an O_PATH handle to look further names up in. O_NOFOLLOW
        // keeps the host from following a link itself, which would bypass the checks below.
        HostFd fd = host.openat(
            top(), name, last ? (flags | O_NOFOLLOW) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), mode);
        if (!fd) {
            // ELOOP (or ENOTDIR for an intermediate name) may be a link to follow.
            if (errno != ELOOP && errno != ENOTDIR) return {};
            struct stat st {};
            if (!host.fstatat(top(), name, st, AT_SYMLINK_NOFOLLOW) || !S_ISLNK(st.st_mode))
                return fail(last ? ELOOP : ENOTDIR);
        } else {
            // If the caller's flags include O_PATH, O_NOFOLLOW yields a descriptor of the link
            // itself instead of an error, so a successful open must still be checked for a link.
            struct stat st {};
            if (!host.fstat(fd.get(), st)) return {};
            if (!S_ISLNK(st.st_mode)) {
                if (last) return fd;
                chain.push_back(std::move(fd));
                continue;
            }
        }
        // A symbolic link: its target continues the walk from here.
        if (++links > max_links) return fail(ELOOP);
        std::string target(4096, '\0');
        const auto n = host.readlinkat(top(), name, target.data(), target.size());
        if (n < 0) return {};
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return fail(ENOENT);
        if (target.front() == '/') return fail(EXDEV);
        // For "a/link/b" with link -> "../c", the queue becomes "..", "c", "b" while the chain
        // still ends at "a", so the target is resolved from the link's own directory.
        split_into(todo, target, true);
    }
    return fail(ENOENT);
}

}  // namespace

HostFd open_beneath(HostFiles& host, int root, std::string_view path, int flags, mode_t mode,
                    BeneathMethod method) {
    // Must come before the walk: splitting drops empty parts, so "/a" would otherwise be taken as
    // "a" below the root.
    if (!path.empty() && path.front() == '/') return fail(EXDEV);
    if (method == BeneathMethod::kernel) {
        const std::string p = path.empty() ? std::string(".") : std::string(path);
        OpenHow how;
        how.flags = static_cast<std::uint64_t>(static_cast<unsigned>(flags | O_CLOEXEC));
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? std::uint64_t{mode} : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        HostFd fd = host.openat2(root, p, how);
        if (fd) return fd;
        // Other errors, EXDEV for an escape among them, are the final answer and are not retried
        // by walking.
        if (errno != ENOSYS && errno != EPERM) return {};  // EPERM: a seccomp filter refusing openat2
    }
    return walk_beneath(host, root, path, flags | O_CLOEXEC, mode);
}

}  // namespace qbcall::machine::dos
