#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "machine/dos/beneath.hpp"
#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

using machine::dos::BeneathMethod;

// Every test runs with the kernel's beneath-resolution and with the walk
// that stands in for it on kernels without openat2.
class DosSafety : public DosTest, public ::testing::WithParamInterface<BeneathMethod> {
protected:
    void SetUp() override {
        dos().drives().set_method(GetParam());
        std::ofstream(outside.path / "secret.txt") << "secret";
        fs::create_directory(root / "SUB");
        host_file("SUB/REAL.TXT", "real");
    }
};

TEST_P(DosSafety, DotDotStopsAtTheRoot) {
    for (const char* name : {"..\\SECRET.TXT", "\\..\\X", "SUB\\..\\..\\X", "C:..", "SUB\\..\\.."}) {
        EXPECT_EQ(named(0x3D, name).ax, 3) << name;
        EXPECT_EQ(named(0x3C, name).ax, 3) << name;
        EXPECT_EQ(named(0x3B, name).ax, 3) << name;
        EXPECT_EQ(named(0x39, name).ax, 3) << name;
    }
    // Within the drive ".." is fine.
    close(open("SUB\\..\\SUB\\.\\REAL.TXT"));
}

TEST_P(DosSafety, LinksThatLeaveTheDriveAreRefused) {
    fs::create_symlink(outside.path / "secret.txt", root / "LINK.TXT");
    fs::create_directory_symlink(outside.path, root / "OUT");
    fs::create_symlink("../../" + outside.path.filename().string() + "/secret.txt", root / "SUB" / "UP.TXT");
    EXPECT_EQ(named(0x3D, "LINK.TXT").ax, 2);
    EXPECT_EQ(named(0x3D, "SUB\\UP.TXT").ax, 2);
    EXPECT_EQ(named(0x3D, "OUT\\SECRET.TXT").ax, 3);
    EXPECT_EQ(named(0x3B, "OUT").ax, 3);
    EXPECT_EQ(named(0x43, "LINK.TXT").ax, 2);
    // Create through the link neither follows it nor empties its target.
    EXPECT_EQ(named(0x3C, "LINK.TXT").ax, 5);
    std::ifstream in(outside.path / "secret.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "secret");
    // And a search does not show them.
    auto r = named(0x4E, "*.*", 0, 0x16);
    std::vector<std::string> seen;
    while (!r.carry) {
        std::string name;
        for (std::uint16_t i = 0; i < 13; ++i) {
            const auto c = m.memory().read8(machine::memory_map::psp_segment,
                                            static_cast<std::uint16_t>(0x80 + 0x1E + i));
            if (!c) break;
            name += static_cast<char>(c);
        }
        seen.push_back(name);
        r = plain(0x4F);
    }
    EXPECT_EQ(seen, std::vector<std::string>{"SUB"});
}

TEST_P(DosSafety, LinksThatStayOnTheDriveAreFollowed) {
    fs::create_symlink("SUB/REAL.TXT", root / "INSIDE.TXT");
    fs::create_symlink("../SUB/REAL.TXT", root / "SUB" / "AROUND.TXT");
    fs::create_directory_symlink("SUB", root / "ALSO");
    for (const char* name : {"INSIDE.TXT", "SUB\\AROUND.TXT", "ALSO\\REAL.TXT"}) {
        const auto h = open(name);
        EXPECT_EQ(read(h, 10), "real") << name;
        close(h);
    }
}

TEST_P(DosSafety, UnterminatedNamesStopAtThePathLimit) {
    // 200 letters and no zero: DOS gives up at its 128-byte limit.
    for (std::uint16_t i = 0; i < 200; ++i)
        m.memory().write8(data, static_cast<std::uint16_t>(name_at + i), 'A');
    machine::Registers r;
    r.ax = 0x3D00;
    r.ds = data;
    r.dx = name_at;
    EXPECT_EQ(int21(r).ax, 3);
    // A name running over the end of the segment wraps to its start and
    // never leaves the segment; the zero at offset 5 ends it.
    for (std::uint16_t i = 0xFFF0; i != 0x0005; ++i) m.memory().write8(data, i, 'B');
    m.memory().write8(data, 0x0005, 0);
    r = {};
    r.ax = 0x3D00;
    r.ds = data;
    r.dx = 0xFFF0;
    r = int21(r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);  // read as BBBBBBBB (cut to 8 characters), which does not exist
    r = {};
    r.ax = 0x3D00;
    r.ds = 0xFFFF;  // at the top of the 1 MiB, wrapping to linear 0
    r.dx = 0xFFF0;
    EXPECT_TRUE(int21(r).carry);
}

TEST_P(DosSafety, CharactersDosCannotHoldAreRefused) {
    host_file("ODD NAME.TXT", "o");
    for (const char* name :
         {"A<B.TXT", "A|B",
          "A\x01"
          "B",
          "\xE9T\xE9.TXT", "ODD NAME.TXT", "A\"B", "A+B", "SUB\\\\REAL.TXT", "\\\\host\\share"}) {
        const auto r = named(0x3D, name);
        EXPECT_TRUE(r.carry) << name;
        EXPECT_TRUE(r.ax == 2 || r.ax == 3) << name << " gave " << r.ax;
    }
    // A host path is just a DOS path below the root.
    EXPECT_EQ(named(0x3D, "/etc/passwd").ax, 3);
    EXPECT_EQ(named(0x3D, "C:/SUB/REAL.TXT").carry, false);
}

TEST_P(DosSafety, DeviceNamesAreDevicesNeverFiles) {
    host_file("nul", "host file named nul");
    host_file("SUB/con.txt", "host file named con.txt");
    for (const char* name : {"NUL", "nul.txt", "SUB\\NUL", "C:\\SUB\\NUL.DAT", "LPT1", "COM3.X", "AUX"}) {
        const auto h = open(name, 2);
        EXPECT_EQ(write(h, "swallowed").ax, 9) << name;
        EXPECT_EQ(read(h, 10), "") << name;
        close(h);
    }
    const auto h = create("NUL");
    write(h, "gone");
    close(h);
    EXPECT_EQ(host_content("nul"), "host file named nul");
    // The host files can still be reached, by their aliases.
    close(open("NUL~1"));
    close(open("SUB\\CON~1.TXT"));
    // A device in a missing directory, or a device as a directory, is a bad path.
    EXPECT_EQ(named(0x3D, "NODIR\\NUL").ax, 3);
    EXPECT_EQ(named(0x3D, "NUL\\X.TXT").ax, 3);
    EXPECT_EQ(named(0x39, "NUL").ax, 5);
}

TEST_P(DosSafety, ConsoleDeviceWritesThroughTheTeletype) {
    std::string shown;
    m.set_service(0x10, [&](machine::Registers& r) {
        if (r.ah() == 0x0E) shown += static_cast<char>(r.al());
    });
    const auto h = open("CON", 1);
    write(h, "Hi\r\n");
    close(h);
    write(1, "!");  // standard output
    EXPECT_EQ(shown, "Hi\r\n!");
}

TEST_P(DosSafety, OpenBeneathRefusesEveryWayOut) {
    fs::create_symlink("/etc", root / "ABS");
    fs::create_symlink("LOOP2", root / "LOOP1");
    fs::create_symlink("LOOP1", root / "LOOP2");
    const int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    struct Case {
        const char* path;
        int err;
    };
    for (const Case c : {Case{"..", EXDEV}, Case{"SUB/../..", EXDEV}, Case{"/etc/passwd", EXDEV},
                         Case{"ABS/passwd", EXDEV}, Case{"LOOP1", ELOOP}}) {
        errno = 0;
        const auto fd = machine::dos::open_beneath(dos().host(), dir, c.path, O_RDONLY, 0, GetParam());
        EXPECT_FALSE(fd) << c.path;
        EXPECT_EQ(errno, c.err) << c.path;
    }
    const auto fd =
        machine::dos::open_beneath(dos().host(), dir, "SUB/../SUB/REAL.TXT", O_RDONLY, 0, GetParam());
    EXPECT_TRUE(fd);
    ::close(dir);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, DosSafety,
                         ::testing::Values(BeneathMethod::kernel, BeneathMethod::walk),
                         [](const ::testing::TestParamInfo<BeneathMethod>& p) {
                             return p.param == BeneathMethod::kernel ? "kernel" : "walk";
                         });

}  // namespace
}  // namespace qbcall::testing
