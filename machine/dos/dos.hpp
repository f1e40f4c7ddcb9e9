// The DOS of the modelled PC: interrupt 21h on drives that are host
// directories.
//
// Three layers. This one is the interrupt handler: one dispatcher switches
// on AH, and a small adapter per function decodes its registers, reads the
// name or buffer it points at out of the caller's memory, calls the kernel
// (kernel.hpp), and encodes the answer into the registers and memory.
// The kernel holds the DOS logic on names, handles and search states, and
// reaches the host only through the host file layer (host_files.hpp), which
// the `Dos` owns.
//
// Registers follow DOS: functions 39h and above report failure with the
// carry flag and the error code in AX, find first and find next leave AX = 0
// on success, and direct console input reports an empty keyboard with the
// zero flag. Names are read from the caller's memory at DS:DX up to the
// first zero byte, at most 128 bytes (DOS's path buffer) and with the
// offset wrapping in its segment; a name that runs on fails with error 3.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos/host_files.hpp"
#include "machine/dos/kernel.hpp"
#include "machine/dos/memory_arena.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {
class Machine;
}

namespace qbcall::machine::dos {

inline constexpr std::size_t max_name_bytes = 128;

class Dos : private Console, private PrinterPort {
public:
    Dos(Machine& machine, const DosSettings& settings);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // The interrupt 21h entry.
    void service(Registers& r);

    // The clock behind the system date (the host's clock by default).
    void set_clock(std::function<std::time_t()> clock) { kernel_.set_clock(std::move(clock)); }

    // The host file layer; tests put other calls into it to make the host fail.
    HostFiles& host() { return host_; }
    Kernel& kernel() { return kernel_; }
    Drives& drives() { return kernel_.drives(); }
    HandleTable& handles() { return kernel_.handles(); }
    Searches& searches() { return kernel_.searches(); }
    FileProperties& properties() { return kernel_.properties(); }
    // The free conventional memory (functions 48h, 49h, 4Ah).
    MemoryArena& memory_arena() { return arena_; }

    // The colour CON's characters take in a graphics mode (BL of the BIOS
    // teletype, function 0Eh; 7 until set): a BASIC program's run-time sets
    // its COLOR there, so a routine printing through DOS draws in it.
    void set_teletype_colour(std::uint8_t colour) { teletype_colour_ = colour; }

private:
    void direct_console(Registers& r);     // 06h
    void select_disk(Registers& r);        // 0Eh
    void current_disk(Registers& r);       // 19h
    void set_transfer_area(Registers& r);  // 1Ah
    void get_date(Registers& r);           // 2Ah
    void get_transfer_area(Registers& r);  // 2Fh
    void get_version(Registers& r);        // 30h
    void free_space(Registers& r);         // 36h
    void make_directory(Registers& r);     // 39h
    void remove_directory(Registers& r);   // 3Ah
    void change_directory(Registers& r);   // 3Bh
    void create_file(Registers& r);        // 3Ch
    void open_file(Registers& r);          // 3Dh
    void close_file(Registers& r);         // 3Eh
    void read_file(Registers& r);          // 3Fh
    void write_file(Registers& r);         // 40h
    void delete_file(Registers& r);        // 41h
    void move_pointer(Registers& r);       // 42h
    void file_attributes(Registers& r);    // 43h
    void ioctl(Registers& r);              // 44h (ioctl.cpp)
    void current_directory(Registers& r);  // 47h
    void find_first(Registers& r);         // 4Eh
    void find_next(Registers& r);          // 4Fh
    void rename_file(Registers& r);        // 56h
    void lock_region(Registers& r);        // 5Ch
    void file_stamp(Registers& r);         // 57h
    void true_name(Registers& r);          // 60h
    void allocate_memory(Registers& r);    // 48h
    void free_memory(Registers& r);        // 49h
    void resize_memory(Registers& r);      // 4Ah

    // The name at seg:off, or nullopt when no zero ends it within 128 bytes.
    std::optional<std::string> read_name(std::uint16_t seg, std::uint16_t off) const;

    // The console device, through the BIOS services of the machine.
    void put(std::uint8_t c) override;
    std::optional<std::uint8_t> get() override;
    // The printer, the one the print-screen service prints on.
    bool printer_attached() override;
    bool print(std::span<const std::uint8_t> bytes) override;

    Machine& machine_;
    DosSettings settings_;
    HostFiles host_;  // before the kernel: its descriptors close through it
    Kernel kernel_;
    std::uint16_t dta_segment_;
    std::uint16_t dta_offset_;
    MemoryArena arena_;
    std::optional<std::uint8_t> pending_scan_;  // second half of an extended key for 06h
    std::uint8_t teletype_colour_ = 0x07;
    // Reads and writes pass through here: made once, so that a transfer
    // never waits on the host's memory (and never fails for want of it).
    // Not cleared: a read copies out only what it got and a write fills it
    // first, so its pages are touched only when a program does file I/O.
    std::unique_ptr<std::uint8_t[]> transfer_;
};

}  // namespace qbcall::machine::dos
