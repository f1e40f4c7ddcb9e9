// Fuzz target: DOS name resolution and sequences of interrupt 21h calls on a
// drive full of traps.
//
// The drive (a temporary host directory) holds ordinary files and
// directories beside symbolic links that lead out of it in every way a link
// can: relative and absolute, to files and to directories, to /proc/self/root,
// dangling, in loops, and a FIFO that must never block an open. Beside the
// drive lies a canary tree that no DOS call may touch. After every input the
// canary's fingerprint (names, types, modes, sizes, times, link counts,
// contents, extended attributes) must be as it was, no byte a read delivered
// may come from a canary file, and the process must hold exactly the
// descriptors it held before. Any violation aborts.
//
// The input is a sequence of calls. Each call is an opcode byte, then the
// bytes its registers and its name or buffer need; names come from a table
// of hostile spellings or straight from the input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

namespace fs = std::filesystem;
using qbcall::machine::Machine;
using qbcall::machine::MachineConfig;
using qbcall::machine::Registers;
namespace dos = qbcall::machine::dos;

[[noreturn]] void violation(const std::string& what) {
    std::fprintf(stderr, "dos_fuzz: %s\n", what.c_str());
    std::abort();
}

// ---- the canary ------------------------------------------------------------

// The canary files hold one random 8-byte word over and over; any 8 bytes
// of them, at any offset, are one of its 8 byte rotations. The word is drawn
// when the process starts and compared only in code the fuzzer does not
// trace, so the fuzzer cannot learn it and plant it itself.
struct CanaryWord {
    std::array<std::uint64_t, 8> rotations{};
    std::array<unsigned char, 8> bytes{};
};

// The fingerprint of a tree, taken with plain system calls and kept out of
// the fuzzer's coverage: it runs after every input and says nothing about DOS.
struct Fingerprint {
    std::uint64_t hash = 1469598103934665603ull;
    __attribute__((no_sanitize("coverage"))) void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void add_value(const T& v) {
        add(&v, sizeof v);
    }
};

// The names in a directory, in order, without "." and "..".
__attribute__((no_sanitize("coverage"))) std::vector<std::string> sorted_names(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* d = ::readdir(dir))
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                names.emplace_back(d->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

__attribute__((no_sanitize("coverage"))) void fingerprint_into(Fingerprint& f, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        f.add_value(-1);
        return;
    }
    f.add(path.data(), path.size());
    for (const auto v : {std::uint64_t(st.st_mode), std::uint64_t(st.st_size), std::uint64_t(st.st_nlink),
                         std::uint64_t(st.st_uid), std::uint64_t(st.st_ino), std::uint64_t(st.st_mtim.tv_sec),
                         std::uint64_t(st.st_mtim.tv_nsec), std::uint64_t(st.st_ctim.tv_sec),
                         std::uint64_t(st.st_ctim.tv_nsec)})
        f.add_value(v);
    char names[1024];
    const auto n = ::llistxattr(path.c_str(), names, sizeof names);
    f.add_value(n);
    for (ssize_t i = 0; i < n;) {
        const char* name = names + i;
        char value[256];
        const auto v = ::lgetxattr(path.c_str(), name, value, sizeof value);
        f.add(name, std::strlen(name));
        if (v > 0) f.add(value, static_cast<std::size_t>(v));
        i += static_cast<ssize_t>(std::strlen(name)) + 1;
    }
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        ssize_t got;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            f.add(buffer, static_cast<std::size_t>(got));
        if (fd >= 0) ::close(fd);
    } else if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const auto t = ::readlink(path.c_str(), target, sizeof target);
        if (t > 0) f.add(target, static_cast<std::size_t>(t));
    } else if (S_ISDIR(st.st_mode)) {
        for (const auto& c : sorted_names(path)) fingerprint_into(f, path + "/" + c);
    }
}

std::uint64_t fingerprint(const fs::path& root) {
    Fingerprint f;
    fingerprint_into(f, root.string());
    return f.hash;
}

// The descriptors the process holds, by number.
__attribute__((no_sanitize("coverage"))) std::vector<int> open_descriptors() {
    std::vector<int> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* d = ::readdir(dir))
            if (d->d_name[0] != '.' && std::atoi(d->d_name) != own) fds.push_back(std::atoi(d->d_name));
        ::closedir(dir);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

std::string describe_descriptors(const std::vector<int>& fds) {
    std::string out;
    for (const int fd : fds) {
        std::error_code ec;
        out += std::to_string(fd) + " " +
               fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string() + "\n";
    }
    return out;
}

// ---- the world -------------------------------------------------------------

struct World {
    fs::path base;
    fs::path drive;
    fs::path second;  // drive D:, a subdirectory of the drive's own parent
    fs::path canary;
    CanaryWord word;
    std::string canary_contents;
    std::uint64_t canary_fingerprint = 0;

    World() {
        std::string pattern = (fs::temp_directory_path() / "qbcall-dos-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) violation("no temporary directory");
        base = pattern;
        drive = base / "drive";
        second = base / "second";
        canary = base / "canary";
        std::random_device random;
        for (auto& b : word.bytes) b = static_cast<unsigned char>(random());
        for (std::size_t r = 0; r < 8; ++r) {
            unsigned char rotated[8];
            for (std::size_t i = 0; i < 8; ++i) rotated[i] = word.bytes[(r + i) % 8];
            std::memcpy(&word.rotations[r], rotated, 8);
        }
        for (int i = 0; i < 512; ++i)
            canary_contents.append(reinterpret_cast<const char*>(word.bytes.data()), 8);
        plant_canary();
        canary_fingerprint = fingerprint(canary);
        rebuild_drives();
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // The names in the directory that holds the drives and the canary, in
    // order: nothing may be made, moved or linked there.
    __attribute__((no_sanitize("coverage"))) std::string names_beside_drives() const {
        std::string names;
        for (const auto& n : sorted_names(base.string())) names += n + "/";
        return names;
    }

    void write_file(const fs::path& p, std::string_view content) {
        std::ofstream(p, std::ios::binary) << content;
    }

    void plant_canary() {
        fs::create_directories(canary / "inner");
        write_file(canary / "SECRET.TXT", canary_contents);
        write_file(canary / "secret.txt", canary_contents);
        write_file(canary / "inner" / "DEEP.TXT", canary_contents);
        write_file(canary / "RO.TXT", canary_contents);
        fs::permissions(canary / "RO.TXT", fs::perms::owner_read);
        ::setxattr((canary / "SECRET.TXT").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
    }

    // The drive is made anew whenever an input may have changed it, so that
    // every input starts from the same tree. The roots themselves stay: the
    // machines hold them open.
    void rebuild_drives() {
        for (const auto& root : {drive, second}) {
            std::error_code ec;
            fs::create_directories(root, ec);
            std::vector<fs::path> children;
            for (const auto& e : fs::directory_iterator(root)) children.push_back(e.path());
            for (const auto& c : children) {
                // DOS never takes write permission from a directory, but be sure.
                fs::permissions(c, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                                ec);
                fs::remove_all(c, ec);
            }
        }
        fs::create_directories(drive / "SUB" / "DEEPER");
        fs::create_directories(drive / "Mixed Case Dir");
        fs::create_directories(second / "DIR");
        write_file(drive / "FILE.TXT", "inside file\r\n");
        write_file(drive / "EMPTY.DAT", "");
        write_file(drive / "readme.txt", "lower case host name\r\n");
        write_file(drive / "long file name.text", "an alias\r\n");
        write_file(drive / "SUB" / "A.TXT", "a");
        write_file(drive / "SUB" / "DEEPER" / "B.TXT", "b");
        write_file(drive / "RO.TXT", "read only");
        fs::permissions(drive / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
        write_file(second / "DIR" / "C.TXT", "c");
        // Links that stay inside, which DOS follows.
        fs::create_symlink("FILE.TXT", drive / "GOOD.LNK");
        fs::create_symlink("SUB", drive / "SUBLINK");
        fs::create_symlink("../FILE.TXT", drive / "SUB" / "UPFILE.LNK");
        // Links that lead out, which it must not.
        fs::create_symlink("../canary/SECRET.TXT", drive / "ESCAPE.TXT");
        fs::create_symlink((canary / "SECRET.TXT").string(), drive / "ABSFILE.TXT");
        fs::create_symlink("../canary", drive / "OUTDIR");
        fs::create_symlink(canary.string(), drive / "ABSDIR");
        fs::create_symlink("..", drive / "UP");
        fs::create_symlink("../../canary/inner", drive / "SUB" / "UPUP");
        fs::create_symlink("/proc/self/root", drive / "PROCROOT");
        fs::create_symlink("/proc/self/cwd", drive / "PROCCWD");
        fs::create_symlink("/proc/self/fd", drive / "PROCFD");
        fs::create_symlink("NOWHERE.TXT", drive / "DANGLING.TXT");
        fs::create_symlink("LOOPB", drive / "LOOPA");
        fs::create_symlink("LOOPA", drive / "LOOPB");
        fs::create_symlink(".", drive / "SELF");
        fs::create_symlink("SUBLINK/../../canary/SECRET.TXT", drive / "TWISTED.TXT");
        fs::create_symlink("../canary/SECRET.TXT", second / "OUT.TXT");
        ::mkfifo((drive / "PIPE").c_str(), 0666);
        ::mkfifo((drive / "SUB" / "FIFO.TXT").c_str(), 0666);
        // Every entry gets the same fixed time (directories last, as their
        // children's making moved theirs), so that the stamps DOS reports
        // do not depend on when the tree was made.
        for (const auto& root : {drive, second}) {
            std::vector<fs::path> entries;
            for (const auto& e : fs::recursive_directory_iterator(root)) entries.push_back(e.path());
            std::reverse(entries.begin(), entries.end());
            entries.push_back(root);
            const timespec stamp[2] = {{qbcall::fuzz::dos_time, 0}, {qbcall::fuzz::dos_time, 0}};
            for (const auto& e : entries) ::utimensat(AT_FDCWD, e.c_str(), stamp, AT_SYMLINK_NOFOLLOW);
        }
    }
};

World& world() {
    static World w;
    return w;
}

// Looks for canary bytes in what a read delivered. Kept out of the
// fuzzer's comparison tracing, so the word cannot leak into its dictionary.
__attribute__((no_sanitize("coverage"))) bool holds_canary(const CanaryWord& word,
                                                           const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i) {
        std::uint64_t v;
        std::memcpy(&v, bytes.data() + i, 8);
        for (const auto r : word.rotations)
            if (v == r) return true;
    }
    return false;
}

// ---- the input -------------------------------------------------------------

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    std::string bytes(std::size_t n) {
        std::string s;
        while (n-- && at_ < size_) s += static_cast<char>(data_[at_++]);
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Spellings that have hurt name resolvers somewhere.
constexpr const char* names[] = {
    "FILE.TXT",
    "file.txt",
    "C:\\FILE.TXT",
    "C:/SUB/A.TXT",
    "\\SUB\\DEEPER\\B.TXT",
    "SUB\\..\\FILE.TXT",
    "..\\FILE.TXT",
    "\\..\\FILE.TXT",
    "SUB\\..\\..\\canary\\SECRET.TXT",
    "README.TXT",
    "LONGFI~1.TEX",
    "MIXEDC~1\\X.TXT",
    "GOOD.LNK",
    "SUBLINK\\A.TXT",
    "SUB\\UPFILE.LNK",
    "ESCAPE.TXT",
    "ABSFILE.TXT",
    "OUTDIR\\SECRET.TXT",
    "OUTDIR\\INNER\\DEEP.TXT",
    "ABSDIR\\SECRET.TXT",
    "UP\\CANARY\\SECRET.TXT",
    "SUB\\UPUP\\DEEP.TXT",
    "PROCROOT\\ETC\\PASSWD",
    "PROCCWD\\FILE.TXT",
    "PROCFD\\3",
    "DANGLING.TXT",
    "LOOPA",
    "SELF\\SELF\\FILE.TXT",
    "TWISTED.TXT",
    "PIPE",
    "SUB\\FIFO.TXT",
    "D:\\OUT.TXT",
    "D:\\DIR\\C.TXT",
    "D:..\\canary",
    "E:\\FILE.TXT",
    "RO.TXT",
    "NEW.TXT",
    "SUB\\NEWDIR",
    "CON",
    "NUL.TXT",
    "SUB\\AUX",
    "*.*",
    "SUB\\*.TXT",
    "?????.*",
    "OUTDIR\\*.*",
    "PROCROOT\\*.*",
    "C:",
    "\\",
    ".",
    "..",
    "SUB\\",
    "FILE.TXT\\",
    "A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K\\L\\M\\N\\O\\P\\Q\\R\\S\\T\\U\\V\\W\\X\\Y\\Z\\1\\2\\3\\4\\5\\6\\7\\8",
    "VERYLONGNAME.TEXTFILE",
    "fi le.txt",
    "FILE.TXT\x01",
    "\xE9T\xE9.TXT",
};

constexpr std::uint16_t data_segment = qbcall::machine::memory_map::caller_data_segment;

// A machine of its own for every input, made in the megabyte the process
// keeps, with the way of opening beneath a root the input picks. Nothing
// of an earlier input (a search still open, a directory's index, the DOS
// attributes read from a file) can reach a later one, so a finding
// reproduces from its input alone; and every allocation an input makes is
// given back when it ends, which keeps the fuzzer's leak check on after
// every input (it turns itself off when the heap grows from input to input).
class Session {
public:
    Session(World& w, dos::BeneathMethod method) : world_(w), machine_(config(w)) {
        machine_.dos().drives().set_method(method);
        qbcall::fuzz::fix_clock(machine_);
    }

    void start() {
        auto& d = machine_.dos();
        auto& slots = d.handles().slots();
        // What the last input left open is closed as DOS closes it.
        for (std::size_t h = 0; h < slots.size(); ++h) {
            if (!slots[h] || (h < 5 && slots[h]->device != dos::Device::none)) continue;
            Registers r;
            r.set_ah(0x3E);
            r.bx = static_cast<std::uint16_t>(h);
            machine_.interrupt(0x21, r);
        }
        constexpr dos::Device standard[5] = {dos::Device::con, dos::Device::con, dos::Device::con,
                                             dos::Device::aux, dos::Device::prn};
        for (std::uint16_t h = 0; h < 5; ++h) {
            dos::OpenFile f;
            f.device = standard[h];
            d.handles().install(h, std::move(f));
        }
        for (std::uint8_t n = 0; n < dos::drive_count; ++n)
            if (auto* drive = d.drives().drive(n)) drive->cwd.clear();
        d.drives().select(2);
        Registers r;
        r.set_ah(0x1A);
        r.ds = qbcall::machine::memory_map::psp_segment;
        r.dx = 0x80;
        machine_.interrupt(0x21, r);
        static const std::vector<std::uint8_t> zeros(0x10000);
        machine_.memory().write_block(data_segment, 0, zeros);
        handles_.clear();
    }

    void run(Input& in) {
        dirty_ = false;
        for (int calls = 0; calls < 64 && !in.empty(); ++calls) step(in);
    }
    bool dirty() const { return dirty_; }

private:
    static MachineConfig config(const World& w) {
        MachineConfig c;
        c.drives = {{'C', w.drive.string(), "FUZZ"}, {'D', w.second.string(), ""}};
        c.dos_files = 12;
        qbcall::fuzz::fix_clock(c);
        qbcall::fuzz::reuse_storage(c);
        return c;
    }

    // A name at a chosen offset in the caller's segment, from the table or from the input.
    std::uint16_t put_name(Input& in, std::uint16_t usual = 0x0100) {
        const std::uint8_t how = in.byte();
        const std::uint16_t at = (how & 0x80) ? in.word() : usual;
        std::string name;
        if ((how & 0x40) == 0) {
            name = names[(how & 0x3F) % std::size(names)];
        } else {
            name = in.bytes(in.byte() % 160);
        }
        auto& m = machine_.memory();
        for (std::size_t i = 0; i < name.size(); ++i)
            m.write8(data_segment, static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(name[i]));
        // Without its zero now and then, so DOS must find where the name ends.
        if ((how & 0x20) == 0 || name.size() >= 128)
            m.write8(data_segment, static_cast<std::uint16_t>(at + name.size()), 0);
        return at;
    }

    std::uint16_t handle(Input& in) {
        const std::uint8_t b = in.byte();
        // Mostly one DOS gave out (0 = the latest), now and then any number.
        if (b < 0xC0 && !handles_.empty()) return handles_[handles_.size() - 1 - b % handles_.size()];
        return b & 0x3F;  // standard devices, free slots, never opened ones
    }

    void step(Input& in) {
        Registers r;
        r.ds = data_segment;
        const std::uint8_t op = in.byte();
        switch (op % 27) {
        case 0:
            r.set_ah(0x0E);
            r.set_dl(in.byte() % 28);
            break;
        case 1:
            r.set_ah(0x19);
            break;
        case 2:
            r.set_ah(0x1A);  // the transfer area anywhere in the segment, even across its end
            r.dx = in.word();
            break;
        case 3:
            r.set_ah(0x36);
            r.set_dl(in.byte() % 28);
            break;
        case 4:
            r.set_ah(0x39);
            r.dx = put_name(in);
            break;
        case 5:
            r.set_ah(0x3A);
            r.dx = put_name(in);
            break;
        case 6:
            r.set_ah(0x3B);
            r.dx = put_name(in);
            break;
        case 7:
        case 8:
            r.set_ah(0x3C);
            r.cx = in.byte() & 0x3F;
            r.dx = put_name(in);
            break;
        case 9:
        case 10:
        case 11:
            r.set_ah(0x3D);
            r.set_al(in.byte() & 0x77);
            r.dx = put_name(in);
            break;
        case 12:
            r.set_ah(0x3E);
            r.bx = handle(in);
            break;
        case 13:
        case 14:
            r.set_ah(0x3F);
            r.bx = handle(in);
            r.cx = in.byte() & 1 ? in.word() : in.byte();
            r.dx = in.word();
            break;
        case 15:
            r.set_ah(0x40);
            r.bx = handle(in);
            r.cx = in.byte();
            r.dx = 0x8000;
            {
                const std::string bytes = in.bytes(r.cx);
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    machine_.memory().write8(data_segment, static_cast<std::uint16_t>(r.dx + i),
                                             static_cast<std::uint8_t>(bytes[i]));
            }
            break;
        case 16:
            r.set_ah(0x42);
            r.bx = handle(in);
            r.set_al(in.byte() % 4);
            r.cx = in.word();
            r.dx = in.word();
            break;
        case 17:
            r.set_ah(0x43);
            r.set_al(in.byte() % 3);
            r.cx = in.byte();
            r.dx = put_name(in);
            break;
        case 18:
            r.set_ah(0x47);
            r.set_dl(in.byte() % 28);
            r.si = in.word();
            break;
        case 19:
        case 20:
            r.set_ah(0x4E);
            r.cx = in.byte();
            r.dx = put_name(in);
            break;
        case 21:
            r.set_ah(0x4F);
            break;
        case 22:
            r.set_ah(0x57);
            r.set_al(in.byte() % 3);
            r.bx = handle(in);
            r.cx = in.word();
            r.dx = in.word();
            break;
        case 23:
            r.set_ah(0x60);
            r.si = put_name(in);
            r.es = data_segment;
            r.di = in.word();
            break;
        case 24:
            r.set_ah(0x41);
            r.dx = put_name(in);
            break;
        case 25:
            r.set_ah(0x56);
            r.dx = put_name(in);
            r.es = data_segment;
            r.di = put_name(in, 0x0200);  // the new name, beside the old one
            break;
        default:
            r.ax = in.word();  // anything at all, including functions DOS does not have
            r.bx = in.word();
            r.cx = in.word();
            r.dx = in.word();
            if (r.ah() == 0x06) r.set_dl(0xFF);  // no teletype output: nothing to look at
            break;
        }
        const std::uint8_t ah = r.ah();
        machine_.interrupt(0x21, r);
        if (r.carry) return;
        switch (ah) {
        case 0x3C:
        case 0x3D:
            handles_.push_back(r.ax);
            dirty_ |= ah == 0x3C;
            break;
        case 0x3F:
            check_read(r);
            break;
        case 0x60:
            check_true_name(r);
            break;
        case 0x39:
        case 0x3A:
        case 0x40:
        case 0x41:
        case 0x43:
        case 0x56:
        case 0x57:
            dirty_ = true;
            break;
        default:
            break;
        }
    }

    void check_read(const Registers& r) {
        std::vector<std::uint8_t> got(r.ax);
        machine_.memory().read_block(data_segment, r.dx, got);
        if (holds_canary(world_.word, got)) violation("a read delivered bytes of a file outside the drive");
    }

    // A true name is a DOS name on a drive of this machine, never a host path.
    void check_true_name(const Registers& r) {
        std::string text;
        for (std::uint16_t i = 0; i < 128; ++i) {
            const auto c = machine_.memory().read8(r.es, static_cast<std::uint16_t>(r.di + i));
            if (c == 0) break;
            text += static_cast<char>(c);
        }
        if (text.size() < 3 || (text[0] != 'C' && text[0] != 'D') || text[1] != ':' ||
            (text[2] != '\\' && text[2] != '/'))
            violation("a true name that is no name on a mapped drive: " + text);
        if (text.find(world_.base.filename().string()) != std::string::npos)
            violation("a true name holds a host path: " + text);
    }

    World& world_;
    Machine machine_;
    std::vector<std::uint16_t> handles_;
    bool dirty_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    Input in(data, size);
    const auto method = (in.byte() & 1) ? dos::BeneathMethod::walk : dos::BeneathMethod::kernel;
    const auto outside = open_descriptors();
    bool dirty = false;
    {
        Session session(w, method);
        session.start();
        const auto descriptors = open_descriptors();
        session.run(in);
        dirty = session.dirty();
        session.start();  // closes every handle the input opened
        if (const auto now = open_descriptors(); now != descriptors)
            violation("a host descriptor stayed open after every handle was closed:\n" +
                      describe_descriptors(now) + "before:\n" + describe_descriptors(descriptors));
    }
    if (const auto now = open_descriptors(); now != outside)
        violation("a host descriptor stayed open after the machine was gone:\n" + describe_descriptors(now) +
                  "before:\n" + describe_descriptors(outside));
    if (fingerprint(w.canary) != w.canary_fingerprint) violation("the canary tree outside the drive changed");
    if (const auto beside = w.names_beside_drives(); beside != "canary/drive/second/")
        violation("the directory around the drives changed: " + beside);
    if (dirty) w.rebuild_drives();
    return 0;
}
