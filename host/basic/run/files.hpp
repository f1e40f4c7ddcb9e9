// BASIC's files: the table of file numbers a program has OPENed, each one a
// DOS handle of the machine's DOS. Every transfer is an interrupt 21h call,
// so BASIC's files and the library's file routines share handles, file
// pointers and sharing modes, and reach only the mapped drives.
//
// The data DOS reads and writes passes through one transfer block in the
// program's code segment (3000h): with no processor modelled that segment
// holds no code, and the block never overlaps the data segment's variables
// or strings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/lang/types.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {
class Machine;
}

namespace qbcall::host::basic {

struct Runtime;
struct Node;
struct ComLine;

// FILEATTR(n, 1)'s numbers for the modes.
enum class FileMode : std::uint8_t { input = 1, output = 2, random = 4, append = 8, binary = 32 };

// The devices BASIC opens by name (devices.cpp); none for a DOS file.
enum class BasicDevice : std::uint8_t { none, screen, keyboard, printer, serial };

struct BasicFile {
    bool open = false;
    BasicDevice device = BasicDevice::none;
    std::uint8_t port = 0;  // LPTn's or COMn's n
    FileMode mode = FileMode::input;
    std::uint16_t handle = 0;
    std::uint16_t record_length = 128;
    std::uint32_t column = 1;        // PRINT #'s column, for commas and TAB
    std::uint16_t field_buffer = 0;  // the last FIELD's buffer (records.hpp), GET/PUT without a variable
    std::uint16_t field_size = 0;
    // RANDOM: the last GET found less than a whole record, which is what
    // EOF tells for a random file (a GET of the last record is not yet the end).
    bool short_get = false;
    // A file OPENed FOR INPUT is read through DOS a block at a time, as
    // BASIC's own file buffer does; the DOS file pointer is then the bytes
    // not yet taken past BASIC's position, and is put back before anything
    // else uses the handle (SEEK, LOC, LOF, FILEATTR). The buffer is a
    // cache of the file, so the helpers that only read keep it mutable.
    mutable std::vector<std::uint8_t> ahead;
    mutable std::size_t taken = 0;
    // A DOS file OPENed FOR OUTPUT or APPEND collects what PRINT # and
    // WRITE # give it in its own buffer, a block of DGROUP's near heap
    // (512 bytes, or OPEN's LEN), and hands it to DOS in one write when it
    // is full, when the file is closed, and before anything that must see
    // the file as DOS has it (FileTable::flush). A full disk is therefore
    // met by the statement whose write reached DOS. Offset 0: no buffer
    // (yet, or again after CHAIN emptied the heap it was in).
    std::uint16_t buffer_segment = 0;
    std::uint16_t buffer = 0;
    std::uint16_t buffer_size = 0;
    std::uint16_t buffered = 0;  // bytes waiting in it
    // A file on a serial port: its options and receive buffer (com_files.hpp).
    std::shared_ptr<ComLine> com;
    std::uint16_t width = 255;  // WIDTH #n: the line width, 255 none
};

// A printer port as BASIC drives it (printer.cpp): its head's place on the
// line (0 at the start) and the line width (255: none).
struct PrinterPort {
    std::uint32_t head = 0;
    std::uint16_t width = 80;
};

class FileTable {
public:
    FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    // Handles still open when the run ends are closed, so DOS gets them back.
    ~FileTable();

    static constexpr int max_number = 255;
    // LPRINT's own file on LPT1: slot 0, which no OPEN and no file number
    // can name (file_for).
    static constexpr int printer_number = 0;
    // The open file of a number; "Bad file name or number" (52) for a
    // number outside 1..255 or not open.
    BasicFile& get(std::int32_t number);
    // Hands every output buffer's bytes to DOS; a DOS error (a full disk:
    // "Disk full", 61) is the current statement's. One test when nothing
    // waits, so CALL and the other statements that must see the files as
    // DOS has them can ask on every run.
    void flush() {
        if (pending) flush_all();
    }
    // The buffers of files that stay open while their heap is emptied
    // (CHAIN): written out, and made again by the next write.
    void drop_buffers();
    std::array<BasicFile, max_number + 1> files{};
    machine::Machine* machine = nullptr;    // set by the first OPEN
    std::array<PrinterPort, 4> printers{};  // LPT1 to LPT3 at 1 to 3
    bool pending = false;                   // some output buffer may hold bytes
    // The last device error (ERDEV, ERDEV$): the critical error's word and
    // the device's name, 8 characters.
    std::uint16_t device_error = 0;
    std::string device_error_name;
    // WIDTH "COMn:": the line width files OPENed on COMn start with.
    std::array<std::uint16_t, 5> com_width{255, 255, 255, 255, 255};

private:
    void flush_all();
};

// What OPEN asks of DOS. access: 0 read, 1 write, 2 both, -1 unsaid;
// share: DOS's sharing bits (0 compatibility, 10h..40h).
struct OpenRequest {
    std::string name;
    FileMode mode = FileMode::random;
    std::int32_t number = 0;
    int access = -1;
    std::uint8_t share = 0;
    std::int32_t record_length = -1;  // -1: unsaid
};

void open_file(Runtime& rt, const OpenRequest& request);

// The devices (devices.cpp). open_device opens SCRN:, KYBD:, CONS: or
// LPTn: into the slot and says true, false for a name that is no device;
// the others are the reads and writes of a device file.
bool open_device(Runtime& rt, const OpenRequest& request, BasicFile& slot);
// Writes text to a device file; false when DOS is to write it (the printer's
// port), which may change the text to what the port is to get (in scratch).
bool device_write(Runtime& rt, BasicFile& file, std::string_view& text, std::string& scratch);
std::string keyboard_field(Runtime& rt, bool numeric);
std::string keyboard_line(Runtime& rt);
std::string keyboard_chars(Runtime& rt, std::int32_t count);
void close_file(Runtime& rt, std::int32_t number);
void close_all_files(Runtime& rt);
// The file a statement's #number names: LPRINT's own node is the printer
// file (slot 0, which no file number reaches), anything else FileTable::get.
BasicFile& file_for(Runtime& rt, Node& number);
// Text to a file opened for OUTPUT or APPEND (or RANDOM/BINARY).
void file_write_text(Runtime& rt, BasicFile& file, std::string_view text);
// INPUT #'s fields and LINE INPUT #'s line.
std::string file_read_field(Runtime& rt, std::int32_t number, bool numeric);
std::string file_read_line(Runtime& rt, std::int32_t number);
std::string file_read_chars(Runtime& rt, std::int32_t number, std::int32_t count);

// OPEN's mode letter of the short form ("I", "O", "A", "R", "B"); false for another.
bool mode_from_letter(std::string_view letter, FileMode& mode);

// The DOS calls under every file statement, for the other statements on
// files (disk.cpp, devices.cpp): interrupt 21h with AH = function; the
// registers with DS:DX at a name put into the transfer block ("Bad file
// name" for one DOS could not be handed); QuickBASIC's error number for a
// DOS error code.
machine::Registers dos_function(machine::Machine& m, machine::Registers r, std::uint8_t function);
machine::Registers dos_named(machine::Machine& m, const std::string& name);
Error dos_basic_error(std::uint16_t dos_error, bool directory = false);
// Text without the blanks at either end, as device and variable names are read.
inline std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The transfer block in the caller's code segment: a name at its start,
// data from transfer_data_offset on.
inline constexpr std::uint16_t transfer_segment = 0x3000;
inline constexpr std::uint16_t transfer_data_offset = 0x0100;

// Directory statements: MKDIR, RMDIR, CHDIR.
void directory_statement(Runtime& rt, std::uint8_t function, const std::string& path);

// What the statements on files work with. The file's bytes read ahead and
// its output buffer go back to DOS first (give_back), so the DOS pointer is
// BASIC's position; move_pointer is interrupt 21h 42h (method 0 from the
// start, 1 from here, 2 from the end), position and length the file's.
void give_back(machine::Machine& m, BasicFile& f);
std::uint32_t move_pointer(machine::Machine& m, BasicFile& f, std::uint8_t method, std::int32_t to);
std::uint32_t position(machine::Machine& m, BasicFile& f);
std::uint32_t length(machine::Machine& m, BasicFile& f);
// The next character of a sequential file without taking it; -1 at its end or a Ctrl-Z.
int peek_char(machine::Machine& m, BasicFile& f);
// The open file numbered `number`, which must be one that can be read.
BasicFile& input_file(Runtime& rt, std::int32_t number);
// One read or write between the file and segment:offset; the count DOS moved.
std::uint16_t transfer(machine::Machine& m, BasicFile& f, std::uint8_t function, std::uint16_t segment,
                       std::uint16_t offset, std::uint16_t count);

}  // namespace qbcall::host::basic
