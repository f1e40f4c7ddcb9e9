/*
 * Reads program sources and the files they include, from the host or through the machine's DOS,
 * within a size limit, and turns their text into code page 437. The two readers for programs
 * return raw bytes or an error text, while the include paths convert what they read and throw
 * basic::IncludeError for a file that is found but cannot be used. include_loader returns a
 * function that shares one Search. The Search records where each file was found under the name it
 * gave out, and a request whose `from` is that name starts in the same folder, so those names must
 * come back unchanged.
 */
#include "host/source_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "machine/code_page_437.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/drives.hpp"

namespace qbcall::host {

namespace {

std::string size_text(std::size_t bytes) {
    // Only exact multiples are shortened: 2097152 gives "2 MiB", 2097153 gives "2097153 bytes", so
    // a limit is never shown rounded.
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Owns one file descriptor and closes it on each way out of the scope; a negative one, from a
// failed open, is left alone. Copying is off because a second owner would close the same number
// again, perhaps after the system had given it to another file.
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
    // Here the extension is all that follows the first dot. "a.b.c" passes with the 3 characters
    // "b.c" and is refused below, where only the first dot is let through. A name that begins with
    // a dot has an empty base and fails here.
    if (base == 0 || base > 8 || ext > 3) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (i == dot) continue;
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
    }
    return true;
}

// "C:NAME" counts too, though it has no root: find() puts a folder in front of other names, which
// would leave the drive letter in the middle of the path.
bool is_absolute_dos_path(const std::string& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

}  // namespace

namespace {

// Reads what a descriptor gives, at most limit bytes (a file that grows while
// it is read is held to the same limit as one that was large to begin with).
SourceText read_all(int fd, const std::string& shown, std::size_t limit, std::size_t expected) {
    // out.text is set only after the last read, so an unset text means failure, and what was read
    // before an error is dropped.
    SourceText out;
    std::string text;
    text.reserve(std::min(expected, limit));
    std::array<char, 65536>
        chunk;  // left as it is: read() fills what is used, an empty file touches none of it
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            // A signal arrived before any data; nothing is lost and the read is simply repeated.
            if (errno == EINTR) continue;
            out.error = "cannot read " + shown + ": " + std::strerror(errno);
            return out;
        }
        if (n == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
        // Exactly limit bytes are still accepted. The test follows each chunk, so at most one
        // chunk beyond the limit is held before giving up.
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
    // The checks below ask the open descriptor, not the path, so they hold for the very file that
    // is read even if the path is replaced meanwhile. When open fails, fstat is not called and
    // errno is still that of open.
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
    // Refuses a large file before reading it; read_all holds to the limit again while it reads.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        out.error = shown + " is larger than " + size_text(limit) + ", the most a program may be";
        return out;
    }
    return read_all(fd.get(), shown, limit, static_cast<std::size_t>(st.st_size));
}

// The descriptor stays the caller's and is not closed here. Its kind is not checked, so a pipe
// will do, and as no size is known beforehand nothing is reserved.
SourceText read_program_input(int fd, const std::string& shown, std::size_t limit) {
    return read_all(fd, shown, limit, 0);
}

// Gives the directory under which the machine's programs see the file's host folder, ending in a
// backslash so that a name can follow directly. Drives are tried in the order of the configuration
// and the first that reaches the folder wins; nullopt when none does.
std::optional<std::string> dos_directory_of(const machine::Machine& machine,
                                            const std::filesystem::path& file) {
    std::error_code ec;
    // Both this folder and the drive roots are made canonical, so that symbolic links and ".." do
    // not hide that one lies within the other.
    const auto dir = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    if (ec) return std::nullopt;
    for (const auto& drive : machine.config().drives) {
        const auto root =
            std::filesystem::weakly_canonical(std::filesystem::absolute(drive.host_directory, ec), ec);
        if (ec) continue;
        const auto relative = dir.lexically_relative(root);
        // A folder outside the root gives a path that begins with "..". The root itself gives ".",
        // which the loop skips, leaving "C:\". Below a root /home/p, the folder /home/p/src/lib
        // gives "C:\SRC\LIB\".
        if (relative.empty() || *relative.begin() == "..") continue;
        std::string dos = std::string(1, drive.letter) + ":\\";
        bool reachable = true;
        for (const auto& part : relative) {
            if (part == ".") continue;
            // One folder name that DOS cannot write rules out this drive only. Another drive whose
            // root lies deeper, past that name, may still reach the file.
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

namespace {

// ---- the characters of a source --------------------------------------------------

// The length of the UTF-8 sequence at `at`, when it is a valid one (no
// overlong form, no surrogate, nothing above U+10FFFF); 0 otherwise.
std::size_t utf8_sequence(std::string_view s, std::size_t at, char32_t& code_point) {
    // The lead byte is read before any length check, so `at` must lie within the text.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char lead = b(0);
    std::size_t n = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    // C0 and C1 could begin only overlong forms and F5 upwards only values past U+10FFFF, so these
    // fall to the last branch together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 29h = E9h.
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    // The lead byte alone does not settle these: E0 80 80 would give 0 in three bytes, and F4 90
    // 80 80 would give 110000h.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    code_point = cp;
    return n;
}

// False for plain ASCII as well as for broken UTF-8, since the caller copies the bytes unchanged
// in both cases. One invalid sequence is enough: the single byte 82h before a letter makes the
// whole text count as code page 437 already.
bool valid_utf8_beyond_ascii(std::string_view s) {
    bool beyond = false;
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = utf8_sequence(s, i, cp);
        if (n == 0) return false;
        beyond = true;
        i += n;
    }
    return beyond;
}

std::string code_point_text(char32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    return hex;
}

// The line of a UTF-8 text that begins at `begin`, in code page 437 with
// '?' for what has no code there.
std::string cp437_line(std::string_view s, std::size_t begin) {
    std::string line;
    for (std::size_t i = begin; i < s.size() && s[i] != '\n';) {
        char32_t cp = 0;
        const std::size_t n = utf8_sequence(s, i, cp);
        // Steps over one byte only, so that reading picks up again at the next valid sequence.
        if (n == 0) {
            line += '?';
            ++i;
            continue;
        }
        const auto code = machine::cp437_from_unicode(cp);
        line += code ? static_cast<char>(*code) : '?';
        i += n;
    }
    // The loop stops before the '\n', so a line ended by CR LF still carries its CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

Cp437Source to_code_page_437(std::string_view bytes) {
    Cp437Source out;
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    if (marked) bytes.remove_prefix(3);
    // With the mark the text is bound to be UTF-8 and a bad byte is a fault. Without it, text that
    // is not valid UTF-8 is copied as it stands, so the only fault left for the loop is a
    // character with no code.
    if (!marked && !valid_utf8_beyond_ascii(bytes)) {
        out.text = std::string(bytes);
        return out;
    }
    // Enough for the whole result, since each sequence of one to four bytes becomes a single byte.
    out.text.reserve(bytes.size());
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::size_t line_begin = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8_sequence(bytes, i, cp);
        // The test of n matters: after a bad sequence cp is still 0 and would be looked up as
        // character 0.
        const auto code = n == 0 ? std::nullopt : machine::cp437_from_unicode(cp);
        if (!code) {
            SourceFault fault;
            fault.line = line;
            fault.column = column;
            if (n == 0) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02Xh",
                              static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
                fault.message =
                    std::string("Byte ") + hex +
                    " is not UTF-8, which the byte-order mark at the start of the file says it is";
            } else {
                // Characters that may show as nothing or upset the message are given by number
                // alone. The ranges are taken whole, so the curly quote U+2019 loses its picture
                // too, while U+20AC is shown with its sign.
                const bool visible = cp > 0xA0 && !(cp >= 0x2000 && cp <= 0x206F) && cp != 0xFEFF &&
                                     !(cp >= 0xFE00 && cp <= 0xFE0F);
                fault.message = "Character " + code_point_text(cp) +
                                (visible ? " (" + std::string(bytes.substr(i, n)) + ")" : std::string()) +
                                " is not in code page 437";
            }
            fault.line_text = cp437_line(bytes, line_begin);
            out.fault = std::move(fault);
            out.text.clear();
            return out;
        }
        out.text += static_cast<char>(*code);
        i += n;
        // Columns count characters, not bytes: a two-byte letter moves the column by one and i by
        // two. The byte-order mark was removed before counting, so it takes no column.
        ++column;
        if (cp == '\n') {
            ++line;
            column = 1;
            line_begin = i;
        }
    }
    return out;
}

namespace {

// ---- finding included files -------------------------------------------------------

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because toupper is undefined for a negative char other than
               // EOF, and bytes from 80h up are negative where char is signed.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Converts a whole file's text, or throws the fault at its place in `shown`.
std::string converted(std::string&& bytes, const std::string& shown) {
    Cp437Source source = to_code_page_437(bytes);
    if (source.fault) {
        auto& f = *source.fault;
        throw basic::IncludeError(f.message, {shown, f.line, f.column, std::move(f.line_text)});
    }
    return std::move(source.text);
}

basic::IncludeError too_large(const std::string& name, std::size_t limit) {
    return basic::IncludeError(name + " is larger than " + size_text(limit) +
                               ", the most an included file may be");
}

// A file read through DOS: nullopt when DOS does not open it.
std::optional<basic::IncludedFile> read_through_dos(machine::Machine& machine, const std::string& path,
                                                    const std::string& written, std::size_t limit) {
    auto& dos = machine.dos().kernel();
    const auto handle = dos.open(path, 0);
    // Not an error yet: nullopt lets the search go on to the next folder. A device, an oversized
    // file or a failed read throws instead and ends the search.
    if (!handle) return std::nullopt;
    // Closes the DOS handle on each way out, the throws below included; otherwise each failed
    // include would use up one of the program's handles.
    struct Close {
        machine::dos::Kernel& dos;
        std::uint16_t handle;
        ~Close() { dos.close(handle); }
    } close{dos, *handle};
    const auto* file = dos.handles().get(*handle);
    // DOS opens a device name such as CON like a file, so only the handle tells them apart.
    if (file == nullptr || file->device != machine::dos::Device::none)
        throw basic::IncludeError(written + " is a device, not a file");
    // Seeking to the end gives the size. The seek back to the start must follow, or the first read
    // would find the end of the file at once.
    const auto size = dos.seek(*handle, 2, 0);
    if (size && *size > limit) throw too_large(written, limit);
    if (!dos.seek(*handle, 0, 0)) return std::nullopt;
    std::string text;
    std::vector<std::uint8_t> chunk(32768);
    for (;;) {
        const auto n = dos.read(*handle, chunk);
        if (!n)
            throw basic::IncludeError(written + " cannot be read (DOS error " + std::to_string(n.error()) +
                                      ")");
        if (*n == 0) break;
        text.append(reinterpret_cast<const char*>(chunk.data()), *n);
        if (text.size() > limit) throw too_large(written, limit);
    }
    const auto true_name = dos.true_name(path);
    basic::IncludedFile found;
    // The full name is what Search files the place under and cuts the directory from; the path as
    // asked for is only the fallback.
    found.name = true_name ? *true_name : path;
    found.text = converted(std::move(text), found.name);
    return found;
}

// A host folder searched for included files. Names in it are resolved as
// DOS resolves them on a drive whose root the folder is. The folder is
// opened for each look and closed again: the loader lives as long as the
// program, whose files need the descriptors.
struct HostFolder {
    std::filesystem::path path;

    // `inner` is a DOS directory within the folder ("\\" or "\\SUB\\").
    std::optional<basic::IncludedFile> read(const std::string& inner, const std::string& written,
                                            std::size_t limit, std::string& directory_found) {
        machine::dos::HostFiles host;
        // This C: is a drive table of its own with the folder as its root, unrelated to the drives
        // of the machine.
        machine::dos::Drives drives(host, {{'C', path.string(), ""}});
        machine::dos::Resolved r;
        if (drives.resolve("C:" + inner + written, r) != 0) return std::nullopt;
        if (r.device != machine::dos::Device::none)
            throw basic::IncludeError(written + " is a device, not a file");
        if (!r.exists) return std::nullopt;
        const machine::dos::HostFd fd = drives.open(r, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        // Something that cannot be opened or is no regular file counts as not found, and the
        // search goes on. A file over the limit or one that fails while being read throws.
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        if (static_cast<std::uint64_t>(st.st_size) > limit) throw too_large(written, limit);
        const auto shown = (path / r.host_path()).string();
        SourceText text = read_all(fd.get(), shown, limit, static_cast<std::size_t>(st.st_size));
        if (!text.text) throw basic::IncludeError(text.error);
        directory_found = "\\";
        // Leaves out the last part, the file itself: SUB and A.BI give "\SUB\", and a file in the
        // folder's root gives "\". Writing i + 1 on the left keeps an empty list from wrapping
        // below zero.
        for (std::size_t i = 0; i + 1 < r.dos.size(); ++i) directory_found += r.dos[i] + "\\";
        basic::IncludedFile found;
        found.name = shown;
        found.text = converted(std::move(*text.text), shown);
        return found;
    }
};

// Where a file the loader gave out was found, so that its own includes
// start from its folder.
struct Place {
    std::optional<std::size_t> folder;  // a host folder of the search; none: a DOS directory
    std::string directory;              // "C:\\PROGS\\", or within the host folder "\\SUB\\"
};

// The state behind one loader. The machine is held by reference and must outlive it; places gains
// an entry for each file found and is never emptied.
struct Search {
    machine::Machine& machine;
    std::optional<std::string> program_directory;
    std::optional<std::size_t> project;  // the index of the project's folder in `folders`
    std::vector<HostFolder> folders;     // the project's first, then --include
    std::map<std::string, Place> places;
    std::size_t limit;

    std::optional<basic::IncludedFile> in_folder(std::size_t k, const std::string& inner,
                                                 const std::string& written) {
        std::string directory;
        auto found = folders[k].read(inner, written, limit, directory);
        if (found) places[found->name] = Place{k, directory};
        return found;
    }

    std::optional<basic::IncludedFile> in_dos(const std::string& path, const std::string& written) {
        auto found = read_through_dos(machine, path, written, limit);
        if (found)
            places[found->name] = Place{std::nullopt, found->name.substr(0, found->name.rfind('\\') + 1)};
        return found;
    }

    std::string current_dos_directory() {
        auto& dos = machine.dos().kernel();
        const auto cwd = dos.current_directory(0);
        // Drive number 2 gives "C:\". In the root the directory is empty and nothing is added, so
        // the result ends in exactly one backslash.
        std::string d = std::string(1, static_cast<char>('A' + dos.current_drive())) + ":\\";
        if (cwd && !cwd->empty()) d += *cwd + "\\";
        return d;
    }

    // Returns the first match or throws; `looked` collects the places tried for the message. The
    // order is the project's folder for two special names, the folder of the including file, the
    // current DOS directory, then the remaining host folders.
    basic::IncludedFile find(const basic::IncludeRequest& request) {
        const std::string& name = request.name;
        std::vector<std::string> looked;
        const bool bare = name.find_first_of("\\/:") == std::string::npos;
        if (project && bare && (same_name(name, "QBLIB.BI") || same_name(name, "QB.BI"))) {
            if (auto f = in_folder(*project, "\\", name)) return std::move(*f);
            looked.push_back(folders[*project].path.string());
        }
        // A name with a drive or a root says where it is, so it gets one look and no search.
        if (is_absolute_dos_path(name)) {
            if (auto f = in_dos(name, name)) return std::move(*f);
            throw basic::IncludeError("File not found: " + name);
        }
        // The including file's folder.
        std::optional<std::string> dos_directory;
        // An empty `from` means the program itself, which starts from program_directory. A `from`
        // that was never recorded has no starting folder, and its search begins at the current DOS
        // directory.
        const auto from = request.from.empty() ? places.end() : places.find(request.from);
        if (from != places.end() && from->second.folder) {
            if (auto f = in_folder(*from->second.folder, from->second.directory, name)) return std::move(*f);
            // The leading backslash must go: "\SUB\" would become "/SUB/", and joining an absolute
            // path replaces the folder instead of extending it.
            std::string inner = from->second.directory.substr(1);
            std::replace(inner.begin(), inner.end(), '\\', '/');
            looked.push_back((folders[*from->second.folder].path / inner).string());
        } else if (from != places.end()) {
            dos_directory = from->second.directory;
        } else if (request.from.empty()) {
            dos_directory = program_directory;
        }
        if (dos_directory) {
            if (auto f = in_dos(*dos_directory + name, name)) return std::move(*f);
            looked.push_back(*dos_directory);
        }
        // The current DOS directory.
        const std::string current = current_dos_directory();
        // Skipped when the look just made was in this same directory. Otherwise the bare name goes
        // to DOS, which resolves it against its current directory.
        if (!dos_directory || !same_name(*dos_directory, current)) {
            if (auto f = in_dos(name, name)) return std::move(*f);
            looked.push_back(current);
        }
        // The folders a person named.
        for (std::size_t k = 0; k < folders.size(); ++k) {
            // The project's folder serves only the two names tried at the start and the includes
            // of files found in it.
            if (project && k == *project) continue;
            if (auto f = in_folder(k, "\\", name)) return std::move(*f);
            looked.push_back(folders[k].path.string());
        }
        std::string where;
        for (const auto& l : looked) where += (where.empty() ? "" : ", ") + l;
        throw basic::IncludeError("File not found: " + name + " (looked in " + where + ")");
    }
};

}  // namespace

basic::IncludeLoader include_loader(machine::Machine& machine, std::optional<std::string> program_directory,
                                    IncludeSearch search, std::size_t limit) {
    // Shared, so that copies of the returned function use one record of places; a file found
    // through one copy is known to the others.
    auto state =
        std::make_shared<Search>(Search{machine, std::move(program_directory), std::nullopt, {}, {}, limit});
    if (!search.project.empty()) {
        // Index 0 holds only because the project's folder is pushed before the others.
        state->project = 0;
        state->folders.push_back(HostFolder{search.project});
    }
    for (auto& folder : search.folders) state->folders.push_back(HostFolder{std::move(folder)});
    return [state](const basic::IncludeRequest& request) -> std::optional<basic::IncludedFile> {
        // find() returns a file or throws, so this loader never gives nullopt.
        return state->find(request);
    };
}

// Nullopt leaves it to the caller to report a file that does not open. Other failures, a character
// with no code among them, come out as basic::IncludeError.
std::optional<basic::IncludedFile> read_dos_source(machine::Machine& machine, const std::string& name,
                                                   std::size_t limit) {
    return read_through_dos(machine, name, name, limit);
}

}  // namespace qbcall::host
