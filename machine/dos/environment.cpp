/*
 * Builds and reads back two things in the machine's memory: the environment block and the command
 * line in the PSP. write_environment always fills the fixed block and then stores its segment in
 * the PSP. The readers start from the segment the PSP holds at that moment, so a block the program
 * has pointed it at is the one read. Both readers walk the block through string_at, which stops
 * after environment_bytes.
 */
#include "machine/dos/environment.hpp"

#include <algorithm>

#include "machine/dos/names.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::machine::dos {

namespace {

constexpr std::uint16_t psp = memory_map::psp_segment;
constexpr std::uint16_t psp_environment = 0x2C;
constexpr std::uint16_t psp_tail = 0x80;

// The block's segment as the PSP names it.
std::uint16_t block_segment(const Memory& memory) {
    return memory.read16(psp, psp_environment);
}

// The zero-ended string at offset `at` of the block, or nullopt when it
// runs to the block's end.
std::optional<std::string> string_at(const Memory& memory, std::uint16_t segment, std::size_t& at) {
    // `at` ends up past the zero, so repeated calls step from string to string.
    std::string text;
    while (at < environment_bytes) {
        const auto c = memory.read8(segment, static_cast<std::uint16_t>(at++));
        if (c == 0) return text;
        text += static_cast<char>(c);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> default_environment() {
    return {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
}

std::optional<std::string> environment_string(std::string_view setting) {
    const auto eq = setting.find('=');
    if (eq == 0 || eq == std::string_view::npos || setting.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The second part keeps its '=': "path=c:\dos" becomes "PATH=c:\dos", and "X=" passes with an
    // empty value.
    return to_upper(setting.substr(0, eq)) + std::string(setting.substr(eq));
}

bool write_environment(Memory& memory, const std::vector<std::string>& strings, std::string_view program) {
    // The size is checked before the first write, so a refusal leaves the old block intact. The
    // three default strings take 23 + 9 + 12 = 44 bytes; a program name of 8 characters adds 12,
    // 56 in all.
    std::size_t size = 1 + 2 + program.size() + 1;  // the empty string, the count, the name
    for (const auto& s : strings) size += s.size() + 1;
    if (size > environment_bytes) return false;
    std::uint16_t at = 0;
    auto put = [&](std::string_view text) {
        for (const char c : text) memory.write8(environment_segment, at++, static_cast<std::uint8_t>(c));
        memory.write8(environment_segment, at++, 0);
    };
    for (const auto& s : strings) put(s);
    memory.write8(environment_segment, at++, 0);
    memory.write16(environment_segment, at, 1);
    at = static_cast<std::uint16_t>(at + 2);
    put(program);
    memory.write16(psp, psp_environment, environment_segment);
    return true;
}

std::vector<std::string> read_environment(const Memory& memory) {
    const std::uint16_t segment = block_segment(memory);
    std::vector<std::string> strings;
    std::size_t at = 0;
    while (auto s = string_at(memory, segment, at)) {
        if (s->empty()) break;
        strings.push_back(std::move(*s));
    }
    return strings;
}

std::string environment_program(const Memory& memory) {
    const std::uint16_t segment = block_segment(memory);
    std::size_t at = 0;
    while (auto s = string_at(memory, segment, at))
        if (s->empty()) break;
    // Without an empty string `at` is already at the block's end, and string_at then gives
    // nullopt, hence an empty name.
    at += 2;  // the count word
    return string_at(memory, segment, at).value_or(std::string());
}

void write_command_tail(Memory& memory, std::string_view tail) {
    const std::size_t n = std::min(tail.size(), most_command_tail);
    memory.write8(psp, psp_tail, static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        memory.write8(psp, static_cast<std::uint16_t>(psp_tail + 1 + i), static_cast<std::uint8_t>(tail[i]));
    // The CR is not counted in the length. With 126 characters it lands at 80h + 1 + 126 = FFh,
    // the PSP's last byte.
    memory.write8(psp, static_cast<std::uint16_t>(psp_tail + 1 + n), '\r');
}

std::string read_command_tail(const Memory& memory) {
    // The program can overwrite the length byte, so a value of 200 is cut to 126.
    const std::size_t n = std::min<std::size_t>(memory.read8(psp, psp_tail), most_command_tail);
    std::string tail;
    for (std::size_t i = 0; i < n; ++i)
        tail += static_cast<char>(memory.read8(psp, static_cast<std::uint16_t>(psp_tail + 1 + i)));
    return tail;
}

}  // namespace qbcall::machine::dos
