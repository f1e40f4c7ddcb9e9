// The statements on the names and contents of whole files: KILL, NAME,
// FILES, BSAVE and BLOAD. Each is made of interrupt 21h calls on the
// machine's drives, as QuickBASIC's runtime makes them, so they reach only
// the mapped drives and see the files BASIC and the library have open.
#include "host/basic/code/disk.hpp"

#include <algorithm>
#include <array>

#include "host/basic/code/language.hpp"
#include "host/basic/run/files.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/functions.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::host::basic {

namespace {

namespace fn = machine::dos::function;
namespace dos_error = machine::dos::error;

constexpr std::uint16_t block = machine::memory_map::caller_code_segment;
// The search record of FILES and KILL lies where a transfer's data would:
// neither runs while a read or write is under way.
constexpr std::uint16_t find_record = transfer_data_offset;
constexpr std::uint16_t second_name = transfer_data_offset + 0x80;  // NAME's new name

// DOS errors of these statements, beyond those every file statement shares.

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// The directory part of a file specification, with its separator: what a
// match's name is put after to name the file.
std::string directory_part(const std::string& spec) {
    const auto cut = spec.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : spec.substr(0, cut + 1);
}

std::string read_text(machine::Machine& m, std::uint16_t segment, std::uint16_t offset, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < most; ++i) {
        const auto c = m.memory().read8(segment, static_cast<std::uint16_t>(offset + i));
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

struct Match {
    std::string name;
    std::uint8_t attribute = 0;
};

// Every match of a file specification, found with DOS's search in a record
// of our own; the program's transfer area is put back whatever happens.
// A DOS error comes back as the error, with what was found before it.
std::uint16_t find_all(machine::Machine& m, const std::string& spec, std::uint16_t mask,
                       std::vector<Match>& out) {
    const machine::Registers saved = dos_function(m, {}, fn::get_transfer_area);
    machine::Registers r;
    r.ds = block;
    r.dx = find_record;
    (void)dos_function(m, r, fn::set_transfer_area);
    r = dos_named(m, spec);
    r.cx = mask;
    r = dos_function(m, r, fn::find_first);
    while (!r.carry) {
        Match match;
        match.attribute = m.memory().read8(block, find_record + 0x15);
        match.name = read_text(m, block, find_record + 0x1E, 13);
        out.push_back(std::move(match));
        r = dos_function(m, {}, fn::find_next);
    }
    machine::Registers back;
    back.ds = saved.es;
    back.dx = saved.bx;
    (void)dos_function(m, back, fn::set_transfer_area);
    return r.ax == dos_error::no_more_files ? 0 : r.ax;
}

// Opened alone (deny all), a file that another handle holds is refused:
// how a refusal from delete or rename tells an open file from another cause.
bool is_open_elsewhere(machine::Machine& m, const std::string& name) {
    machine::Registers r = dos_named(m, name);
    r.set_al(0x10);
    r = dos_function(m, r, fn::open);
    if (!r.carry) {
        machine::Registers c;
        c.bx = r.ax;
        (void)dos_function(m, c, fn::close);
        return false;
    }
    return r.ax == dos_error::sharing_violation;
}

bool exists(machine::Machine& m, const std::string& name) {
    machine::Registers r = dos_named(m, name);
    r.set_al(0);
    return !dos_function(m, r, fn::attributes).carry;
}

// KILL filespec: every normal file that matches is deleted, in the order
// DOS finds them; no match is "File not found". A read-only file stops the
// statement with "Permission denied", an open one with "File already open";
// the files before it are gone, as on DOS.
void kill(Runtime& rt, const std::string& spec) {
    machine::Machine& m = *rt.machine;
    std::vector<Match> matches;
    const auto e = find_all(m, spec, 0, matches);
    if (matches.empty())
        fail(e == 0 || e == dos_error::file_not_found ? Error::file_not_found : dos_basic_error(e));
    const std::string dir = directory_part(spec);
    for (const Match& match : matches) {
        const std::string name = dir + match.name;
        const machine::Registers r = dos_function(m, dos_named(m, name), fn::delete_file);
        if (!r.carry) continue;
        if (r.ax == dos_error::access_denied && is_open_elsewhere(m, name)) fail(Error::file_already_open);
        fail(dos_basic_error(r.ax));
    }
}

// FILES: the current directory of the drive, the matches as DOS's
// directory shows them (8 characters of name, a point, 3 of extension;
// <DIR> after a directory), four to a line as they fit in 18 columns, then
// the drive's free bytes.
void files(Runtime& rt, const std::string& given) {
    machine::Machine& m = *rt.machine;
    const std::string spec = given.empty() ? std::string("*.*") : given;
    std::vector<Match> matches;
    const auto e = find_all(m, spec, 0x10, matches);
    if (matches.empty())
        fail(e == 0 || e == dos_error::file_not_found ? Error::file_not_found : dos_basic_error(e));
    // The drive the specification names, or the current one.
    std::uint8_t drive = dos_function(m, {}, fn::current_disk).al();
    if (spec.size() >= 2 && spec[1] == ':') {
        const char letter = static_cast<char>(spec[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') drive = static_cast<std::uint8_t>(letter - 'A');
    }
    machine::Registers d;
    d.set_dl(static_cast<std::uint8_t>(drive + 1));
    d.ds = block;
    d.si = find_record;
    d = dos_function(m, d, fn::current_directory);
    const std::string cwd = d.carry ? std::string() : read_text(m, block, find_record, 64);
    machine::Registers s;
    s.set_dl(static_cast<std::uint8_t>(drive + 1));
    s = dos_function(m, s, fn::free_space);
    const double free = s.ax == 0xFFFF ? 0.0 : static_cast<double>(s.ax) * s.bx * s.cx;

    Console& out = rt.console;
    out.begin_output();
    if (out.column() > 1) out.newline();
    out.put(std::string(1, static_cast<char>('A' + drive)) + ":\\" + cwd);
    out.newline();
    constexpr std::uint16_t entry_width = 18;
    for (const Match& match : matches) {
        const auto dot = match.name == "." || match.name == ".." ? std::string::npos : match.name.find('.');
        std::string name = match.name.substr(0, dot);
        name.resize(8, ' ');
        std::string ext = dot == std::string::npos ? std::string() : match.name.substr(dot + 1);
        ext.resize(3, ' ');
        std::string entry = name + (dot == std::string::npos ? " " : ".") + ext;
        if (match.attribute & 0x10) entry += "<DIR>";
        entry.resize(entry_width, ' ');
        if (out.column() + entry_width - 1 > out.width()) out.newline();
        out.put(entry);
    }
    if (out.column() > 1) out.newline();
    out.put(format_number(free, Type::double_) + " Bytes free");
    out.newline();
    out.end_output();
}

// An offset or length of BSAVE and BLOAD: 0 to 65535, or the negative
// form of one above 32767, as POKE takes addresses.
std::uint16_t word_arg(Runtime& rt, const NodePtr& arg) {
    const std::int32_t v = arg->whole(rt);
    if (v < -32768 || v > 65535) fail(Error::illegal_function_call);
    return static_cast<std::uint16_t>(v);
}

constexpr std::uint8_t bsave_mark = 0xFD;
constexpr std::uint16_t header_size = 7;

std::uint16_t checked_handle(const machine::Registers& r) {
    if (r.carry) fail(dos_basic_error(r.ax));
    return r.ax;
}

void close_handle(machine::Machine& m, std::uint16_t handle) {
    machine::Registers c;
    c.bx = handle;
    (void)dos_function(m, c, fn::close);
}

// One read or write of count bytes at segment:offset; the count moved.
std::uint16_t move_bytes(machine::Machine& m, std::uint16_t handle, std::uint8_t function,
                         std::uint16_t segment, std::uint16_t offset, std::uint16_t count) {
    machine::Registers r;
    r.bx = handle;
    r.ds = segment;
    r.dx = offset;
    r.cx = count;
    r = dos_function(m, r, function);
    if (r.carry) {
        close_handle(m, handle);
        fail(dos_basic_error(r.ax));
    }
    return r.ax;
}

// BSAVE file, offset, length: the header (FDh, the segment of DEF SEG, the
// offset and the length, words low byte first) and then the bytes.
void bsave(Runtime& rt, const std::vector<NodePtr>& args) {
    machine::Machine& m = *rt.machine;
    const std::string name = args[0]->str(rt);
    const std::uint16_t offset = word_arg(rt, args[1]);
    const std::uint16_t length = word_arg(rt, args[2]);
    machine::Registers r = dos_named(m, name);
    r.cx = 0;
    const std::uint16_t handle = checked_handle(dos_function(m, r, fn::create));
    const std::array<std::uint16_t, 3> words = {rt.def_seg, offset, length};
    m.memory().write8(block, transfer_data_offset, bsave_mark);
    for (std::size_t i = 0; i < words.size(); ++i)
        m.memory().write16(block, static_cast<std::uint16_t>(transfer_data_offset + 1 + 2 * i), words[i]);
    bool full = move_bytes(m, handle, fn::write, block, transfer_data_offset, header_size) < header_size;
    if (!full && length > 0) full = move_bytes(m, handle, fn::write, rt.def_seg, offset, length) < length;
    close_handle(m, handle);
    if (full) fail(Error::disk_full);
}

// BLOAD file [, offset]: the bytes go to DEF SEG:offset, or without an
// offset where BSAVE took them from (the header's segment and offset).
void bload(Runtime& rt, const std::vector<NodePtr>& args) {
    machine::Machine& m = *rt.machine;
    const std::string name = args[0]->str(rt);
    const bool at_offset = args.size() > 1 && args[1] != nullptr;
    const std::uint16_t offset = at_offset ? word_arg(rt, args[1]) : 0;
    machine::Registers r = dos_named(m, name);
    r.set_al(0);
    const std::uint16_t handle = checked_handle(dos_function(m, r, fn::open));
    const std::uint16_t got = move_bytes(m, handle, fn::read, block, transfer_data_offset, header_size);
    if (got < header_size || m.memory().read8(block, transfer_data_offset) != bsave_mark) {
        close_handle(m, handle);
        fail(Error::bad_file_mode);
    }
    const std::uint16_t saved_segment = m.memory().read16(block, transfer_data_offset + 1);
    const std::uint16_t saved_offset = m.memory().read16(block, transfer_data_offset + 3);
    const std::uint16_t length = m.memory().read16(block, transfer_data_offset + 5);
    const std::uint16_t segment = at_offset ? rt.def_seg : saved_segment;
    if (length > 0) (void)move_bytes(m, handle, fn::read, segment, at_offset ? offset : saved_offset, length);
    close_handle(m, handle);
}

}  // namespace

const CommandRun command_KILL = [](Runtime& rt, const std::vector<NodePtr>& a) { kill(rt, a[0]->str(rt)); };

const CommandRun command_FILES = [](Runtime& rt, const std::vector<NodePtr>& a) {
    files(rt, a.empty() || !a[0] ? "" : a[0]->str(rt));
};

const CommandRun command_BSAVE = bsave;

const CommandRun command_BLOAD = bload;

// NAME old AS new: DOS's rename. A new name that exists is "File already
// exists", another drive "Rename across disks"; wildcards are no names here.
void NameStmt::exec(Runtime& rt) {
    machine::Machine& m = *rt.machine;
    const std::string from = old_name->str(rt);
    const std::string to = new_name->str(rt);
    if (has_wildcards(from) || has_wildcards(to)) fail(Error::bad_file_name);
    machine::Registers r = dos_named(m, from);
    if (to.empty() || to.size() > 127 || to.find('\0') != std::string::npos) fail(Error::bad_file_name);
    for (std::size_t i = 0; i <= to.size(); ++i)
        m.memory().write8(block, static_cast<std::uint16_t>(second_name + i),
                          i < to.size() ? static_cast<std::uint8_t>(to[i]) : 0);
    r.es = block;
    r.di = second_name;
    r = dos_function(m, r, fn::rename_file);
    if (!r.carry) return;
    if (r.ax == dos_error::not_same_device) fail(Error::rename_across_disks);
    if (r.ax == dos_error::access_denied) {
        if (exists(m, to)) fail(Error::file_already_exists);
        if (is_open_elsewhere(m, from)) fail(Error::file_already_open);
        fail(Error::path_file_access_error);
    }
    fail(dos_basic_error(r.ax));
}

}  // namespace qbcall::host::basic
