// BASIC's files over the machine's DOS (interrupt 21h): the table of open
// files, their buffers, reading and writing.
#include "host/basic/run/files.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>

#include "host/basic/run/com_lines.hpp"
#include "host/basic/run/run.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/functions.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::host::basic {

namespace {

static_assert(transfer_segment == machine::memory_map::caller_code_segment);
constexpr std::uint16_t name_offset = 0x0000;                // an ASCIIZ name, at most 128 bytes
constexpr std::uint16_t data_offset = transfer_data_offset;  // the bytes of a read or write
constexpr std::size_t most_name = 127;
constexpr std::uint16_t most_transfer = 0xFE00;
constexpr char end_of_text = 0x1A;  // Ctrl-Z: where a text file's INPUT ends

namespace fn = machine::dos::function;
namespace dos_error = machine::dos::error;

machine::Registers dos(machine::Machine& m, machine::Registers r, std::uint8_t function) {
    r.set_ah(function);
    m.interrupt(machine::dos::interrupt_vector, r);
    return r;
}

// QuickBASIC's error for a DOS error code. Access refused is "Permission
// denied" for a file and "Path/File access error" for a directory.
Error basic_error(std::uint16_t code, bool directory = false) {
    switch (code) {
    case dos_error::file_not_found:
        return Error::file_not_found;
    case dos_error::path_not_found:
        return Error::path_not_found;
    case dos_error::too_many_open_files:
        return Error::too_many_files;
    case dos_error::access_denied:
        return directory ? Error::path_file_access_error : Error::permission_denied;
    case dos_error::invalid_handle:
        return Error::bad_file_name_or_number;
    case dos_error::invalid_access:
        return Error::bad_file_mode;
    case dos_error::invalid_drive:
        return Error::device_unavailable;
    case dos_error::current_directory:
        return Error::path_file_access_error;  // the current directory cannot be removed
    case dos_error::sharing_violation:
    case dos_error::lock_violation:
        return Error::permission_denied;
    default:
        return Error::path_file_access_error;
    }
}

// DS:DX at the name in the transfer block. A name DOS could not be handed
// (empty, too long or holding CHR$(0)) is "Bad file name".
machine::Registers named(machine::Machine& m, const std::string& name) {
    if (name.empty() || name.size() > most_name || name.find('\0') != std::string::npos)
        fail(Error::bad_file_name);
    for (std::size_t i = 0; i < name.size(); ++i)
        m.memory().write8(transfer_segment, static_cast<std::uint16_t>(name_offset + i),
                          static_cast<std::uint8_t>(name[i]));
    m.memory().write8(transfer_segment, static_cast<std::uint16_t>(name_offset + name.size()), 0);
    machine::Registers r;
    r.ds = transfer_segment;
    r.dx = name_offset;
    return r;
}

machine::Machine& machine_of(Runtime& rt) {
    rt.files.machine = rt.machine;
    return *rt.machine;
}

constexpr std::uint16_t read_ahead = 512;  // BASIC's buffer for a sequential file

std::uint32_t dos_move_pointer(machine::Machine& m, BasicFile& f, std::uint8_t method, std::int32_t to) {
    machine::Registers r;
    r.bx = f.handle;
    r.set_al(method);
    const auto u = static_cast<std::uint32_t>(to);
    r.cx = static_cast<std::uint16_t>(u >> 16);
    r.dx = static_cast<std::uint16_t>(u);
    r = dos(m, r, fn::move_pointer);
    if (r.carry) fail(basic_error(r.ax));
    return static_cast<std::uint32_t>(r.dx) << 16 | r.ax;
}

// Hands an output file's buffered bytes to DOS. A DOS error leaves them
// all in the buffer (DOS left its pointer, so a second try writes them
// again where they belong); a full disk keeps what DOS did not take, moved
// to the buffer's front, and is "Disk full" (61).
void write_out(machine::Machine& m, BasicFile& f) {
    if (f.buffered == 0) return;
    machine::Registers r;
    r.ds = f.buffer_segment;
    r.dx = f.buffer;
    r.bx = f.handle;
    r.cx = f.buffered;
    r = dos(m, r, fn::write);
    if (r.carry) fail(r.ax == dos_error::access_denied ? Error::bad_file_mode : Error::device_io_error);
    const std::uint16_t taken = std::min(r.ax, f.buffered);
    const auto left = static_cast<std::uint16_t>(f.buffered - taken);
    if (left != 0) {
        std::vector<std::uint8_t> rest(left);
        m.memory().read_block(f.buffer_segment, static_cast<std::uint16_t>(f.buffer + taken), rest);
        m.memory().write_block(f.buffer_segment, f.buffer, rest);
    }
    f.buffered = left;
    if (left != 0) fail(Error::disk_full);
}

// Reads one byte; -1 at the end of the file. An INPUT file's bytes come
// from its buffer, filled by one DOS read when it is used up.
int read_byte(machine::Machine& m, BasicFile& f) {
    const bool buffered = f.mode == FileMode::input;
    if (buffered && f.taken < f.ahead.size()) return f.ahead[f.taken++];
    machine::Registers r;
    r.ds = transfer_segment;
    r.dx = data_offset;
    r.bx = f.handle;
    r.cx = buffered ? read_ahead : 1;
    r = dos(m, r, fn::read);
    if (r.carry) fail(r.ax == dos_error::access_denied ? Error::bad_file_mode : Error::device_io_error);
    if (r.ax == 0) return -1;
    if (!buffered) return m.memory().read8(transfer_segment, data_offset);
    f.ahead.resize(r.ax);
    m.memory().read_block(transfer_segment, data_offset, f.ahead);
    f.taken = 1;
    return f.ahead[0];
}

// Steps back over the byte read last.
void unread_byte(machine::Machine& m, BasicFile& f) {
    if (f.taken > 0)
        --f.taken;
    else
        move_pointer(m, f, 1, -1);
}

// The next character of a sequential file, -1 at its end or at a Ctrl-Z.
int next_char(machine::Machine& m, BasicFile& f) {
    const int c = read_byte(m, f);
    if (c == end_of_text) {
        unread_byte(m, f);
        return -1;
    }
    return c;
}

// Appends the characters from c on to `text` until one that `stop` names
// or the end (-1), and gives that one. Out of an INPUT file's buffer the
// characters are taken a run at a time.
template <class Stop>
int read_run(machine::Machine& m, BasicFile& f, std::string& text, int c, Stop stop) {
    while (c >= 0 && !stop(c)) {
        text += static_cast<char>(c);
        if (f.mode == FileMode::input) {
            const std::uint8_t* from = f.ahead.data() + f.taken;
            const std::uint8_t* end = f.ahead.data() + f.ahead.size();
            const std::uint8_t* to = from;
            while (to != end && *to != end_of_text && !stop(*to)) ++to;
            text.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from));
            f.taken += static_cast<std::size_t>(to - from);
        }
        c = next_char(m, f);
    }
    return c;
}

// A line ends at CR (a following LF is part of the end), or at a lone LF,
// as files made on other systems end their lines.
void skip_line_end(machine::Machine& m, BasicFile& f, int c) {
    if (c == '\r' && peek_char(m, f) == '\n') (void)next_char(m, f);
}

constexpr std::uint16_t output_buffer = 512;  // a sequential file's buffer unless OPEN's LEN sets it

// The output buffer's block in DGROUP; "Out of memory" (7) without room.
void make_buffer(Runtime& rt, BasicFile& f) {
    f.buffer_segment = rt.segment;
    f.buffer = rt.ds->allocate(f.buffer_size);
    f.buffered = 0;
}

// Text into an output file's buffer, written out each time it fills.
void collect(Runtime& rt, BasicFile& f, std::string_view text) {
    if (f.buffer == 0) make_buffer(rt, f);
    machine::Machine& m = *rt.machine;
    rt.files.pending = true;
    while (!text.empty()) {
        const std::size_t n = std::min<std::size_t>(text.size(), f.buffer_size - f.buffered);
        m.memory().write_block(f.buffer_segment, static_cast<std::uint16_t>(f.buffer + f.buffered),
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), n));
        f.buffered = static_cast<std::uint16_t>(f.buffered + n);
        text.remove_prefix(n);
        if (f.buffered == f.buffer_size) write_out(m, f);
    }
}

}  // namespace

// Hands the bytes read ahead but not taken back to the file, and writes out
// what waits in the output buffer: the DOS pointer is BASIC's position again.
void give_back(machine::Machine& m, BasicFile& f) {
    write_out(m, f);
    const std::size_t left = f.ahead.size() - f.taken;
    f.ahead.clear();
    f.taken = 0;
    if (left != 0) dos_move_pointer(m, f, 1, -static_cast<std::int32_t>(left));
}

std::uint32_t move_pointer(machine::Machine& m, BasicFile& f, std::uint8_t method, std::int32_t to) {
    give_back(m, f);
    return dos_move_pointer(m, f, method, to);
}

std::uint32_t position(machine::Machine& m, BasicFile& f) {
    return move_pointer(m, f, 1, 0);
}

std::uint32_t length(machine::Machine& m, BasicFile& f) {
    const std::uint32_t at = position(m, f);
    const std::uint32_t end = move_pointer(m, f, 2, 0);
    move_pointer(m, f, 0, static_cast<std::int32_t>(at));
    return end;
}

int peek_char(machine::Machine& m, BasicFile& f) {
    const int c = read_byte(m, f);
    if (c >= 0) unread_byte(m, f);
    return c == end_of_text ? -1 : c;
}

BasicFile& input_file(Runtime& rt, std::int32_t number) {
    BasicFile& f = rt.files.get(number);
    if (f.mode == FileMode::output || f.mode == FileMode::append) fail(Error::bad_file_mode);
    return f;
}

// One read or write between the file and segment:offset; the count DOS moved.
std::uint16_t transfer(machine::Machine& m, BasicFile& f, std::uint8_t function, std::uint16_t segment,
                       std::uint16_t offset, std::uint16_t count) {
    give_back(m, f);
    machine::Registers r;
    r.ds = segment;
    r.dx = offset;
    r.bx = f.handle;
    r.cx = count;
    r = dos(m, r, function);
    if (r.carry) fail(r.ax == dos_error::access_denied ? Error::bad_file_mode : Error::device_io_error);
    if (function == fn::write && r.ax < count) fail(Error::disk_full);
    return r.ax;
}

FileTable::~FileTable() {
    if (machine == nullptr) return;
    for (BasicFile& f : files) {
        if (!f.open) continue;
        machine::Registers r;
        r.bx = f.handle;
        // A run that ends on an error or without CLOSE still hands DOS what
        // its files hold, and every handle back; there is nobody left to
        // tell of a failure.
        try {
            write_out(*machine, f);
        } catch (...) {
        }
        try {
            (void)dos(*machine, r, fn::close);
        } catch (...) {
        }
        f.open = false;
    }
}

void FileTable::flush_all() {
    for (BasicFile& f : files)
        if (f.open) write_out(*machine, f);
    pending = false;
}

void FileTable::drop_buffers() {
    flush();
    for (BasicFile& f : files) f.buffer = 0;
}

BasicFile& FileTable::get(std::int32_t number) {
    if (number < 1 || number > max_number || !files[static_cast<std::size_t>(number)].open)
        fail(Error::bad_file_name_or_number);
    return files[static_cast<std::size_t>(number)];
}

bool mode_from_letter(std::string_view letter, FileMode& mode) {
    static constexpr std::string_view letters = "IOARB";
    static constexpr std::array<FileMode, 5> modes = {FileMode::input, FileMode::output, FileMode::append,
                                                      FileMode::random, FileMode::binary};
    if (letter.empty()) return false;
    const char c = letter[0] >= 'a' && letter[0] <= 'z' ? static_cast<char>(letter[0] - 32) : letter[0];
    const auto k = letters.find(c);
    if (k == std::string_view::npos) return false;
    mode = modes[k];
    return true;
}

void open_file(Runtime& rt, const OpenRequest& q) {
    if (q.number < 1 || q.number > FileTable::max_number) fail(Error::bad_file_name_or_number);
    BasicFile& slot = rt.files.files[static_cast<std::size_t>(q.number)];
    if (slot.open) fail(Error::file_already_open);
    rt.files.flush();  // another handle of the same file sees every byte written
    if (q.record_length != -1 && (q.record_length < 1 || q.record_length > 32767))
        fail(Error::illegal_function_call);
    machine::Machine& m = machine_of(rt);
    if (open_device(rt, q, slot)) return;
    machine::Registers r = named(m, q.name);
    const machine::Registers at_name = r;
    auto open_with = [&](int access) {
        machine::Registers o = at_name;
        o.set_al(static_cast<std::uint8_t>(q.share | access));
        return dos(m, o, fn::open);
    };
    // A new empty file; with a LOCK or SHARED, reopened in that sharing mode.
    auto create = [&](int access) {
        machine::Registers c = at_name;
        c.cx = 0;
        c = dos(m, c, fn::create);
        if (c.carry || q.share == 0) return c;
        machine::Registers done;
        done.bx = c.ax;
        (void)dos(m, done, fn::close);
        return open_with(access);
    };
    switch (q.mode) {
    case FileMode::input:
        r = open_with(0);
        break;
    case FileMode::output:
        r = create(1);
        break;
    case FileMode::append:
    case FileMode::random:
    case FileMode::binary: {
        const int write_access = q.mode == FileMode::append ? 1 : 2;
        const int access = q.access >= 0 ? q.access : write_access;
        r = open_with(access);
        // Without ACCESS, a file that cannot be written is still opened to read.
        if (r.carry && r.ax == dos_error::access_denied && q.access < 0 && q.mode != FileMode::append)
            r = open_with(0);
        if (r.carry && r.ax == dos_error::file_not_found && access != 0) r = create(access);
        break;
    }
    }
    if (r.carry) fail(basic_error(r.ax));
    slot = BasicFile{};
    slot.open = true;
    slot.mode = q.mode;
    slot.handle = r.ax;
    if (q.record_length != -1) slot.record_length = static_cast<std::uint16_t>(q.record_length);
    if (q.mode == FileMode::append) move_pointer(m, slot, 2, 0);
    // Characters to a device (CON, NUL, PRN by their DOS names) are not
    // held back: QuickBASIC asks DOS what a handle is, as this asks the
    // machine's handle table.
    const machine::dos::OpenFile* opened = m.dos().handles().get(slot.handle);
    const bool device = opened == nullptr || opened->device != machine::dos::Device::none;
    if ((q.mode == FileMode::output || q.mode == FileMode::append) && !device) {
        slot.buffer_size = q.record_length != -1 ? slot.record_length : output_buffer;
        try {
            make_buffer(rt, slot);
        } catch (...) {  // no room for the buffer: the file is not opened
            machine::Registers c;
            c.bx = slot.handle;
            slot.open = false;
            (void)dos(m, c, fn::close);
            throw;
        }
    }
}

void close_file(Runtime& rt, std::int32_t number) {
    BasicFile& f = rt.files.get(number);
    // The file is closed even when its last bytes meet a full disk; the
    // error is the CLOSE's.
    std::exception_ptr failed;
    if (f.device == BasicDevice::serial) {
        try {
            close_com(rt, f);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    try {
        write_out(*rt.machine, f);
    } catch (...) {
        failed = std::current_exception();
    }
    machine::Registers r;
    r.bx = f.handle;
    f.open = false;
    f.ahead.clear();
    f.taken = 0;
    if (f.buffer != 0) rt.ds->free_block(f.buffer, f.buffer_size);
    f.buffer = 0;
    f.buffered = 0;
    (void)dos(*rt.machine, r, fn::close);
    if (failed) std::rethrow_exception(failed);
}

void close_all_files(Runtime& rt) {
    std::exception_ptr failed;
    for (std::int32_t n = 1; n <= FileTable::max_number; ++n) {
        if (!rt.files.files[static_cast<std::size_t>(n)].open) continue;
        try {
            close_file(rt, n);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    rt.files.pending = false;
    if (failed) std::rethrow_exception(failed);
}

namespace {

// WIDTH #n: a byte that would go past the line's width goes after a CR LF.
std::string_view wrapped(const BasicFile& f, std::string_view text, std::string& out) {
    std::uint32_t column = f.column;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            column = 0;
        } else if (column > f.width) {
            out += "\r\n";
            column = 1;
        }
        out += c;
        ++column;
    }
    return out;
}

}  // namespace

void file_write_text(Runtime& rt, BasicFile& f, std::string_view text) {
    if (f.mode == FileMode::input) fail(Error::bad_file_mode);
    machine::Machine& m = *rt.machine;
    std::string scratch, wrapping;
    if (f.width != 255 && (f.device == BasicDevice::none || f.device == BasicDevice::serial))
        text = wrapped(f, text, wrapping);
    if (f.device != BasicDevice::none && device_write(rt, f, text, scratch)) return;
    const auto line_end = text.find_last_of("\r\n");
    f.column = line_end == std::string_view::npos ? f.column + static_cast<std::uint32_t>(text.size())
                                                  : static_cast<std::uint32_t>(text.size() - line_end);
    if (f.buffer_size != 0) {
        collect(rt, f, text);
        return;
    }
    while (!text.empty()) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), most_transfer));
        for (std::uint16_t i = 0; i < n; ++i)
            m.memory().write8(transfer_segment, static_cast<std::uint16_t>(data_offset + i),
                              static_cast<std::uint8_t>(text[i]));
        machine::Registers r;
        r.ds = transfer_segment;
        r.dx = data_offset;
        r.bx = f.handle;
        r.cx = n;
        r = dos(m, r, fn::write);
        if (r.carry) fail(r.ax == dos_error::access_denied ? Error::bad_file_mode : Error::device_io_error);
        if (r.ax < n) fail(Error::disk_full);  // DOS wrote less: the disk is full
        text.remove_prefix(n);
    }
}

// A field of INPUT #: leading blanks and line ends skipped; a quoted text up
// to its closing quote; else up to a comma or the line's end (a number also
// ends at a blank). What follows up to the comma or the line end is skipped.
std::string file_read_field(Runtime& rt, std::int32_t number, bool numeric) {
    BasicFile& f = input_file(rt, number);
    if (f.device == BasicDevice::keyboard) return keyboard_field(rt, numeric);
    if (f.device == BasicDevice::serial) return com_field(rt, f, numeric);
    machine::Machine& m = *rt.machine;
    int c = next_char(m, f);
    while (c == ' ' || c == '\r' || c == '\n' || c == '\t') c = next_char(m, f);
    if (c < 0) fail(Error::input_past_end_of_file);
    std::string text;
    if (c == '"' && !numeric) {
        c = read_run(m, f, text, next_char(m, f), [](int k) { return k == '"'; });
        if (c == '"') c = next_char(m, f);
        while (c == ' ') c = next_char(m, f);
    } else {
        c = numeric ? read_run(m, f, text, c,
                               [](int k) { return k == ',' || k == '\r' || k == '\n' || k == ' '; })
                    : read_run(m, f, text, c, [](int k) { return k == ',' || k == '\r' || k == '\n'; });
        if (!numeric) text.erase(text.find_last_not_of(' ') + 1);
        while (c == ' ') c = next_char(m, f);
        // Blanks alone end a number: what follows them is the next field.
        if (numeric && c >= 0 && c != ',' && c != '\r' && c != '\n') {
            unread_byte(m, f);
            return text;
        }
    }
    // Past this field's separator: a comma, or the end of the line.
    while (c >= 0 && c != ',' && c != '\r' && c != '\n') c = next_char(m, f);
    skip_line_end(m, f, c);
    return text;
}

std::string file_read_line(Runtime& rt, std::int32_t number) {
    BasicFile& f = input_file(rt, number);
    if (f.device == BasicDevice::keyboard) return keyboard_line(rt);
    if (f.device == BasicDevice::serial) return com_line(rt, f);
    machine::Machine& m = *rt.machine;
    int c = next_char(m, f);
    if (c < 0) fail(Error::input_past_end_of_file);
    std::string line;
    c = read_run(m, f, line, c, [](int k) { return k == '\r' || k == '\n'; });
    skip_line_end(m, f, c);
    return line;
}

std::string file_read_chars(Runtime& rt, std::int32_t number, std::int32_t count) {
    BasicFile& f = input_file(rt, number);
    if (f.device == BasicDevice::keyboard) return keyboard_chars(rt, count);
    if (f.device == BasicDevice::serial) return com_chars(rt, f, count);
    machine::Machine& m = *rt.machine;
    std::string out;
    while (out.size() < static_cast<std::size_t>(count)) {
        const int c = f.mode == FileMode::input ? next_char(m, f) : read_byte(m, f);
        if (c < 0) fail(Error::input_past_end_of_file);
        out += static_cast<char>(c);
    }
    return out;
}

machine::Registers dos_function(machine::Machine& m, machine::Registers r, std::uint8_t function) {
    return dos(m, r, function);
}
machine::Registers dos_named(machine::Machine& m, const std::string& name) {
    return named(m, name);
}
Error dos_basic_error(std::uint16_t code, bool directory) {
    return basic_error(code, directory);
}

void directory_statement(Runtime& rt, std::uint8_t function, const std::string& path) {
    machine::Machine& m = machine_of(rt);
    const machine::Registers r = dos(m, named(m, path), function);
    if (r.carry) fail(basic_error(r.ax, true));
}

}  // namespace qbcall::host::basic
