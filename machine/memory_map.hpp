// Where things live in the modelled 1 MiB.
//
//   00000h  interrupt vector table (256 far pointers)
//   00400h  BIOS data area (segment 0040h)
//   00700h  DOS's own data (segment 0070h)
//   0E000h  the program's environment block (segment 0E00h, 4 KiB)
//   0F000h  the program segment prefix of the running program (segment 0F00h);
//           its second half (PSP:0080h) is the default disk transfer area
//   10000h  the library: its own data area, one segment (segment 1000h)
//   20000h  the caller's data segment, DGROUP, 64 KiB (segment 2000h)
//   30000h  the program's code segment (3000h); its last paragraph, 3FFF0h,
//           holds the first header of DOS's memory arena
//   40000h  free conventional memory up to A0000h: DOS's arena (48h/49h/4Ah),
//           where a BASIC program's dynamic arrays get their blocks
//   B0000h  monochrome text buffer;  B8000h colour text buffer
#pragma once

#include <cstdint>

namespace qbcall::machine::memory_map {

inline constexpr std::uint16_t dos_segment = 0x0070;
inline constexpr std::uint16_t psp_segment = 0x0F00;
inline constexpr std::uint16_t library_segment = 0x1000;
inline constexpr std::uint16_t caller_data_segment = 0x2000;
inline constexpr std::uint16_t caller_code_segment = 0x3000;
inline constexpr std::uint16_t free_memory_segment = 0x4000;
inline constexpr std::uint16_t top_of_conventional = 0xA000;

}  // namespace qbcall::machine::memory_map
