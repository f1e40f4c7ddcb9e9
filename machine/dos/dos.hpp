// The DOS of the modelled PC: interrupt 21h on drives that are host
// directories.
//
// One dispatcher switches on AH and hands each function to a member of its
// own. Registers follow DOS: functions 39h and above report failure with the
// carry flag and the error code in AX, find first and find next leave AX = 0
// on success, and direct console input reports an empty keyboard with the
// zero flag. Names are read from the caller's memory at DS:DX up to the
// first zero byte, at most 128 bytes (DOS's path buffer) and with the
// offset wrapping in its segment; a name that runs on fails with error 3.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos/attributes.hpp"
#include "machine/dos/drive_mapping.hpp"
#include "machine/dos/drives.hpp"
#include "machine/dos/handles.hpp"
#include "machine/dos/search.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {
class Machine;
}

namespace qbcall::machine::dos {

inline constexpr std::size_t max_name_bytes = 128;

struct DosSettings {
    std::vector<DriveMapping> drives;
    std::uint8_t version_major = 5;
    std::uint8_t version_minor = 0;
    std::uint16_t files = 20;
};

class Dos {
public:
    Dos(Machine& machine, const DosSettings& settings);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // The interrupt 21h entry.
    void service(Registers& r);

    // The clock behind the system date (the host's clock by default).
    void set_clock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    Drives& drives() { return drives_; }
    HandleTable& handles() { return handles_; }
    Searches& searches() { return searches_; }
    FileProperties& properties() { return properties_; }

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
    void move_pointer(Registers& r);       // 42h
    void file_attributes(Registers& r);    // 43h
    void current_directory(Registers& r);  // 47h
    void find_first(Registers& r);         // 4Eh
    void find_next(Registers& r);          // 4Fh
    void file_stamp(Registers& r);         // 57h
    void true_name(Registers& r);          // 60h (true_name.cpp)

    std::optional<std::string> read_name(std::uint16_t seg, std::uint16_t off) const;
    // Reads and resolves the name at DS:DX; 0 or the DOS error.
    std::uint16_t resolve_name(const Registers& r, Resolved& out, bool wildcards = false);
    std::uint16_t open_device(Device device, Access access, std::uint16_t& handle);
    void close(OpenFile& file);
    void console_out(std::uint8_t c);
    std::optional<std::uint8_t> console_in();
    std::string dos_name_of(int fd);
    bool collect_entry(const Resolved& dir, const IndexEntry& e, FindEntry& out);

    Machine& machine_;
    DosSettings settings_;
    Drives drives_;
    HandleTable handles_;
    Searches searches_;
    FileProperties properties_;
    std::uint16_t dta_segment_;
    std::uint16_t dta_offset_;
    std::optional<std::uint8_t> pending_scan_;  // second half of an extended key for 06h
    std::function<std::time_t()> clock_;
};

}  // namespace qbcall::machine::dos
