/*
 * Checks the INT 21h functions that make, change, remove and report directories, along with free
 * space, date, version and the default transfer area. A test loads registers, issues the
 * interrupt, then compares carry, AX and often the host tree under root. The machine remembers a
 * current directory for each drive, so what one call leaves behind decides how the next relative
 * name is resolved. Two tests build a second machine because they need drives or a version number
 * of their own.
 */
#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

class DosDirectories : public DosTest {
protected:
    std::string current_directory(std::uint8_t dl = 0) {
        machine::Registers r;
        r.ax = 0x4700;
        r.set_dl(dl);
        r.ds = data;
        r.si = buffer_at;
        // The filler makes a missing closing zero visible: memory that was already zero would
        // otherwise pass for a proper end of the text.
        for (std::uint16_t i = 0; i < 64; ++i)
            m.memory().write8(data, static_cast<std::uint16_t>(buffer_at + i), '#');
        r = int21(r);
        EXPECT_FALSE(r.carry);
        std::string text;
        for (std::uint16_t i = 0; i < 64; ++i) {
            const auto c = m.memory().read8(data, static_cast<std::uint16_t>(buffer_at + i));
            if (!c) break;
            text += static_cast<char>(c);
        }
        return text;
    }
};

TEST_F(DosDirectories, MakeChangeReadRemove) {
    auto r = named(0x39, "qb");
    EXPECT_FALSE(r.carry);
    EXPECT_TRUE(fs::is_directory(root / "QB"));  // created upper case
    EXPECT_FALSE(named(0x39, "C:\\QB\\LIB").carry);
    EXPECT_EQ(current_directory(), "");  // the root: an empty text
    EXPECT_FALSE(named(0x3B, "qb\\lib").carry);
    EXPECT_EQ(current_directory(), "QB\\LIB");
    EXPECT_EQ(current_directory(3), "QB\\LIB");  // DL = 3 is C:
    // Relative names now start there.
    const auto h = create("HERE.TXT");
    close(h);
    EXPECT_TRUE(fs::exists(root / "QB" / "LIB" / "HERE.TXT"));
    EXPECT_FALSE(named(0x3B, "..").carry);
    EXPECT_EQ(current_directory(), "QB");
    // The removals below name QB\LIB relative to the current directory; from inside QB the same
    // text would mean QB\QB\LIB.
    EXPECT_FALSE(named(0x3B, "\\").carry);
    EXPECT_EQ(current_directory(), "");
    // Not empty: refused; then emptied and removed.
    r = named(0x3A, "QB\\LIB");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    fs::remove(root / "QB" / "LIB" / "HERE.TXT");
    EXPECT_FALSE(named(0x3A, "QB\\LIB").carry);
    EXPECT_FALSE(fs::exists(root / "QB" / "LIB"));
}

TEST_F(DosDirectories, Refusals) {
    fs::create_directory(root / "THERE");
    host_file("FILE.TXT");
    struct Case {
        const char* what;
        std::uint8_t ah;
        const char* name;
        std::uint16_t error;
    };
    // Making answers 5 for a name that is taken, by a file or a directory. Removing and changing
    // answer 3 for a plain file just as for a missing name.
    const Case cases[] = {
        {"make existing", 0x39, "THERE", 5},
        {"make over a file", 0x39, "FILE.TXT", 5},
        {"make in missing parent", 0x39, "NONE\\SUB", 3},
        {"remove missing", 0x3A, "NONE", 3},
        {"remove a file", 0x3A, "FILE.TXT", 3},
        {"remove the root", 0x3A, "\\", 5},
        {"change to missing", 0x3B, "NONE", 3},
        {"change to a file", 0x3B, "FILE.TXT", 3},
        {"change on unmapped drive", 0x3B, "Q:\\", 3},
    };
    for (const auto& c : cases) {
        const auto r = named(c.ah, c.name);
        EXPECT_TRUE(r.carry) << c.what;
        EXPECT_EQ(r.ax, c.error) << c.what;
    }
    // None of the refused changes may have moved the current directory.
    EXPECT_EQ(current_directory(), "");
    // The current directory itself cannot go.
    EXPECT_FALSE(named(0x3B, "THERE").carry);
    // The leading backslash is needed: THERE is current now, so the bare name would be looked up
    // inside itself.
    auto r = named(0x3A, "\\THERE");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x10);
}

TEST_F(DosDirectories, DirectoryPathsStopAtSixtyThreeCharacters) {
    // Seven levels of 8 characters and their backslashes: 62 characters.
    std::string path;
    // The first round adds 8 characters and the six others 9 each with the backslash: 8 + 6 * 9 =
    // 62.
    for (int i = 0; i < 7; ++i) {
        // The std::string in the middle keeps this a joining of text; a literal plus a char would
        // be pointer arithmetic.
        path += (i ? "\\" : "") + std::string("ABCDEFG") + char('0' + i);
        ASSERT_FALSE(named(0x39, path).carry) << path;
    }
    const auto r = named(0x39, path + "\\X");  // 64 characters: too long
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 3);
    EXPECT_FALSE(named(0x3B, path).carry);
    EXPECT_EQ(current_directory().size(), 62u);
}

TEST_F(DosDirectories, EachDriveHasItsOwnCurrentDirectory) {
    TempDir d;
    fs::create_directory(d.path / "TEMP");
    machine::MachineConfig c;
    c.drives = {{'C', root.string(), ""}, {'D', d.path.string(), ""}};
    machine::Machine two(c);
    auto call = [&](std::uint8_t ah, std::string_view name, std::uint8_t dl = 0) {
        for (std::size_t i = 0; i <= name.size(); ++i)
            two.memory().write8(data, static_cast<std::uint16_t>(name_at + i),
                                i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
        machine::Registers r;
        r.set_ah(ah);
        r.ds = data;
        r.dx = name_at;  // low byte 0: DL for the functions that take a drive
        // DL goes in after DX, or the address would overwrite the drive number.
        r.set_dl(dl);
        r.si = buffer_at;
        two.interrupt(0x21, r);
        return r;
    };
    EXPECT_EQ(call(0x19, "").al(), 2);           // C: is current
    EXPECT_FALSE(call(0x3B, "D:\\TEMP").carry);  // D:'s directory changes, the drive does not
    EXPECT_EQ(call(0x19, "").al(), 2);
    // 47h counts drives from 1, so 4 is D:, while 19h and 0Eh count from 0 and call the same drive
    // 3.
    EXPECT_FALSE(call(0x47, "", 4).carry);
    EXPECT_EQ(two.memory().read8(data, buffer_at), 'T');
    call(0x47, "", 3);
    EXPECT_EQ(two.memory().read8(data, buffer_at), 0);
    // Select D:, which reports the number of drive letters.
    EXPECT_EQ(call(0x0E, "", 3).al(), 5);
    EXPECT_EQ(call(0x19, "").al(), 3);
    // A drive that is not mapped is not selected; 47h on it is an invalid drive.
    call(0x0E, "", 7);
    EXPECT_EQ(call(0x19, "").al(), 3);
    const auto r = call(0x47, "", 8);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x0F);
}

TEST_F(DosDirectories, FreeSpaceAsALargeDiskReportsIt) {
    const auto r = plain(0x36, 0);
    EXPECT_EQ(r.cx, 512);
    // A power of two has a single bit set, so n & (n - 1) is 0: 8 & 7 is 0, but 12 & 11 is 8.
    EXPECT_TRUE(r.ax >= 1 && r.ax <= 64 && (r.ax & (r.ax - 1)) == 0) << r.ax;
    EXPECT_LE(r.dx, 65525);
    EXPECT_LE(r.bx, r.dx);
    // The largest values allowed above give 65525 * 64 * 512 = 2147123200, just under 80000000h.
    // The 64-bit factor keeps a value out of range from overflowing the product.
    EXPECT_LT(std::uint64_t{r.bx} * r.ax * r.cx, 0x80000000u);
    EXPECT_LT(std::uint64_t{r.dx} * r.ax * r.cx, 0x80000000u);
    EXPECT_EQ(plain(0x36, 3).ax, r.ax);    // 3 = C:
    EXPECT_EQ(plain(0x36, 1).ax, 0xFFFF);  // A: is not mapped
    EXPECT_EQ(plain(0x36, 27).ax, 0xFFFF);
}

TEST_F(DosDirectories, DateAndVersion) {
    // Monday 15 January 2024, noon local time.
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0; tm_isdst = -1 lets mktime work out daylight
    // saving itself.
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::time_t monday = std::mktime(&tm);
    dos().set_clock([&] { return monday; });
    auto r = plain(0x2A);
    EXPECT_EQ(r.cx, 2024);
    EXPECT_EQ(r.dh(), 1);
    EXPECT_EQ(r.dl(), 15);
    EXPECT_EQ(r.al(), 1);
    dos().set_clock([&] { return monday - 86400; });
    EXPECT_EQ(plain(0x2A).al(), 0);  // Sunday

    r = plain(0x30);
    EXPECT_EQ(r.al(), 5);
    EXPECT_EQ(r.ah(), 0);
    machine::MachineConfig c;
    c.drives = {};
    c.dos_version_major = 3;
    c.dos_version_minor = 30;
    machine::Machine old(c);
    machine::Registers v;
    v.ax = 0x3000;
    old.interrupt(0x21, v);
    EXPECT_EQ(v.al(), 3);
    // The minor version is a plain binary number: 3.30 comes back as 30, not as 3.
    EXPECT_EQ(v.ah(), 30);
}

TEST_F(DosDirectories, TransferAreaDefaultsToTheProgramPrefix) {
    auto r = plain(0x2F);
    EXPECT_EQ(r.es, machine::memory_map::psp_segment);
    EXPECT_EQ(r.bx, 0x80);
}

}  // namespace
}  // namespace qbcall::testing
