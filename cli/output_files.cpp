/*
 * Builds each output in a temporary file and then renames it over the target or copies it onto the
 * target's end. An OutputFile checks its target when constructed, collects bytes through write and
 * write_at, and finishes with replace, append or discard; an error kept in error_ makes the later
 * steps give up. done_ says that the temporary name needs no more cleaning up. pending_outputs and
 * putting_in_place repeat part of this state outside the objects, so that a signal handler can ask
 * whether a target is being changed and unlink what is left.
 */
#include "cli/output_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qbcall::cli {

namespace {

// The temporary files not yet put in place, where a signal handler can find
// them: a few fixed slots of plain characters (a run has at most four
// outputs open at once).
struct PendingSlot {
    std::atomic<bool> used{false};
    std::array<char, 4096> path{};
};
std::array<PendingSlot, 8> pending_outputs;
std::atomic<int> putting_in_place{0};

// Holds the count up for the length of a scope, so each way out, a failed rename included, lowers
// it again.
struct PuttingInPlace {
    PuttingInPlace() { ++putting_in_place; }
    ~PuttingInPlace() { --putting_in_place; }
    PuttingInPlace(const PuttingInPlace&) = delete;
    PuttingInPlace& operator=(const PuttingInPlace&) = delete;
};

// Called on the main thread only; a slot is filled before it is marked used.
void remember(const std::string& path) {
    // The path must fit with its terminating zero, so at most 4095 characters; a name cut short
    // could make the handler unlink some other file.
    if (path.size() >= PendingSlot{}.path.size()) return;
    for (auto& slot : pending_outputs) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
        slot.used.store(true);
        return;
    }
}

// Called after the file is unlinked or renamed, not before: a signal in between finds a name
// already gone and its unlink just fails, where the other order could leave the file behind.
void forget(const std::string& path) {
    for (auto& slot : pending_outputs)
        if (slot.used.load() && path == slot.path.data()) slot.used = false;
}

std::string reason(int error_number) {
    return std::strerror(error_number);
}

std::filesystem::path folder_of(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The umask can be read only by setting it, so it is cleared and put straight back. A umask of 022
// gives 0644.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::optional<std::string> output_target_problem(const std::string& path) {
    if (path.empty()) return std::string("no file named");
    struct stat st {};
    // lstat, not stat, so that a link is seen as itself and not as the file it points to.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return path + " is a symbolic link; name the file itself (outputs are not written through links)";
        if (S_ISDIR(st.st_mode)) return path + " is a directory";
        if (!S_ISREG(st.st_mode))
            return path + " is a device or other special file; outputs go to regular files only";
        if (::access(path.c_str(), W_OK) != 0) return "cannot write " + path + ": " + reason(errno);
        return std::nullopt;
    }
    if (errno != ENOENT) return "cannot write " + path + ": " + reason(errno);
    const auto folder = folder_of(path);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return "cannot write " + path + ": its folder " + folder.string() + " does not exist";
    // The temporary file is created in this folder and renamed there, which takes both write and
    // search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write " + path + ": " + folder.string() + ": " + reason(errno);
    return std::nullopt;
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
    if (const auto problem = output_target_problem(target_)) throw std::runtime_error(*problem);
    auto name = std::filesystem::path(target_).filename().string();
    // The pattern adds 8 characters, a dot in front and .XXXXXX behind, so the temporary name is
    // at most 208 long, within the 255 bytes that common file systems allow.
    if (name.size() > 200) name.resize(200);
    std::string pattern = (folder_of(target_) / ("." + name + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot write " + target_ + ": " + reason(errno));
    // mkostemp has put the real name in place of the X's.
    temporary_ = pattern;
    remember(temporary_);
    stream_ = ::fdopen(fd, "w+b");
    if (stream_ == nullptr) {
        // The destructor does not run when the constructor throws, so the file is removed here.
        // errno is saved first because close and unlink may change it.
        const int e = errno;
        ::close(fd);
        ::unlink(temporary_.c_str());
        forget(temporary_);
        throw std::runtime_error("cannot write " + target_ + ": " + reason(e));
    }
}

OutputFile::~OutputFile() {
    discard();
}

// Keeps the first reason; a later failure does not overwrite it.
void OutputFile::fail(const std::string& what, int error_number) {
    if (error_.empty()) error_ = what + ": " + reason(error_number);
}

bool OutputFile::write(const void* bytes, std::size_t size) {
    if (!good() || stream_ == nullptr) return false;
    if (size != 0 && std::fwrite(bytes, 1, size, stream_) != size) fail("cannot write " + target_, errno);
    return good();
}

bool OutputFile::write_at(off_t offset, const void* bytes, std::size_t size) {
    if (!good() || stream_ == nullptr) return false;
    // The position before the jump is restored, so the next write carries on where the last one
    // stopped.
    const off_t end = ::ftello(stream_);
    if (::fseeko(stream_, offset, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, stream_) != size ||
        ::fseeko(stream_, end, SEEK_SET) != 0)
        fail("cannot write " + target_, errno);
    return good();
}

// The order matters: fflush hands stdio's buffer to the kernel before fsync, which knows nothing
// of that buffer, and mode and owner are set while the descriptor is still open. A second call
// finds stream_ null and only reports whether an error was kept.
bool OutputFile::finish(std::string& error) {
    if (stream_ != nullptr) {
        if (good() && std::fflush(stream_) != 0) fail("cannot write " + target_, errno);
        // Whole means on the disk: a full disk that the page cache hid
        // shows here, before the target is touched.
        if (good() && ::fsync(::fileno(stream_)) != 0) fail("cannot write " + target_, errno);
        struct stat old {};
        const bool replacing = ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        if (good()) {
            const mode_t mode = replacing ? static_cast<mode_t>(old.st_mode & 07777) : new_file_mode();
            (void)::fchmod(::fileno(stream_), mode);
            if (replacing && ::geteuid() == 0) (void)!::fchown(::fileno(stream_), old.st_uid, old.st_gid);
        }
        // Closed even after an error, to release the descriptor; a close that fails counts as a
        // failed write.
        if (std::fclose(stream_) != 0) fail("cannot write " + target_, errno);
        stream_ = nullptr;
    }
    if (!good()) {
        error = error_;
        discard();
        return false;
    }
    return true;
}

bool OutputFile::replace(std::string& error) {
    if (done_) return false;
    if (!finish(error)) return false;
    // The target may have changed while the run went on.
    if (const auto problem = output_target_problem(target_)) {
        error = *problem;
        discard();
        return false;
    }
    const PuttingInPlace busy;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + target_ + ": " + reason(errno);
        discard();
        return false;
    }
    forget(temporary_);
    done_ = true;
    return true;
}

bool OutputFile::append(std::string& error) {
    if (done_) return false;
    struct stat st {};
    // A dangling link still exists for lstat, so it is not taken for a missing target and is
    // refused by the check below.
    if (::lstat(target_.c_str(), &st) != 0 && errno == ENOENT) return replace(error);
    if (!finish(error)) return false;
    if (const auto problem = output_target_problem(target_)) {
        error = *problem;
        discard();
        return false;
    }
    const PuttingInPlace busy;
    // O_NOFOLLOW refuses a link put there since the check, and fstat then examines the opened file
    // itself. The size it gives, taken before the first write, is the length to cut back to.
    const int out = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat before {};
    bool ok = out >= 0 && in >= 0 && ::fstat(out, &before) == 0 && S_ISREG(before.st_mode);
    int failed = ok ? 0 : errno;
    if (ok) {
        std::array<char, 65536> buffer;
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = errno;
                ok = false;
                break;
            }
            if (n == 0) break;
            // write may take less than it is offered: after 40000 of 65536 bytes, the next turn
            // offers the other 25536 from at = 40000.
            for (ssize_t at = 0; at < n;) {
                const ssize_t w = ::write(out, buffer.data() + at, static_cast<std::size_t>(n - at));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    // A write of 0 bytes sets no errno, so a full disk is given as the reason.
                    failed = w < 0 ? errno : ENOSPC;
                    ok = false;
                    break;
                }
                at += w;
            }
            if (!ok) break;
        }
        if (ok && ::fsync(out) != 0) {
            failed = errno;
            ok = false;
        }
        // Part of the new text is none of it: back to the length it had.
        if (!ok) (void)!::ftruncate(out, before.st_size);
    }
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    // The temporary file is not needed after the copy, whether it worked or not. This also sets
    // done_, so a later replace or append returns false at once.
    discard();
    if (!ok) {
        error = "cannot append to " + target_ + ": " + reason(failed);
        return false;
    }
    done_ = true;
    return true;
}

// Can be called again, as the destructor does after each ending: stream_ and done_ turn the repeat
// into nothing. After a rename, done_ also keeps the old temporary name from being unlinked.
void OutputFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty() && !done_) {
        ::unlink(temporary_.c_str());
        forget(temporary_);
        done_ = true;
    }
}

bool outputs_being_put_in_place() noexcept {
    return putting_in_place.load() != 0;
}

void remove_temporary_outputs() noexcept {
    for (auto& slot : pending_outputs)
        if (slot.used.load()) ::unlink(slot.path.data());
}

}  // namespace qbcall::cli
