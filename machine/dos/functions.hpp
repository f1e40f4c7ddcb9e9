// The DOS functions this DOS answers: AH on interrupt 21h.
#pragma once

#include <cstdint>

namespace qbcall::machine::dos {

// The interrupt DOS answers.
inline constexpr std::uint8_t interrupt_vector = 0x21;

}  // namespace qbcall::machine::dos

namespace qbcall::machine::dos::function {

inline constexpr std::uint8_t direct_console = 0x06;
// Drives count from 0 here, as in Drives: 2 is C.
inline constexpr std::uint8_t select_disk = 0x0E;
inline constexpr std::uint8_t current_disk = 0x19;
inline constexpr std::uint8_t set_transfer_area = 0x1A;
inline constexpr std::uint8_t get_date = 0x2A;
inline constexpr std::uint8_t get_transfer_area = 0x2F;
inline constexpr std::uint8_t get_version = 0x30;
// This lies below first_with_error_code (36h against 39h): a bad drive is told by FFFFh in AX, not
// by an error code.
inline constexpr std::uint8_t free_space = 0x36;
// first_with_error_code is defined from this value, so changing it moves that boundary too.
inline constexpr std::uint8_t make_directory = 0x39;
inline constexpr std::uint8_t remove_directory = 0x3A;
inline constexpr std::uint8_t change_directory = 0x3B;
inline constexpr std::uint8_t create = 0x3C;
inline constexpr std::uint8_t open = 0x3D;
inline constexpr std::uint8_t close = 0x3E;
// Fewer bytes than asked for is a success, and 0 means the end of the file.
inline constexpr std::uint8_t read = 0x3F;
// A count of 0 is no empty operation: it cuts or extends the file to the file pointer.
inline constexpr std::uint8_t write = 0x40;
inline constexpr std::uint8_t delete_file = 0x41;
inline constexpr std::uint8_t move_pointer = 0x42;
inline constexpr std::uint8_t attributes = 0x43;
inline constexpr std::uint8_t ioctl = 0x44;
// The error namespace has a current_directory too, with the value 10h, so keep the qualifier where
// both are visible.
inline constexpr std::uint8_t current_directory = 0x47;
inline constexpr std::uint8_t allocate_memory = 0x48;
inline constexpr std::uint8_t free_memory = 0x49;
inline constexpr std::uint8_t resize_memory = 0x4A;
// The result goes to the transfer area, which by default overlies the command line at PSP:0080h.
inline constexpr std::uint8_t find_first = 0x4E;
inline constexpr std::uint8_t find_next = 0x4F;
inline constexpr std::uint8_t rename_file = 0x56;
inline constexpr std::uint8_t file_stamp = 0x57;
inline constexpr std::uint8_t lock_region = 0x5C;
inline constexpr std::uint8_t true_name = 0x60;

// The first function that reports failure by the carry flag and an error
// code in AX (machine/dos/errors.hpp).
inline constexpr std::uint8_t first_with_error_code = make_directory;

}  // namespace qbcall::machine::dos::function
