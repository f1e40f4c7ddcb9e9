// The statements and built-in functions on files: OPEN, CLOSE, GET, PUT,
// SEEK, PRINT # and INPUT #, EOF, LOF, LOC, the MKx$ and CVx pairs, the
// directory commands.
#include <bit>
#include <cstring>

#include "host/basic/code/com_files.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/code/records.hpp"
#include "host/basic/run/files.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/functions.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::host::basic {

namespace {

using Call = BuiltinCall;
namespace fn = machine::dos::function;
namespace dos_error = machine::dos::error;
constexpr std::uint16_t data_offset = transfer_data_offset;

// The numbers' bytes as MKI$ ... MKD$ make them and CVI ... CVD read them.
template <class T>
std::string bytes_of(T v) {
    std::string out(sizeof v, '\0');
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}
template <class T>
T value_of(const std::string& bytes) {
    if (bytes.size() < sizeof(T)) fail(Error::illegal_function_call);
    T v;
    std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

// The Microsoft Binary Format of older BASICs: an exponent byte (bias 129,
// 0 for zero) above the sign bit and the mantissa with its leading 1 implied.
std::uint32_t single_to_mbf(float v) {
    const auto u = std::bit_cast<std::uint32_t>(v);
    const std::uint32_t e = u >> 23 & 0xFF;
    if (e == 0) return 0;
    if (e >= 254) fail(Error::overflow);
    return (e + 2) << 24 | (u >> 31) << 23 | (u & 0x7FFFFF);
}
float mbf_to_single(std::uint32_t b) {
    const std::uint32_t e = b >> 24;
    if (e <= 2) return 0.0F;  // zero, or too small for a normal SINGLE
    return std::bit_cast<float>((b >> 23 & 1) << 31 | (e - 2) << 23 | (b & 0x7FFFFF));
}
std::uint64_t double_to_mbf(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    const auto e = static_cast<std::int64_t>(u >> 52 & 0x7FF);
    if (e == 0 || e - 894 <= 0) return 0;  // below MBF's range: zero
    if (e - 894 > 255) fail(Error::overflow);
    return static_cast<std::uint64_t>(e - 894) << 56 | (u >> 63) << 55 | (u & 0xFFFFFFFFFFFFFULL) << 3;
}
double mbf_to_double(std::uint64_t b) {
    const std::uint64_t e = b >> 56;
    if (e == 0) return 0.0;
    return std::bit_cast<double>((b >> 55 & 1) << 63 | (e + 894) << 52 | (b >> 3 & 0xFFFFFFFFFFFFFULL));
}

std::int32_t number_arg(Runtime& rt, const Call& c) {
    return c.args[0]->whole(rt);
}

}  // namespace

// EOF: a sequential file is at its end (or at a Ctrl-Z); a RANDOM or
// BINARY one has no byte left at its pointer.
const BuiltinCode builtin_EOF{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    BasicFile& f = input_file(rt, number_arg(rt, c));
    machine::Machine& m = *rt.machine;
    if (f.device == BasicDevice::keyboard) return 0;  // more keys can always come
    if (f.device == BasicDevice::serial) return com_eof(rt, f);
    if (f.mode == FileMode::input) return peek_char(m, f) < 0 ? -1 : 0;
    if (f.mode == FileMode::random) return f.short_get ? -1 : 0;
    return position(m, f) >= length(m, f) ? -1 : 0;
}};

const BuiltinCode builtin_LOF{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    BasicFile& f = rt.files.get(number_arg(rt, c));
    if (f.device == BasicDevice::serial) return com_lof(rt, f);
    return static_cast<std::int32_t>(length(*rt.machine, f));
}};

// LOC: the byte position in BINARY, the record last read or written in
// RANDOM, and the position in 128-byte blocks in the sequential modes.
const BuiltinCode builtin_LOC{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    BasicFile& f = rt.files.get(number_arg(rt, c));
    if (f.device == BasicDevice::serial) return com_loc(rt, f);
    const std::uint32_t at = position(*rt.machine, f);
    if (f.mode == FileMode::binary) return static_cast<std::int32_t>(at);
    if (f.mode == FileMode::random) return static_cast<std::int32_t>(at / f.record_length);
    return static_cast<std::int32_t>(at / 128);
}};

// SEEK(n): the next record (RANDOM) or byte, counted from 1.
const BuiltinCode builtin_SEEK{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    BasicFile& f = rt.files.get(number_arg(rt, c));
    const std::uint32_t at = position(*rt.machine, f);
    return static_cast<std::int32_t>((f.mode == FileMode::random ? at / f.record_length : at) + 1);
}};

const BuiltinCode builtin_MKI_S{.str = [](Runtime& rt, Call& c) {
    return bytes_of(static_cast<std::int16_t>(check_integer(c.args[0]->whole(rt))));
}};

const BuiltinCode builtin_MKL_S{.str = [](Runtime& rt, Call& c) { return bytes_of(c.args[0]->whole(rt)); }};

const BuiltinCode builtin_MKS_S{.str = [](Runtime& rt, Call& c) {
    return bytes_of(static_cast<float>(check_real(c.args[0]->real(rt), Type::single)));
}};

const BuiltinCode builtin_MKD_S{.str = [](Runtime& rt, Call& c) { return bytes_of(c.args[0]->real(rt)); }};

const BuiltinCode builtin_MKSMBF_S{.str = [](Runtime& rt, Call& c) {
    return bytes_of(single_to_mbf(static_cast<float>(check_real(c.args[0]->real(rt), Type::single))));
}};

const BuiltinCode builtin_MKDMBF_S{
    .str = [](Runtime& rt, Call& c) { return bytes_of(double_to_mbf(c.args[0]->real(rt))); }};

const BuiltinCode builtin_CVI{
    .whole = [](Runtime& rt, Call& c) -> std::int32_t { return value_of<std::int16_t>(c.args[0]->str(rt)); }};

const BuiltinCode builtin_CVL{
    .whole = [](Runtime& rt, Call& c) { return value_of<std::int32_t>(c.args[0]->str(rt)); }};

const BuiltinCode builtin_CVS{
    .real = [](Runtime& rt, Call& c) -> double { return value_of<float>(c.args[0]->str(rt)); }};

const BuiltinCode builtin_CVD{
    .real = [](Runtime& rt, Call& c) { return value_of<double>(c.args[0]->str(rt)); }};

const BuiltinCode builtin_CVSMBF{.real = [](Runtime& rt, Call& c) -> double {
    return mbf_to_single(value_of<std::uint32_t>(c.args[0]->str(rt)));
}};

const BuiltinCode builtin_CVDMBF{
    .real = [](Runtime& rt, Call& c) { return mbf_to_double(value_of<std::uint64_t>(c.args[0]->str(rt))); }};

const BuiltinCode builtin_FREEFILE{.whole = [](Runtime& rt, Call&) -> std::int32_t {
    for (std::int32_t n = 1; n <= FileTable::max_number; ++n)
        if (!rt.files.files[static_cast<std::size_t>(n)].open) return n;
    fail(Error::too_many_files);
}};

// FILEATTR(n, 1) is the mode, FILEATTR(n, 2) the DOS handle, which a
// program may hand to the library's file routines.
const BuiltinCode builtin_FILEATTR{.whole = [](Runtime& rt, Call& c) -> std::int32_t {
    BasicFile& f = rt.files.get(number_arg(rt, c));
    const std::int32_t what = c.args[1]->whole(rt);
    if (what == 1) return static_cast<std::int32_t>(f.mode);
    if (what == 2) {
        give_back(*rt.machine, f);  // the handle's pointer is where BASIC reads next
        return f.handle;
    }
    fail(Error::illegal_function_call);
}};

namespace {

void directory_command(Runtime& rt, const std::vector<NodePtr>& args, std::uint8_t function) {
    directory_statement(rt, function, args[0]->str(rt));
}

}  // namespace

const CommandRun command_MKDIR = [](Runtime& rt, const std::vector<NodePtr>& a) {
    directory_command(rt, a, fn::make_directory);
};

const CommandRun command_RMDIR = [](Runtime& rt, const std::vector<NodePtr>& a) {
    directory_command(rt, a, fn::remove_directory);
};

const CommandRun command_CHDIR = [](Runtime& rt, const std::vector<NodePtr>& a) {
    directory_command(rt, a, fn::change_directory);
};

// ---- statements

void OpenStmt::exec(Runtime& rt) {
    OpenRequest q;
    q.name = name->str(rt);
    if (mode_text) {
        if (!mode_from_letter(mode_text->str(rt), q.mode)) fail(Error::bad_file_mode);
    } else {
        q.mode = mode;
    }
    q.number = number->whole(rt);
    q.access = access;
    q.share = share;
    q.record_length = record_length ? record_length->whole(rt) : -1;
    open_file(rt, q);
}

// PRINT # lays values out as PRINT does on a screen of unlimited width:
// commas go to the next 14-column zone, TAB to a column of the file's line.
void print_to_file(Runtime& rt, Print& p) {
    constexpr std::uint32_t zone = 14;
    BasicFile& f = file_for(rt, *p.file);
    std::uint32_t column = f.column;
    std::string text;
    auto add = [&](const std::string& t) {
        for (const char ch : t) column = ch == '\r' || ch == '\n' ? 1 : column + 1;
        text += t;
    };
    for (auto& item : p.items) {
        switch (item.kind) {
        case PrintItem::value:
            add(value_text(rt, *item.expr));
            break;
        case PrintItem::comma:
            add(std::string(zone - (column - 1) % zone, ' '));
            break;
        case PrintItem::tab: {
            const auto to = static_cast<std::uint32_t>(std::max(item.expr->whole(rt), 1));
            if (to < column) add("\r\n");
            add(std::string(to - column, ' '));
            break;
        }
        case PrintItem::spc:
            add(std::string(static_cast<std::size_t>(std::max(item.expr->whole(rt), 0)), ' '));
            break;
        case PrintItem::semicolon:
            break;
        }
    }
    if (p.newline) text += "\r\n";
    file_write_text(rt, f, text);
}

// INPUT # reads one field for each variable, LINE INPUT # a whole line.
void input_from_file(Runtime& rt, Input& s) {
    const std::int32_t n = s.file->whole(rt);
    if (s.line) {
        store_value(rt, *s.targets[0], file_read_line(rt, n));
        return;
    }
    for (auto& target : s.targets) {
        const bool numeric = target->type != Type::string;
        store_value(rt, *target, file_read_field(rt, n, numeric));
    }
}

namespace {

// Puts the pointer at a record (RANDOM) or byte (BINARY), counted from 1;
// "Bad record number" (63) below 1.
void seek_to(machine::Machine& m, BasicFile& f, std::int32_t where) {
    if (where < 1) fail(Error::bad_record_number);
    const std::uint64_t unit = f.mode == FileMode::random ? f.record_length : 1;
    const std::uint64_t at = static_cast<std::uint64_t>(where - 1) * unit;
    if (at > 0x7FFFFFFF) fail(Error::bad_record_number);
    move_pointer(m, f, 0, static_cast<std::int32_t>(at));
}

}  // namespace

// Random files lock records, binary files bytes, counted from 1; a
// sequential file is locked whole, whatever the statement names, as is a
// file whose statement names nothing. The range goes to DOS (function 5Ch),
// and another program's lock on any of it is "Permission denied".
void LockStmt::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    if (f.device != BasicDevice::none) return;  // a device has nothing to lock
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0xFFFFFFFFu;
    const bool records = f.mode == FileMode::random || f.mode == FileMode::binary;
    if (records && (first || last)) {
        const std::int64_t from = first ? first->whole(rt) : 1;
        const std::int64_t to = last ? last->whole(rt) : from;
        if (from < 1 || to < 1) fail(Error::bad_record_number);
        if (to < from) fail(Error::illegal_function_call);
        const std::uint64_t unit = f.mode == FileMode::random ? f.record_length : 1;
        const std::uint64_t start = static_cast<std::uint64_t>(from - 1) * unit;
        const std::uint64_t end = static_cast<std::uint64_t>(to) * unit;
        if (end > 0xFFFFFFFFu) fail(Error::bad_record_number);
        offset = static_cast<std::uint32_t>(start);
        bytes = static_cast<std::uint32_t>(end - start);
    }
    machine::Machine& m = *rt.machine;
    give_back(m, f);  // what is buffered goes to DOS first, under the old locks
    machine::Registers r;
    r.set_al(unlock ? 1 : 0);
    r.bx = f.handle;
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    r.si = static_cast<std::uint16_t>(bytes >> 16);
    r.di = static_cast<std::uint16_t>(bytes);
    r = dos_function(m, r, fn::lock_region);
    if (r.carry) fail(dos_basic_error(r.ax));
}

void SeekStmt::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    seek_to(*rt.machine, f, position->whole(rt));
}

// A number moves as its bytes in the data segment. A string moves as its
// text in BINARY (GET reads as many bytes as it holds); in RANDOM it is its
// length in two bytes and the text. A RANDOM record is its full length: what
// the variable leaves of it is written as zeros, and a GET past the file's
// end reads zeros.
void RecordStmt::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    if (f.device == BasicDevice::serial) return com_record(rt, f, *this);
    if (f.mode != FileMode::random && (f.mode != FileMode::binary || !target)) fail(Error::bad_file_mode);
    machine::Machine& m = *rt.machine;
    machine::Memory& memory = m.memory();
    if (record) seek_to(m, f, record->whole(rt));
    const bool random = f.mode == FileMode::random;
    // Records and STRING * n move as their bytes; without a variable, the
    // FIELD buffer is the record. A number, a record or a STRING * n may be
    // (in) an element of a far array; a variable-length string and the
    // buffer are in the data segment.
    const FarAddress where = text     ? FarAddress{rt.segment, target->address(rt)}
                             : target ? target->far_address(rt)
                                      : FarAddress{rt.segment, f.field_buffer};
    const std::uint16_t a = where.offset;
    const std::uint16_t bytes = text     ? static_cast<std::uint16_t>(rt.ds->string_length(a))
                                : target ? size
                                         : f.field_size;
    const FarAddress from{where.segment, text ? rt.ds->string_offset(a) : a};
    const std::uint32_t need = (random && text ? 2u : 0u) + bytes;
    if (random && (put ? need : (text ? 2u : need)) > f.record_length) fail(Error::bad_record_length);
    if (!random) {
        transfer(m, f, put ? fn::write : fn::read, from.segment, from.offset, bytes);
        return;
    }
    // A record is made whole in the transfer block, as BASIC makes it in the
    // file's buffer, and moves to and from DOS in one call.
    const FarAddress block{transfer_segment, data_offset};
    const FarAddress data{transfer_segment, static_cast<std::uint16_t>(data_offset + (text ? 2 : 0))};
    if (put) {
        if (text) memory.write16(transfer_segment, data_offset, bytes);
        copy_bytes(rt, data, from, bytes);
        memory.fill(transfer_segment, static_cast<std::uint16_t>(data_offset + need), f.record_length - need,
                    0);
        transfer(m, f, fn::write, block.segment, block.offset, f.record_length);
        return;
    }
    // Zeros where the file ends.
    const std::uint16_t got = transfer(m, f, fn::read, block.segment, block.offset, f.record_length);
    f.short_get = got < f.record_length;
    // A record past the end still counts as the one read: LOC tells it
    // and the next GET or PUT takes the record after it.
    if (f.short_get) move_pointer(m, f, 1, f.record_length - got);
    memory.fill(transfer_segment, static_cast<std::uint16_t>(data_offset + got), f.record_length - got, 0);
    if (text) {
        const std::uint16_t n = std::min<std::uint16_t>(memory.read16(transfer_segment, data_offset),
                                                        static_cast<std::uint16_t>(f.record_length - 2));
        std::string t(n, '\0');
        memory.read_block(data.segment, data.offset, std::span(reinterpret_cast<std::uint8_t*>(t.data()), n));
        rt.store_string(a, t);
        return;
    }
    copy_bytes(rt, where, data, bytes);
}

void CloseStmt::exec(Runtime& rt) {
    if (numbers.empty()) {
        close_all_files(rt);
        return;
    }
    // A number that is no open file closes nothing, as in QuickBASIC; one
    // that cannot be a file number at all is still an error.
    for (auto& n : numbers) {
        const std::int32_t number = n->whole(rt);
        if (number < 1 || number > FileTable::max_number) fail(Error::bad_file_name_or_number);
        if (rt.files.files[static_cast<std::size_t>(number)].open) close_file(rt, number);
    }
}

}  // namespace qbcall::host::basic
