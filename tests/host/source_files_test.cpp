// Reading programs and their $INCLUDE files: regular files of bounded size,
// read once; includes found through the machine's drives and nowhere else.
#include "host/source_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"
#include "tests/machine/dos_fixture.hpp"

using namespace qbcall;
using qbcall::testing::TempDir;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(ProgramFile, OnlyARegularFileWithinTheLimitIsRead) {
    TempDir dir;
    write(dir.path / "ok.bas", "PRINT 1\n");
    write(dir.path / "big.bas", std::string(1001, ' '));
    ::mkfifo((dir.path / "pipe.bas").c_str(), 0600);
    struct Case {
        fs::path path;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {dir.path / "ok.bas", ""},
        {dir.path, " is a directory, not a program"},
        {dir.path / "pipe.bas", " is not a regular file"},
        {"/dev/zero", " is not a regular file"},
        {dir.path / "big.bas", " is larger than 1000 bytes, the most a program may be"},
        {dir.path / "none.bas", "cannot read "},
    };
    for (const auto& c : cases) {
        const auto read = host::read_program_file(c.path, 1000);
        if (*c.error == 0) {
            ASSERT_TRUE(read.text) << c.path << ": " << read.error;
            EXPECT_EQ(*read.text, "PRINT 1\n");
        } else {
            EXPECT_FALSE(read.text) << c.path;
            EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
            EXPECT_NE(read.error.find(c.path.filename().string()), std::string::npos) << read.error;
        }
    }
}

TEST(ProgramFile, StandardInputIsHeldToTheLimit) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text(1001, 'x');
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    const auto read = host::read_program_input(fds[0], "<stdin>", 1000);
    ::close(fds[0]);
    EXPECT_FALSE(read.text);
    EXPECT_EQ(read.error, "<stdin> is larger than 1000 bytes, the most a program may be");
}

class IncludeFiles : public ::testing::Test {
protected:
    TempDir outside;
    TempDir root;
    std::unique_ptr<machine::Machine> machine;

    void SetUp() override {
        write(root.path / "progs" / "main.bas", "");
        write(root.path / "progs" / "Lib.Bi", "PRINT \"lib\"");
        write(root.path / "top.bi", "PRINT \"top\"");
        write(root.path / "d" / "other.bi", "PRINT \"other\"");
        write(root.path / "progs" / "big.bi", std::string(2000, ' '));
        write(outside.path / "secret.bi", "PRINT \"secret\"");
        fs::create_symlink(outside.path / "secret.bi", root.path / "progs" / "link.bi");
        fs::create_directories(root.path / "progs" / "sub.bi");
        machine = std::make_unique<machine::Machine>(machine::MachineConfig{
            .drives = {{'C', root.path.string(), ""}, {'D', (root.path / "d").string(), ""}}});
    }
};

TEST_F(IncludeFiles, TheProgramsDirectoryOnItsDriveIsFound) {
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "progs" / "main.bas"), "C:\\PROGS\\");
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "d" / "x.bas"),
              "C:\\D\\");  // the first drive that holds it
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "main.bas"), "C:\\");
    EXPECT_EQ(host::dos_directory_of(*machine, outside.path / "main.bas"), std::nullopt);
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "a long name" / "x.bas"), std::nullopt);
}

TEST_F(IncludeFiles, AreFoundAsDosFindsThemAndNothingOutsideTheDrives) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: not found
    };
    const Case cases[] = {
        {"LIB.BI", "PRINT \"lib\""},  // in the program's directory, whatever the case
        {"lib.bi", "PRINT \"lib\""},
        {"..\\TOP.BI", "PRINT \"top\""},
        {"\\TOP.BI", "PRINT \"top\""},  // from the root of the program's drive
        {"C:\\PROGS\\LIB.BI", "PRINT \"lib\""},
        {"D:OTHER.BI", "PRINT \"other\""},
        {"TOP.BI", nullptr},  // not beside the program
        {"..\\..\\..\\..\\..\\etc\\passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"link.bi", nullptr},  // a link to a file outside the drive
        {"sub.bi", nullptr},   // a directory
        {"E:\\X.BI", nullptr},
    };
    const auto load = host::dos_include_loader(
        *machine, host::dos_directory_of(*machine, root.path / "progs" / "main.bas"));
    for (const auto& c : cases) {
        const auto text = load(c.name);
        if (c.text == nullptr)
            EXPECT_FALSE(text) << c.name << " gave " << *text;
        else
            EXPECT_EQ(text, c.text) << c.name;
    }
    // Every handle the loader opened is closed again.
    for (std::uint16_t h = 5; h < 20; ++h)
        EXPECT_EQ(machine->dos().handles().get(h), nullptr) << "handle " << h;
}

TEST_F(IncludeFiles, DevicesAndLargeFilesAreRefusedByName) {
    const auto load = host::dos_include_loader(*machine, std::string("C:\\PROGS\\"), 1000);
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"CON", "CON is a device, not a file"},
        {"nul.bi", "nul.bi is a device, not a file"},
        {"BIG.BI", "BIG.BI is larger than 1000 bytes, the most an included file may be"},
    };
    for (const auto& c : cases) {
        try {
            load(c.name);
            ADD_FAILURE() << c.name << " was read";
        } catch (const host::basic::IncludeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The program's compile reports it at the metacommand.
    frame::Library lib(*machine, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller, "PRINT 1\n'$INCLUDE: 'CON'\n", "T.BAS", load);
    EXPECT_EQ(result.describe(), "T.BAS:2:1: CON is a device, not a file");
}

TEST_F(IncludeFiles, WithoutAProgramDirectoryTheCurrentDirectoryIsUsed) {
    const auto load = host::dos_include_loader(*machine, std::nullopt);
    EXPECT_EQ(load("top.bi"), "PRINT \"top\"");
    EXPECT_EQ(load("progs\\lib.bi"), "PRINT \"lib\"");
    EXPECT_FALSE(load("lib.bi"));
}
