// Module data: what the modules of the library keep between calls or use as
// working storage. It belongs to one Library instance, so two machines in one
// process never share it. Data that DOS must read or write (the file-search
// area) lives in the library's own segment of the modelled memory instead;
// its offsets there are listed in library_area.
#pragma once

#include <cstdint>

namespace qbcall::frame {

// Offsets of the library's data inside its own segment of the modelled memory.
namespace library_area {
inline constexpr std::uint16_t search_area = 0x0000;  // 128-byte DOS disk transfer area of FINDFILE
inline constexpr std::uint16_t copy_stamp = 0x00FC;   // COPYFILE: the source's time word, then its date word
inline constexpr std::uint16_t copy_buffer = 0x0100;  // 4096-byte buffer of COPYFILE
inline constexpr std::uint16_t load_buffer =
    0x1100;  // 1024-byte buffer of MLOAD; the 7-byte header comes first
inline constexpr std::uint16_t true_names = 0x1600;   // COPYFILE: two 128-byte canonical names from DOS
inline constexpr std::uint16_t saved_place = 0x1700;  // SUBEXIST: drive byte, backslash, 64-byte directory
}  // namespace library_area

// The print window of the MPRINT module, 0-based and inclusive.
struct PrintWindow {
    std::uint8_t left = 0;
    std::uint8_t top = 0;
    std::uint8_t right = 79;
    std::uint8_t bottom = 23;
};

struct ModuleData {
    PrintWindow print_window{};
};

}  // namespace qbcall::frame
