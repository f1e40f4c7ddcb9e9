// LOCK and UNLOCK, and OPEN's sharing clauses, against another machine on
// the same drive (another program on a network share).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "machine/machine.hpp"
#include "machine/memory_map.hpp"
#include "tests/basic/run_with_keys.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;

namespace {

namespace fs = std::filesystem;

machine::MachineConfig on(const fs::path& dir) {
    machine::MachineConfig c;
    c.drives = {{'C', dir.string(), ""}};
    return c;
}

// The other program: a DOS open and record locks through interrupt 21h.
struct Other {
    machine::Machine m;
    explicit Other(const fs::path& dir) : m(on(dir)) {}
    int open(std::string_view name, std::uint8_t mode) {
        constexpr std::uint16_t ds = machine::memory_map::caller_data_segment;
        for (std::size_t i = 0; i < name.size(); ++i)
            m.memory().write8(ds, static_cast<std::uint16_t>(0x100 + i), static_cast<std::uint8_t>(name[i]));
        m.memory().write8(ds, static_cast<std::uint16_t>(0x100 + name.size()), 0);
        machine::Registers r;
        r.set_ah(0x3D);
        r.set_al(mode);
        r.ds = ds;
        r.dx = 0x100;
        m.interrupt(0x21, r);
        return r.carry ? -1 : r.ax;
    }
    bool lock(int h, std::uint32_t offset, std::uint32_t length) {
        machine::Registers r;
        r.set_ah(0x5C);
        r.bx = static_cast<std::uint16_t>(h);
        r.cx = static_cast<std::uint16_t>(offset >> 16);
        r.dx = static_cast<std::uint16_t>(offset);
        r.si = static_cast<std::uint16_t>(length >> 16);
        r.di = static_cast<std::uint16_t>(length);
        m.interrupt(0x21, r);
        return !r.carry;
    }
};

class BasicLock : public ::testing::Test {
protected:
    fs::path dir = test::scratch_root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    void SetUp() override {
        fs::create_directories(dir);
        std::ofstream(dir / "DATA.DAT", std::ios::binary) << std::string(1000, 'd');
    }
    std::string run(std::string_view source) {
        machine::Machine m(on(dir));
        const auto r = testing_support::run_with_keys(m, source);
        return r.screen() +
               (r.result.status == host::basic::RunStatus::ended ? "" : "\n" + r.result.describe());
    }
};

TEST_F(BasicLock, RecordsBytesAndWholeFilesAgainstAnotherProgram) {
    Other other(dir);
    const int h = other.open("DATA.DAT", 0x42);  // read and write, deny none
    ASSERT_GE(h, 0);
    ASSERT_TRUE(other.lock(h, 100, 20));  // bytes 101-120: record 2 of 100-byte records

    const std::string out =
        run("ON ERROR GOTO trap\n"
            "OPEN \"DATA.DAT\" FOR RANDOM SHARED AS #1 LEN = 100\n"
            "LOCK #1, 1: PRINT \"record 1\";: UNLOCK #1, 1\n"
            "LOCK #1, 2\n"
            "LOCK #1, 3 TO 4: PRINT \"records 3-4\";: UNLOCK #1, 3 TO 4\n"
            "LOCK #1, TO 2\n"
            "LOCK #1\n"
            "UNLOCK #1, 5\n"
            "CLOSE #1\n"
            "OPEN \"DATA.DAT\" FOR BINARY SHARED AS #2\n"
            "LOCK #2, 1 TO 100: PRINT \"bytes 1-100\";\n"
            "LOCK #2, 100 TO 101\n"
            "LOCK #2, 0\n"
            "LOCK #2, 9 TO 3\n"
            "END\n"
            "trap: PRINT ERR;: RESUME NEXT\n");
    // Record 2, and every range that takes in byte 101 to 120, is the other
    // program's (70, Permission denied); an UNLOCK of what was not locked is
    // refused as well; record 0 is 63, a range backwards 5.
    EXPECT_EQ(out, "record 1 70 records 3-4 70  70  70 bytes 1-100 70  63  5");
}

TEST_F(BasicLock, OpenSharingClausesAgainstAnotherProgram) {
    Other other(dir);
    ASSERT_GE(other.open("DATA.DAT", 0x20), 0);  // reading, denying others writing
    const std::string out =
        run("ON ERROR GOTO trap\n"
            "OPEN \"DATA.DAT\" FOR INPUT SHARED AS #1: PRINT \"read\";: CLOSE #1\n"
            "OPEN \"DATA.DAT\" FOR INPUT LOCK WRITE AS #1: PRINT \"read, deny write\";: CLOSE #1\n"
            "OPEN \"DATA.DAT\" FOR RANDOM SHARED AS #1: PRINT \"no\";: CLOSE #1\n"
            "OPEN \"DATA.DAT\" FOR INPUT AS #1: PRINT \"no\";: CLOSE #1\n"
            "OPEN \"DATA.DAT\" FOR INPUT LOCK READ AS #1: PRINT \"no\";: CLOSE #1\n"
            "END\n"
            "trap: PRINT ERR;: RESUME NEXT\n");
    // Writing, compatibility mode and denying reading all stand against the
    // other program: 70 each (and CLOSE of a file not open is nothing).
    EXPECT_EQ(out, "readread, deny write 70 no 70 no 70 no");
}

}  // namespace
