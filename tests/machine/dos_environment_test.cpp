// The program's environment block and command line where DOS keeps them:
// the block's bytes, the PSP's pointer to it, the command line at PSP:0080h,
// and readers that stop at the block's end whatever a program wrote there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos/environment.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::machine::dos {
namespace {

constexpr std::uint16_t psp = memory_map::psp_segment;

std::string bytes_at(const Memory& m, std::uint16_t segment, std::uint16_t offset, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>(m.read8(segment, static_cast<std::uint16_t>(offset + i)));
    return out;
}

TEST(DosEnvironment, TheBlockAndThePspAreLaidOutAsDosLaysThem) {
    MachineConfig config;
    config.environment = {"A=1", "PATH=C:\\;C:\\BIN"};
    Machine m{config};
    EXPECT_EQ(m.memory().read16(psp, 0x2C), environment_segment);
    const std::string block("A=1\0PATH=C:\\;C:\\BIN\0\0\x01\0\0", 24);
    EXPECT_EQ(bytes_at(m.memory(), environment_segment, 0, block.size()), block);
    EXPECT_EQ(read_environment(m.memory()), config.environment);

    ASSERT_TRUE(write_environment(m.memory(), {"X=y"}, "C:\\PROG.EXE"));
    EXPECT_EQ(bytes_at(m.memory(), environment_segment, 0, 19),
              std::string("X=y\0\0\x01\0C:\\PROG.EXE\0", 19));
    EXPECT_EQ(environment_program(m.memory()), "C:\\PROG.EXE");

    write_command_tail(m.memory(), " ONE two");
    EXPECT_EQ(bytes_at(m.memory(), psp, 0x80, 10), std::string("\x08 ONE two\r"));
    EXPECT_EQ(read_command_tail(m.memory()), " ONE two");
}

TEST(DosEnvironment, TheDefaultIsSmallAndNotTheHosts) {
    ::setenv("QBCALL_TEST_SECRET", "hunter2", 1);
    Machine m;
    const auto strings = read_environment(m.memory());
    EXPECT_EQ(strings, default_environment());
    for (const auto& s : strings) EXPECT_EQ(s.find("QBCALL_TEST_SECRET"), std::string::npos) << s;
    ::unsetenv("QBCALL_TEST_SECRET");
}

TEST(DosEnvironment, ABlockThatDoesNotFitIsNotWritten) {
    Machine m;
    const std::vector<std::string> huge = {std::string(environment_bytes, 'x')};
    EXPECT_FALSE(write_environment(m.memory(), {"A=" + huge[0]}, ""));
    EXPECT_EQ(read_environment(m.memory()), default_environment());
    // Exactly full: the strings, the empty one, the count and the name's zero.
    const std::string fits = "A=" + std::string(environment_bytes - 2 - 5, 'x');
    EXPECT_TRUE(write_environment(m.memory(), {fits}, ""));
    EXPECT_EQ(read_environment(m.memory()), std::vector<std::string>{fits});
}

TEST(DosEnvironment, ReadersStopAtTheBlocksEnd) {
    Machine m;
    // A program spoils the block (no zero anywhere) and the command-line length.
    for (std::size_t i = 0; i < environment_bytes; ++i)
        m.memory().write8(environment_segment, static_cast<std::uint16_t>(i), 'z');
    m.memory().write8(psp, 0x80, 0xFF);
    EXPECT_TRUE(read_environment(m.memory()).empty());
    EXPECT_EQ(environment_program(m.memory()), "");
    EXPECT_EQ(read_command_tail(m.memory()).size(), most_command_tail);
    // A pointer moved elsewhere is followed, within its segment.
    m.memory().write16(psp, 0x2C, 0xFFFF);
    (void)read_environment(m.memory());
}

TEST(DosEnvironment, SettingsAreNamedAsSetNamesThem) {
    struct Case {
        const char* given;
        std::optional<std::string> setting;
    };
    const Case cases[] = {
        {"path=C:\\", "PATH=C:\\"}, {"Mixed_Case=Value", "MIXED_CASE=Value"},
        {"EMPTY=", "EMPTY="},       {"A=b=c", "A=b=c"},
        {"=value", std::nullopt},   {"NOEQUALS", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(environment_string(c.given), c.setting) << c.given;
    EXPECT_EQ(environment_string(std::string_view("A=\0b", 4)), std::nullopt);
}

}  // namespace
}  // namespace qbcall::machine::dos
