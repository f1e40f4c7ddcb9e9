// examples/dir.bas, the directory lister, on a drive of known files.
#include <fstream>
#include <sstream>

#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "host/key_script.hpp"
#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

// Lays out a directory of 27 entries, more than the 19 lines of a page, so that paging can be
// seen. The tests run the BASIC program with scripted keys and compare the rows of the text
// screen.
class DirExample : public FilesTest {
protected:
    void SetUp() override {
        for (int i = 1; i <= 25; ++i) {
            // The leading zero makes order by name the same as order by number, which the expected
            // rows rely on.
            const std::string file = "FILE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".TXT";
            host_file(file, std::string(static_cast<std::size_t>(i * 100), 'x'));
            set_host_time(file, 1995, 12, 25, 13, 45, 30);
        }
        fs::create_directory(root / "ADIR");
        set_host_time("ADIR", 1999, 1, 2, 3, 4, 6);
        host_file("BIG.DAT", std::string(70000, 'b'));
        set_host_time("BIG.DAT", 2001, 7, 4, 9, 5, 0);
        // Comes after the content is written, since a read-only file could refuse it. It gives the
        // R in the expected R--A.
        fs::permissions(root / "BIG.DAT", fs::perms::owner_read);
    }

    // The start of a row inside the window, as long as the text expected.
    static void expect_line(const std::string& row, std::string_view text) {
        const std::string frame = " \xBA";
        // Also stops a row shorter than the frame before the substr below could throw. It leaves
        // only this helper, and the test goes on.
        ASSERT_EQ(row.substr(0, frame.size()), frame) << row;
        EXPECT_EQ(row.substr(frame.size(), text.size()), text);
    }

    // Runs the program to its end and returns the screen it left. The machine is shared by all
    // runs in a test, but each run gets a new key script.
    std::vector<std::string> run(std::string_view keys, host::basic::RunResult& result) {
        m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
        const fs::path dir = fs::path(QBCALL_SOURCE_DIR) / "examples";
        // Reads a whole file, or gives nullopt if it cannot be opened. It also serves the files
        // that the program asks for by name.
        auto slurp = [](const fs::path& p) -> std::optional<std::string> {
            std::ifstream in(p, std::ios::binary);
            if (!in) return std::nullopt;
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        };
        result = host::basic::run_source(caller, *slurp(dir / "dir.bas"), "dir.bas",
                                         [&](const std::string& file) { return slurp(dir / file); });
        return host::basic::screen_rows(m);
    }
};

TEST_F(DirExample, FirstPageInABatchRunThenItEnds) {
    host::basic::RunResult result;
    const auto rows = run("", result);
    // The lister polls the keyboard until a key comes; a batch run whose
    // script is used up ends there, as a normal end.
    ASSERT_EQ(result.status, host::basic::RunStatus::keys_used_up) << result.describe();
    EXPECT_NE(result.describe().find("the key script is used up"), std::string::npos) << result.describe();
    EXPECT_NE(rows[1].find("C:\\  *.*"), std::string::npos) << rows[1];
    expect_line(rows[2], " ADIR         <DIR>       01/02/99  03:04  ----        ");
    expect_line(rows[3], " BIG.DAT           70000  07/04/01  09:05  R--A");
    expect_line(rows[4], " FILE01.TXT          100  12/25/95  13:45  ---A");
    // Rows 2 to 20 hold the 19 lines: the directory, BIG.DAT and FILE01 to FILE17.
    expect_line(rows[20], " FILE17.TXT         1700  12/");
    // The files add up to 100 * (1 + ... + 25) = 32500, plus 70000 for BIG.DAT. ADIR is listed but
    // not counted.
    EXPECT_NE(rows[22].find("26 files, 102500 bytes"), std::string::npos) << rows[22];
    EXPECT_NE(rows[22].find("KB free"), std::string::npos) << rows[22];
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(DirExample, PagesWithTheKeys) {
    host::basic::RunResult result;
    auto rows = run("{PgDn}", result);
    ASSERT_EQ(result.status, host::basic::RunStatus::keys_used_up) << result.describe();
    // 27 lines, 19 to a page: the last page starts at line 9.
    expect_line(rows[2], " FILE07.TXT    ");
    expect_line(rows[20], " FILE25.TXT    ");
    // The top line goes to 9, up to 7, to 1 because a page up stops at the start, then to 2, which
    // is BIG.DAT.
    rows = run("{End}{Up}{Up}{PgUp}{Down}", result);
    expect_line(rows[2], " BIG.DAT       ");
    // Had Home still been read, ADIR would be in this row.
    rows = run("{PgDn}{Esc}{Home}", result);  // Esc ends it before Home
    EXPECT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    expect_line(rows[2], " FILE07.TXT    ");
}

}  // namespace
}  // namespace qbcall::testing
