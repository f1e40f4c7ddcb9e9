// Function 60h: the one name every spelling of a file comes to.
#include <string>

#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

// Runs INT 21h function 60h through guest memory and returns the answer as a host string. A
// refusal comes back as text too, so a single column of the case table can hold both outcomes.
class DosTrueName : public DosTest {
protected:
    static constexpr std::uint16_t answer_at = 0x2000;
    // The true name, or "error N".
    std::string true_name(std::string_view name) { return true_name(m, name); }
    // Takes the machine as an argument so a test can ask one it built itself, not just the
    // fixture's m. DS:SI points at the name and ES:DI at the answer, both in the segment data.
    static std::string true_name(machine::Machine& on, std::string_view name) {
        // The loop goes one past the last character to store the terminating zero. Without it, the
        // tail of a longer name from an earlier call would be read as part of this one.
        for (std::size_t i = 0; i <= name.size(); ++i)
            on.memory().write8(data, static_cast<std::uint16_t>(name_at + i),
                               i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
        machine::Registers r;
        r.set_ah(0x60);
        r.ds = data;
        r.si = name_at;
        r.es = data;
        r.di = answer_at;
        on.interrupt(0x21, r);
        if (r.carry) return "error " + std::to_string(r.ax);
        std::string out;
        // Stops at the zero byte, or after 128 bytes if none turns up.
        for (std::uint16_t i = 0; i < 128; ++i) {
            const auto c = on.memory().read8(data, static_cast<std::uint16_t>(answer_at + i));
            if (c == 0) break;
            out += static_cast<char>(c);
        }
        return out;
    }
};

TEST_F(DosTrueName, EverySpellingComesToOneName) {
    host_file("Sub Dir/Long File Name.txt", "x");
    host_file("SUB/PLAIN.TXT", "y");
    // The link's target is relative to Sub Dir. Asked for LINK.TXT, the call must answer with the
    // target's alias, LONGFI~1.TXT.
    fs::create_symlink("Long File Name.txt", root / "Sub Dir" / "link.txt");
    ASSERT_FALSE(named(0x3B, "SUB").carry);  // current directory C:\SUB
    struct Case {
        const char* name;
        const char* true_name;
    };
    // NEWFILENAME.TEXT names no file, yet it gets an answer, cut to eight and three characters:
    // NEWFILEN.TEX. From C:\SUB the first .. reaches the root and the second has nowhere to go,
    // hence error 3.
    for (const Case c :
         {Case{"PLAIN.TXT", "C:\\SUB\\PLAIN.TXT"}, Case{"plain.txt", "C:\\SUB\\PLAIN.TXT"},
          Case{".\\PLAIN.TXT", "C:\\SUB\\PLAIN.TXT"}, Case{"..\\sub\\plain.txt", "C:\\SUB\\PLAIN.TXT"},
          Case{"c:/sub/./plain.txt", "C:\\SUB\\PLAIN.TXT"},
          Case{"\\SUBDIR~1\\LONGFI~1.TXT", "C:\\SUBDIR~1\\LONGFI~1.TXT"},
          Case{"\\SUBDIR~1\\LINK.TXT", "C:\\SUBDIR~1\\LONGFI~1.TXT"},
          Case{"NEWFILE.TXT", "C:\\SUB\\NEWFILE.TXT"}, Case{"NEWFILENAME.TEXT", "C:\\SUB\\NEWFILEN.TEX"},
          Case{"\\", "C:\\"}, Case{"con.txt", "C:/CON"}, Case{"\\SUB\\NUL", "C:/NUL"},
          Case{"..\\..", "error 3"}, Case{"NODIR\\X.TXT", "error 3"}, Case{"BAD|NAME", "error 2"},
          Case{"Q:\\X.TXT", "error 3"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(true_name(c.name), c.true_name);
    }
}

TEST_F(DosTrueName, FileOnTwoDrivesIsNamedOnTheDriveThatHoldsItMostClosely) {
    host_file("INNER/FILE.TXT", "x");
    machine::MachineConfig c;
    // E: is rooted inside C:'s tree, so one host file has a path on both drives. The deeper root
    // is expected to win, even for the directory that is E:'s root itself.
    c.drives = {{'C', root.string(), ""}, {'E', (root / "INNER").string(), ""}};
    machine::Machine two(c);
    EXPECT_EQ(true_name(two, "C:\\INNER\\FILE.TXT"), "E:\\FILE.TXT");
    EXPECT_EQ(true_name(two, "E:\\FILE.TXT"), "E:\\FILE.TXT");
    EXPECT_EQ(true_name(two, "C:\\INNER"), "E:\\");
}

}  // namespace
}  // namespace qbcall::testing
