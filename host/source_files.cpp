#include "host/source_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "machine/dos/dos.hpp"

namespace qbcall::host {

namespace {

std::string size_text(std::size_t bytes) {
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A DOS name for one host directory entry: up to 8 characters, a dot and up
// to 3 more, none of them a character DOS keeps for itself.
bool is_dos_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    const auto dot = name.find('.');
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    const std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (base == 0 || base > 8 || ext > 3) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i == dot) continue;
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
    }
    return true;
}

bool is_absolute_dos_path(const std::string& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

}  // namespace

namespace {

// Reads what a descriptor gives, at most limit bytes (a file that grows while
// it is read is held to the same limit as one that was large to begin with).
SourceText read_all(int fd, const std::string& shown, std::size_t limit, std::size_t expected) {
    SourceText out;
    std::string text;
    text.reserve(std::min(expected, limit));
    std::array<char, 65536>
        chunk;  // left as it is: read() fills what is used, an empty file touches none of it
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = "cannot read " + shown + ": " + std::strerror(errno);
            return out;
        }
        if (n == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
        if (text.size() > limit) {
            out.error = shown + " is larger than " + size_text(limit) + ", the most a program may be";
            return out;
        }
    }
    out.text = std::move(text);
    return out;
}

}  // namespace

SourceText read_program_file(const std::filesystem::path& path, std::size_t limit) {
    SourceText out;
    const std::string shown = path.string();
    // O_NONBLOCK: opening a FIFO must not wait for a writer before it is refused.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        out.error = "cannot read " + shown + ": " + std::strerror(errno);
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.error = shown + " is a directory, not a program";
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = shown + " is not a regular file";
        return out;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        out.error = shown + " is larger than " + size_text(limit) + ", the most a program may be";
        return out;
    }
    return read_all(fd.get(), shown, limit, static_cast<std::size_t>(st.st_size));
}

SourceText read_program_input(int fd, const std::string& shown, std::size_t limit) {
    return read_all(fd, shown, limit, 0);
}

std::optional<std::string> dos_directory_of(const machine::Machine& machine,
                                            const std::filesystem::path& file) {
    std::error_code ec;
    const auto dir = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    if (ec) return std::nullopt;
    for (const auto& drive : machine.config().drives) {
        const auto root =
            std::filesystem::weakly_canonical(std::filesystem::absolute(drive.host_directory, ec), ec);
        if (ec) continue;
        const auto relative = dir.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") continue;
        std::string dos = std::string(1, drive.letter) + ":\\";
        bool reachable = true;
        for (const auto& part : relative) {
            if (part == ".") continue;
            if (!is_dos_name(part.string())) {
                reachable = false;
                break;
            }
            for (const char c : part.string())
                dos += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            dos += '\\';
        }
        if (reachable) return dos;
    }
    return std::nullopt;
}

basic::IncludeLoader dos_include_loader(machine::Machine& machine, std::optional<std::string> directory,
                                        std::size_t limit) {
    return [&machine, directory = std::move(directory),
            limit](const std::string& name) -> std::optional<std::string> {
        auto& dos = machine.dos().kernel();
        const std::string path = directory && !is_absolute_dos_path(name) ? *directory + name : name;
        const auto handle = dos.open(path, 0);
        if (!handle) return std::nullopt;
        struct Close {
            machine::dos::Kernel& dos;
            std::uint16_t handle;
            ~Close() { dos.close(handle); }
        } close{dos, *handle};
        const auto* file = dos.handles().get(*handle);
        if (file == nullptr || file->device != machine::dos::Device::none)
            throw basic::IncludeError(name + " is a device, not a file");
        const auto too_large = [&] {
            return basic::IncludeError(name + " is larger than " + size_text(limit) +
                                       ", the most an included file may be");
        };
        const auto size = dos.seek(*handle, 2, 0);
        if (size && *size > limit) throw too_large();
        if (!dos.seek(*handle, 0, 0)) return std::nullopt;
        std::string text;
        std::vector<std::uint8_t> chunk(32768);
        for (;;) {
            const auto n = dos.read(*handle, chunk);
            if (!n)
                throw basic::IncludeError(name + " cannot be read (DOS error " + std::to_string(n.error()) +
                                          ")");
            if (*n == 0) break;
            text.append(reinterpret_cast<const char*>(chunk.data()), *n);
            if (text.size() > limit) throw too_large();
        }
        return text;
    };
}

}  // namespace qbcall::host
