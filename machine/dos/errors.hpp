// DOS error codes as functions 39h and above return them in AX with the carry
// flag set.
#pragma once

#include <cerrno>
#include <cstdint>

namespace qbcall::machine::dos::error {

inline constexpr std::uint16_t invalid_function = 0x01;
inline constexpr std::uint16_t file_not_found = 0x02;
inline constexpr std::uint16_t path_not_found = 0x03;
inline constexpr std::uint16_t too_many_open_files = 0x04;
inline constexpr std::uint16_t access_denied = 0x05;
inline constexpr std::uint16_t invalid_handle = 0x06;
inline constexpr std::uint16_t invalid_access = 0x0C;
inline constexpr std::uint16_t invalid_drive = 0x0F;
inline constexpr std::uint16_t current_directory = 0x10;
inline constexpr std::uint16_t not_same_device = 0x11;
inline constexpr std::uint16_t no_more_files = 0x12;
inline constexpr std::uint16_t write_fault = 0x1D;
inline constexpr std::uint16_t sharing_violation = 0x20;
inline constexpr std::uint16_t lock_violation = 0x21;

// A host that has run out of descriptors (the process's or the system's)
// leaves DOS without a handle, whatever DOS was doing: error 4.
inline bool out_of_handles(int host_errno) {
    return host_errno == EMFILE || host_errno == ENFILE;
}
inline std::uint16_t or_out_of_handles(int host_errno, std::uint16_t code) {
    return out_of_handles(host_errno) ? too_many_open_files : code;
}

}  // namespace qbcall::machine::dos::error
