// Functions 41h (delete) and 56h (rename) on a drive holding the kinds of
// entry that trip them up: read-only and open files, a directory, an alias,
// links that stay on the drive and links that lead off it.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "machine/dos/beneath.hpp"
#include "tests/machine/dos_fixture.hpp"
#include "tests/machine/host_faults.hpp"

namespace qbcall::testing {
namespace {

using machine::dos::BeneathMethod;

class DosDeleteRename : public DosTest, public ::testing::WithParamInterface<BeneathMethod> {
protected:
    std::uint16_t open_handle = 0;

    void SetUp() override {
        dos().drives().set_method(GetParam());
        std::ofstream(outside.path / "secret.txt") << "secret";
        host_file("A.TXT", "a");
        host_file("RO.TXT", "ro");
        fs::permissions(root / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
        host_file("SUB/REAL.TXT", "real");
        fs::create_directory(root / "OTHER");
        host_file("long name.text", "long");
        host_file("OPEN.TXT", "open");
        fs::create_symlink(outside.path / "secret.txt", root / "LINK.TXT");
        fs::create_symlink("SUB/REAL.TXT", root / "INSIDE.TXT");
        fs::create_directory_symlink(outside.path, root / "OUT");
        open_handle = open("OPEN.TXT");
    }

    void TearDown() override {
        // Whatever DOS was asked, nothing outside the drive moved or changed.
        EXPECT_EQ(outside_files(), std::vector<std::string>{"secret.txt"});
        std::ifstream in(outside.path / "secret.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret");
    }

    std::vector<std::string> outside_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outside.path))
            names.push_back(e.path().filename().string());
        return names;
    }

    bool on_host(const std::string& rel) const {
        return fs::symlink_status(root / rel).type() != fs::file_type::not_found;
    }

    // Function 56h: DS:DX the old name, ES:DI the new one.
    machine::Registers rename(std::string_view from, std::string_view to) {
        constexpr std::uint16_t new_at = 0x0300;
        put_name(to, new_at);
        put_name(from);
        machine::Registers r;
        r.set_ah(0x56);
        r.ds = data;
        r.dx = name_at;
        r.es = data;
        r.di = new_at;
        return int21(r);
    }
};

struct DeleteCase {
    const char* name;
    std::uint16_t error;  // 0: deleted
    const char* host;     // the host entry the name reaches, gone or kept
};

TEST_P(DosDeleteRename, DeleteFollowsDosRules) {
    const DeleteCase cases[] = {
        {"A.TXT", 0, "A.TXT"},
        {"LONGNA~1.TEX", 0, "long name.text"},
        {"INSIDE.TXT", 0, "INSIDE.TXT"},  // the link goes; what it led to stays below
        {"sub\\real.txt", 0, "SUB/REAL.TXT"},
        {"MISSING.TXT", 2, ""},
        {"NODIR\\A.TXT", 3, ""},
        {"RO.TXT", 5, "RO.TXT"},
        {"OTHER", 5, "OTHER"},
        {"OPEN.TXT", 5, "OPEN.TXT"},
        {"NUL", 5, ""},
        {"*.TXT", 2, ""},
        {"LINK.TXT", 2, "LINK.TXT"},
        {"OUT\\SECRET.TXT", 3, ""},
        {"..\\SECRET.TXT", 3, ""},
    };
    for (const auto& c : cases) {
        const auto r = named(0x41, c.name);
        EXPECT_EQ(r.carry ? r.ax : 0, c.error) << c.name;
        if (*c.host) {
            EXPECT_EQ(on_host(c.host), c.error != 0) << c.name;
        }
    }
    // The open file can go once its handle is closed; the read-only one once writable.
    close(open_handle);
    EXPECT_FALSE(named(0x41, "OPEN.TXT").carry);
    EXPECT_FALSE(named(0x43, "RO.TXT", 1, 0).carry);
    EXPECT_FALSE(named(0x41, "RO.TXT").carry);
    EXPECT_FALSE(on_host("RO.TXT"));
    // A search no longer finds what was deleted.
    EXPECT_EQ(named(0x4E, "A.TXT").ax, 2);
}

struct RenameCase {
    const char* from;
    const char* to;
    std::uint16_t error;  // 0: renamed
    const char* host_from;
    const char* host_to;
};

TEST_P(DosDeleteRename, RenameFollowsDosRules) {
    const RenameCase cases[] = {
        {"A.TXT", "B.TXT", 0, "A.TXT", "B.TXT"},
        {"B.TXT", "OTHER\\B.TXT", 0, "B.TXT", "OTHER/B.TXT"},  // a file may move on its drive
        {"RO.TXT", "RO2.TXT", 0, "RO.TXT", "RO2.TXT"},         // read-only files too
        {"LONGNA~1.TEX", "short.txt", 0, "long name.text", "SHORT.TXT"},
        {"SHORT.TXT", "RO2.TXT", 5, "SHORT.TXT", ""},  // never over an existing name
        {"SHORT.TXT", "short.txt", 5, "SHORT.TXT", ""},
        {"OPEN.TXT", "SHUT.TXT", 5, "OPEN.TXT", "SHUT.TXT"},
        {"MISSING.TXT", "X.TXT", 2, "", "X.TXT"},
        {"SHORT.TXT", "NODIR\\X.TXT", 3, "SHORT.TXT", ""},
        {"SHORT.TXT", "D:X.TXT", 0x11, "SHORT.TXT", ""},
        {"SHORT.TXT", "X*.TXT", 3, "SHORT.TXT", ""},
        {"SHORT.TXT", "NUL", 5, "SHORT.TXT", ""},
        {"NUL", "X.TXT", 5, "", "X.TXT"},
        {"OTHER", "ELSE", 0, "OTHER", "ELSE"},  // a directory within its parent
        {"ELSE", "SUB\\ELSE", 5, "ELSE", "SUB/ELSE"},
        {"LINK.TXT", "MINE.TXT", 2, "LINK.TXT", "MINE.TXT"},
        {"SHORT.TXT", "OUT\\SHORT.TXT", 3, "SHORT.TXT", ""},
        {"SHORT.TXT", "..\\SHORT.TXT", 3, "SHORT.TXT", ""},
    };
    for (const auto& c : cases) {
        const auto r = rename(c.from, c.to);
        EXPECT_EQ(r.carry ? r.ax : 0, c.error) << c.from << " -> " << c.to;
        if (*c.host_from) {
            EXPECT_EQ(on_host(c.host_from), c.error != 0) << c.from;
        }
        if (*c.host_to) {
            EXPECT_EQ(on_host(c.host_to), c.error == 0) << c.to;
        }
    }
    EXPECT_EQ(host_content("ELSE/B.TXT"), "a");
    EXPECT_EQ(host_content("SHORT.TXT"), "long");
    // The current directory keeps its name.
    EXPECT_FALSE(named(0x3B, "ELSE").carry);
    EXPECT_EQ(rename("\\ELSE", "\\THIRD").ax, 5);
    EXPECT_TRUE(on_host("ELSE"));
}

TEST_P(DosDeleteRename, HostFailuresLeaveTheFile) {
    auto& faults = HostFaults::install(dos());
    faults.fail(HostOp::unlink, 1, EIO);
    faults.fail(HostOp::rename, 1, EIO);
    EXPECT_EQ(named(0x41, "A.TXT").ax, 5);
    EXPECT_EQ(rename("A.TXT", "B.TXT").ax, 5);
    EXPECT_EQ(host_content("A.TXT"), "a");
    EXPECT_FALSE(on_host("B.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Methods, DosDeleteRename,
                         ::testing::Values(BeneathMethod::kernel, BeneathMethod::walk),
                         [](const ::testing::TestParamInfo<BeneathMethod>& method) {
                             return method.param == BeneathMethod::kernel ? std::string("openat2")
                                                                          : std::string("walk");
                         });

// Two mapped drives: a rename from one to the other is "not same device"
// and leaves the file where it was.
TEST(DosRenameDrives, AcrossDrivesIsNotTheSameDevice) {
    TempDir temp;
    fs::create_directory(temp.path / "c");
    fs::create_directory(temp.path / "d");
    std::ofstream(temp.path / "c" / "A.TXT") << "a";
    machine::MachineConfig config;
    config.drives = {{'C', (temp.path / "c").string(), ""}, {'D', (temp.path / "d").string(), ""}};
    machine::Machine m{config};
    auto put = [&](std::uint16_t at, std::string_view text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            m.memory().write8(0x2000, static_cast<std::uint16_t>(at + i),
                              i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    };
    for (const char* to : {"D:\\A.TXT", "d:A.TXT"}) {
        put(0x100, "C:\\A.TXT");
        put(0x200, to);
        machine::Registers r;
        r.set_ah(0x56);
        r.ds = r.es = 0x2000;
        r.dx = 0x100;
        r.di = 0x200;
        m.interrupt(0x21, r);
        EXPECT_TRUE(r.carry) << to;
        EXPECT_EQ(r.ax, 0x11) << to;
    }
    EXPECT_TRUE(fs::exists(temp.path / "c" / "A.TXT"));
    EXPECT_FALSE(fs::exists(temp.path / "d" / "A.TXT"));
}

}  // namespace
}  // namespace qbcall::testing
