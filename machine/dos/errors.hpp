// DOS error codes as functions 39h and above return them in AX with the carry
// flag set.
#pragma once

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
inline constexpr std::uint16_t no_more_files = 0x12;
inline constexpr std::uint16_t sharing_violation = 0x20;

}  // namespace qbcall::machine::dos::error
