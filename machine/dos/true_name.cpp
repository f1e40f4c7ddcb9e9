// Function 60h, the true name of a file: the one fully qualified DOS name
// that every spelling of it comes to, whatever case, alias, "." and ".."
// the caller wrote.
//
// A drive here is a host directory, and the host may reach one file by
// more than one road: a symbolic link inside the drive, or two drive
// letters on one host directory. DOS treats those the way it treats a
// substituted drive, and gives the name on the road that the host itself
// takes: the name of the file the link leads to, on the drive whose root
// holds it most closely. A name that reaches no existing file is given in
// its DOS form (drive, directories from the root, 8.3 name); a device as
// X:/NAME.
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/dos/errors.hpp"
#include "machine/dos/kernel.hpp"

namespace qbcall::machine::dos {

namespace {

constexpr std::size_t true_name_buffer = 128;  // with its zero

std::string drive_prefix(std::uint8_t drive, char separator) {
    return std::string(1, static_cast<char>('A' + drive)) + ":" + separator;
}

}  // namespace

// The host's own absolute path of what fd is open on, mapped to DOS names on
// the drive whose root holds it most closely (the lowest letter among
// equals); empty when no drive holds it or a directory on the way has no
// DOS name.
std::string Kernel::dos_name_of(int fd) {
    auto host_path = [&](int of) {
        char buffer[4096];
        const auto n = host_.readlinkat(AT_FDCWD, fd_path(of), buffer, sizeof buffer);
        return n > 0 && static_cast<std::size_t>(n) < sizeof buffer
                   ? std::string(buffer, static_cast<std::size_t>(n))
                   : std::string{};
    };
    const std::string host = host_path(fd);
    if (host.empty()) return {};
    std::optional<std::uint8_t> best;
    std::string best_root;
    for (std::uint8_t number = 0; number < drive_count; ++number) {
        Drive* d = drives_.drive(number);
        if (!d) continue;
        const std::string root = host_path(d->root.get());
        const bool inside = !root.empty() && (host == root || (host.size() > root.size() &&
                                                               host.compare(0, root.size(), root) == 0 &&
                                                               (root == "/" || host[root.size()] == '/')));
        if (inside && (!best || root.size() > best_root.size())) {
            best = number;
            best_root = root;
        }
    }
    if (!best) return {};
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(host.substr(best_root.size())))
        if (part != "/" && !part.empty()) parts.push_back(part.string());

    std::string text = drive_prefix(*best, '\\');
    int dir = drives_.drive(*best)->root.get();
    HostFd next;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto index = drives_.index(dir);
        const IndexEntry* entry = nullptr;
        if (index)
            for (const auto& e : index->entries())
                if (e.host == parts[i]) entry = &e;
        if (!entry) return {};
        if (i) text += '\\';
        text += entry->dos;
        if (i + 1 < parts.size()) {
            // The components of a path the kernel gave are directories, never links.
            next = host_.openat(dir, parts[i], O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (!next) return {};
            dir = next.get();
        }
    }
    return text;
}

Result<std::string> Kernel::true_name(std::string_view text) {
    Resolved n;
    if (const auto e = drives_.resolve(text, n)) return Failure{e};
    std::string name;
    if (n.device != Device::none) {
        // A device is the same in every directory: X:/NAME, without extension.
        const std::string last = parse_path(text).name.components.back();
        name = drive_prefix(n.drive, '/') + last.substr(0, last.find('.'));
    } else {
        if (n.exists) {
            const HostFd fd = drives_.open(n, O_PATH);
            if (fd) name = dos_name_of(fd.get());
        }
        if (name.empty()) {
            name = drive_prefix(n.drive, '\\');
            for (std::size_t i = 0; i < n.dos.size(); ++i) name += (i ? "\\" : "") + n.dos[i];
        }
    }
    if (name.size() >= true_name_buffer) return Failure{error::path_not_found};
    return name;
}

}  // namespace qbcall::machine::dos
