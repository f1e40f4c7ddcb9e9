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

// Parent folders are created first because std::ofstream makes none, and a file it can't open
// would fail silently here. Binary mode keeps line ends and high bytes as given. The temporary
// stream closes at the end of the statement, so the file is complete when write returns.
void write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

// The pipe and /dev/zero are here because reading them as ordinary files would go wrong: opening a
// pipe without a writer normally blocks, and /dev/zero has no end. A test run that hangs here
// points to a missing check of the file's kind.
TEST(ProgramFile, OnlyARegularFileWithinTheLimitIsRead) {
    TempDir dir;
    write(dir.path / "ok.bas", "PRINT 1\n");
    // One byte over the limit of 1000 passed below, the smallest size that must be refused.
    write(dir.path / "big.bas", std::string(1001, ' '));
    ::mkfifo((dir.path / "pipe.bas").c_str(), 0600);
    struct Case {
        fs::path path;
        // A fragment looked for inside the message, not the whole of it, since the messages also
        // hold the temporary path.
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
            // Whatever the reason, the message must also name the file. For the directory case
            // this is the last part of the temporary directory's own path.
            EXPECT_NE(read.error.find(c.path.filename().string()), std::string::npos) << read.error;
        }
    }
}

TEST(ProgramFile, StandardInputIsHeldToTheLimit) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The text is written before anything reads it, so it has to fit in the pipe's buffer. 1001
    // bytes do; a much larger text would block the write below.
    const std::string text(1001, 'x');
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    // The write end is already closed, so a reader that goes on to the end gets end of file
    // instead of waiting. "<stdin>" is only the name to show, and it opens the message.
    const auto read = host::read_program_input(fds[0], "<stdin>", 1000);
    ::close(fds[0]);
    EXPECT_FALSE(read.text);
    EXPECT_EQ(read.error, "<stdin> is larger than 1000 bytes, the most a program may be");
}

// Lays out two drives, a project folder, two include folders and one folder that belongs to none
// of them. Each file's text says where it lies, so a test can tell which of several files with the
// same name was chosen.
class IncludeFiles : public ::testing::Test {
protected:
    TempDir outside;
    TempDir root;
    TempDir project;  // the project's own QBLIB.BI and QB.BI
    TempDir inc1;     // folders given with --include
    TempDir inc2;
    // Declared after the folders, so it is destroyed before them and its drives never outlive the
    // directories they stand on.
    std::unique_ptr<machine::Machine> machine;

    void SetUp() override {
        write(root.path / "progs" / "main.bas", "");
        // The mixed case on disk is deliberate: the tests ask for LIB.BI and lib.bi, and on a
        // case-sensitive host neither would open under that spelling.
        write(root.path / "progs" / "Lib.Bi", "PRINT \"lib\"");
        write(root.path / "progs" / "qb.bi", "PRINT \"local qb\"");
        // Includes a name that exists only beside it. The same pair stands in inc1/deep with
        // another text, so a wrong folder shows up either as not found or as the wrong sib.
        write(root.path / "progs" / "inner" / "nest.bi", "'$INCLUDE: 'sib.bi'");
        write(root.path / "progs" / "inner" / "sib.bi", "PRINT \"inner sib\"");
        write(root.path / "top.bi", "PRINT \"top\"");
        write(root.path / "d" / "other.bi", "PRINT \"other\"");
        // 2000 bytes, over the 1000 that DevicesAndLargeFilesAreRefusedByName gives its loader as
        // the limit.
        write(root.path / "progs" / "big.bi", std::string(2000, ' '));
        write(outside.path / "secret.bi", "PRINT \"secret\"");
        // The link lies on drive C but its target does not, so a lookup that checks only the
        // link's own path would let the file through. inc2 gets the same link, to check the
        // include folders too.
        fs::create_symlink(outside.path / "secret.bi", root.path / "progs" / "link.bi");
        fs::create_directories(root.path / "progs" / "sub.bi");
        write(project.path / "qblib.bi", "PRINT \"project qblib\"");
        write(project.path / "qb.bi", "PRINT \"project qb\"");
        // inc2 has the same name in lower case, so the text found shows whether the folders are
        // searched in the order given.
        write(inc1.path / "Shared.BI", "PRINT \"inc1 shared\"");
        write(inc1.path / "deep" / "nest.bi", "'$INCLUDE: 'sib.bi'");
        write(inc1.path / "deep" / "sib.bi", "PRINT \"deep sib\"");
        write(inc2.path / "shared.bi", "PRINT \"inc2 shared\"");
        write(inc2.path / "only2.bi", "PRINT \"inc2 only\"");
        fs::create_symlink(outside.path / "secret.bi", inc2.path / "link.bi");
        // D: stands on a folder inside C:, so a file there has two DOS names, such as D:\OTHER.BI
        // and C:\D\OTHER.BI.
        machine = std::make_unique<machine::Machine>(machine::MachineConfig{
            .drives = {{'C', root.path.string(), ""}, {'D', (root.path / "d").string(), ""}}});
    }

    // The directory is the DOS one of the including program, looked in before the current
    // directory. std::nullopt means the program has none on any drive.
    host::basic::IncludeLoader loader(std::optional<std::string> directory = "C:\\PROGS\\") {
        return host::include_loader(*machine, std::move(directory),
                                    host::IncludeSearch{project.path, {inc1.path, inc2.path}});
    }
};

// The text of a file a loader finds (nullopt when it is not found), and
// the name it gives the file.
struct Found {
    std::optional<std::string> text;
    std::string name;
};

// Folds both ways of not finding a file, an empty result and a "File not found" error, into an
// empty Found. A test of a name that must not be found can then check text alone. `from` is the
// name an earlier load gave the including file, empty for the program itself.
Found find(const host::basic::IncludeLoader& load, const std::string& name, const std::string& from = "") {
    try {
        auto f = load(host::basic::IncludeRequest{name, from});
        if (!f) return {};
        return {f->text, f->name};
    } catch (const host::basic::IncludeError& e) {
        // Only this message counts as not found. A refusal for another reason, such as a device or
        // a file too large, is thrown on, so it can't pass for a missing file.
        if (std::string_view(e.what()).starts_with("File not found: ")) return {};
        throw;
    }
}

TEST_F(IncludeFiles, TheProgramsDirectoryOnItsDriveIsFound) {
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "progs" / "main.bas"), "C:\\PROGS\\");
    // Neither this x.bas nor the main.bas directly in the root was created, so the answer comes
    // from the directory and doesn't need the program to exist.
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "d" / "x.bas"),
              "C:\\D\\");  // the first drive that holds it
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "main.bas"), "C:\\");
    EXPECT_EQ(host::dos_directory_of(*machine, outside.path / "main.bas"), std::nullopt);
    // "a long name" has spaces and eleven characters, so it does not fit an 8.3 DOS name.
    EXPECT_EQ(host::dos_directory_of(*machine, root.path / "a long name" / "x.bas"), std::nullopt);
}

TEST_F(IncludeFiles, AreFoundAsDosFindsThemAndNothingOutsideTheDrivesAndFolders) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: not found
        // A value starting with C: or D: is compared whole. Any other is the end of a host path,
        // checked after a slash, because the temporary folder in front of it differs from run to
        // run.
        const char* found_as = "";
    };
    const Case cases[] = {
        // The program's directory, whatever the case; then the current directory (C:\).
        {"LIB.BI", "PRINT \"lib\"", "C:\\PROGS\\LIB.BI"},
        {"lib.bi", "PRINT \"lib\"", "C:\\PROGS\\LIB.BI"},
        {"TOP.BI", "PRINT \"top\"", "C:\\TOP.BI"},
        {"..\\TOP.BI", "PRINT \"top\"", "C:\\TOP.BI"},
        {"\\TOP.BI", "PRINT \"top\"", "C:\\TOP.BI"},  // from the root of the program's drive
        {"C:\\PROGS\\LIB.BI", "PRINT \"lib\"", "C:\\PROGS\\LIB.BI"},
        {"D:OTHER.BI", "PRINT \"other\"", "D:\\OTHER.BI"},
        // The project's own two, named bare, come first; written as a path, the local one.
        {"QB.BI", "PRINT \"project qb\"", "qb.bi"},
        {"QBLIB.BI", "PRINT \"project qblib\"", "qblib.bi"},
        {".\\QB.BI", "PRINT \"local qb\"", "C:\\PROGS\\QB.BI"},
        // The --include folders, in order, found as DOS would find them there.
        {"shared.bi", "PRINT \"inc1 shared\"", "Shared.BI"},
        {"ONLY2.BI", "PRINT \"inc2 only\"", "only2.bi"},
        {"DEEP\\SIB.BI", "PRINT \"deep sib\"", "deep/sib.bi"},
        // Nothing beyond them.
        {"OTHER.BI", nullptr},  // on D:, but neither beside the program nor current
        {"..\\..\\..\\..\\..\\etc\\passwd", nullptr},
        {"/etc/passwd", nullptr},
        {"link.bi", nullptr},  // a link out of the drive, and out of the folder inc2
        {"..\\secret.bi", nullptr},
        {"sub.bi", nullptr},  // a directory
        {"E:\\X.BI", nullptr},
        {"C:\\SHARED.BI", nullptr},  // a DOS path is looked for on the drives only
    };
    const auto load = loader();
    for (const auto& c : cases) {
        const auto f = find(load, c.name);
        if (c.text == nullptr) {
            // The dereference is safe from an empty optional: the message is built only when the
            // check fails, which means that text holds a value.
            EXPECT_FALSE(f.text) << c.name << " gave " << *f.text;
            continue;
        }
        // Compares the optional itself, so a file not found fails the check instead of being
        // dereferenced.
        EXPECT_EQ(f.text, c.text) << c.name;
        // Named where it was found: its DOS true name, or its host path in a folder.
        if (std::string_view(c.found_as).starts_with("C:") || std::string_view(c.found_as).starts_with("D:"))
            EXPECT_EQ(f.name, c.found_as) << c.name;
        else
            EXPECT_TRUE(f.name.ends_with(std::string("/") + c.found_as)) << c.name << " named " << f.name;
    }
    // Every handle the loader opened is closed again.
    for (std::uint16_t h = 5; h < 20; ++h)
        EXPECT_EQ(machine->dos().handles().get(h), nullptr) << "handle " << h;
}

TEST_F(IncludeFiles, AnIncludedFileIncludesFromItsOwnFolder) {
    const auto load = loader();
    // On a drive: C:\PROGS\INNER\NEST.BI includes its neighbour.
    const auto nest = find(load, "INNER\\NEST.BI");
    // ASSERT rather than EXPECT, because the name is the next lookup's `from`, and without it the
    // request would count as one from the program.
    ASSERT_TRUE(nest.text);
    EXPECT_EQ(nest.name, "C:\\PROGS\\INNER\\NEST.BI");
    EXPECT_EQ(find(load, "sib.bi", nest.name).text, "PRINT \"inner sib\"");
    EXPECT_FALSE(find(load, "sib.bi").text);  // the program's own folder has none
    // In an --include folder: deep/nest.bi includes deep/sib.bi.
    const auto deep = find(load, "deep\\nest.bi");
    ASSERT_TRUE(deep.text);
    // Here `from` is a host path rather than a DOS name, so the loader has to take both kinds of
    // name it hands out.
    EXPECT_EQ(find(load, "sib.bi", deep.name).text, "PRINT \"deep sib\"");
    // Through a whole compile: the two nested includes run.
    frame::Library lib(*machine, routines::registry());
    host::Caller caller(lib);
    // The second include is in upper case with a forward slash, while the file is deep/nest.bi on
    // disk. The source name passed on from file to file is now the compiler's work, not the
    // test's.
    const auto result = host::basic::run_source(
        caller, "'$INCLUDE: 'inner\\nest.bi'\n'$INCLUDE: 'DEEP/NEST.BI'\n", "T.BAS", load);
    EXPECT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
}

TEST_F(IncludeFiles, NotFoundSaysWhereItLooked) {
    const auto load = loader();
    // The end shared by all the expected messages: both include folders in their search order,
    // then the closing parenthesis.
    const std::string folders = ", " + inc1.path.string() + ", " + inc2.path.string() + ")";
    struct Case {
        const char* name;
        std::optional<std::string> directory;
        std::string from;
        // The DOS directories come first. The rows show that a directory equal to the current one
        // is listed once, and that an including file's own folder takes the place of the
        // program's.
        std::string looked;
    };
    const Case cases[] = {
        {"NONE.BI", "C:\\PROGS\\", "", "C:\\PROGS\\, C:\\" + folders},
        {"NONE.BI", "C:\\", "", "C:\\" + folders},  // the program's directory is the current one
        {"NONE.BI", std::nullopt, "", "C:\\" + folders},
        {"NONE.BI", "C:\\PROGS\\", "C:\\PROGS\\INNER\\NEST.BI", "C:\\PROGS\\INNER\\, C:\\" + folders},
    };
    for (const auto& c : cases) {
        const auto l = loader(c.directory);
        if (!c.from.empty()) find(l, "INNER\\NEST.BI");  // the loader knows the including file
        try {
            // Called directly and not through find, which would swallow the very message under
            // test.
            l(host::basic::IncludeRequest{c.name, c.from});
            ADD_FAILURE() << c.name << " was found";
        } catch (const host::basic::IncludeError& e) {
            EXPECT_EQ(std::string(e.what()), "File not found: NONE.BI (looked in " + c.looked) << c.from;
        }
    }
    // Without the project's file, its folder is named first.
    fs::remove(project.path / "qb.bi");
    try {
        // The loader was made before the file was removed and must still fall through to
        // C:\PROGS\QB.BI, so the project's file has to be looked for at each request, not once
        // when the loader is built.
        load(host::basic::IncludeRequest{"qb.bi", ""});
    } catch (const host::basic::IncludeError&) {
        ADD_FAILURE() << "the program's own qb.bi is the next place";
    }
    // With both copies gone the search runs to its end. The project folder is listed because qb.bi
    // is one of the two names looked for there; NONE.BI above did not list it.
    fs::remove(root.path / "progs" / "qb.bi");
    try {
        load(host::basic::IncludeRequest{"qb.bi", ""});
        ADD_FAILURE() << "qb.bi found";
    } catch (const host::basic::IncludeError& e) {
        EXPECT_EQ(std::string(e.what()), "File not found: qb.bi (looked in " + project.path.string() +
                                             ", C:\\PROGS\\, C:\\" + folders);
    }
}

TEST_F(IncludeFiles, DevicesAndLargeFilesAreRefusedByName) {
    write(inc1.path / "huge.bi", std::string(2000, ' '));
    // No project folder, one include folder, and a limit of 1000 bytes, so that big.bi on the
    // drive and huge.bi in the folder are both too large.
    const auto load = host::include_loader(*machine, std::string("C:\\PROGS\\"),
                                           host::IncludeSearch{{}, {inc1.path}}, 1000);
    struct Case {
        const char* name;
        // The whole message, which repeats the name as the request spelled it: BIG.BI, although
        // the file is big.bi on disk. As in DOS, a device name counts as one even with an
        // extension or a directory, as in nul.bi and deep\aux.
        const char* message;
    };
    const Case cases[] = {
        {"CON", "CON is a device, not a file"},
        {"nul.bi", "nul.bi is a device, not a file"},
        {"BIG.BI", "BIG.BI is larger than 1000 bytes, the most an included file may be"},
        {"huge.bi", "huge.bi is larger than 1000 bytes, the most an included file may be"},
        {"deep\\aux", "deep\\aux is a device, not a file"},
    };
    for (const auto& c : cases) {
        try {
            load(host::basic::IncludeRequest{c.name, ""});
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
    const auto load = host::include_loader(*machine, std::nullopt);
    EXPECT_EQ(find(load, "top.bi").text, "PRINT \"top\"");
    EXPECT_EQ(find(load, "progs\\lib.bi").text, "PRINT \"lib\"");
    // lib.bi lies in C:\PROGS, while the current directory is still C:\.
    EXPECT_FALSE(find(load, "lib.bi").text);
    // The same loader finds lib.bi after this, so the current directory is read at each request
    // and not kept from when the loader was made.
    ASSERT_TRUE(machine->dos().kernel().change_directory("PROGS").ok());
    EXPECT_EQ(find(load, "lib.bi").text, "PRINT \"lib\"");
}

// ---- the characters of a source ---------------------------------------------------

TEST(SourceCharacters, Utf8AndCodePage437AreBothReadAsCodePage437) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;  // code page 437
    };
    // Bytes that form valid UTF-8 are converted; others stay as they are. So C3 B6 becomes 94h,
    // while a lone 94h, no valid UTF-8, is kept. A full mark EF BB BF is dropped, but EF BB
    // followed by a space is ordinary text. A converted character may land on a control code: the
    // note sign becomes 0Dh without being a line end in the source.
    const Case cases[] = {
        {"ASCII", "PRINT 1\r\n", "PRINT 1\r\n"},
        {"UTF-8", "PRINT \"K\xC3\xB6ln \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\"\n",
         "PRINT \"K\x94ln \xC9\xCD\xBB\"\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFPRINT \"\xC3\xB6\"", "PRINT \"\x94\""},
        {"the mark alone", "\xEF\xBB\xBF", ""},
        {"ASCII with the mark", "\xEF\xBB\xBFPRINT 1", "PRINT 1"},
        {"code page 437", "PRINT \"K\x94ln \xC9\xCD\xBB\"\n", "PRINT \"K\x94ln \xC9\xCD\xBB\"\n"},
        {"code page 437 box", "\xDA\xC4\xC4\xBF\n\xB3  \xB3\n\xC0\xC4\xC4\xD9",
         "\xDA\xC4\xC4\xBF\n\xB3  \xB3\n\xC0\xC4\xC4\xD9"},
        {"a mark-like start in code page 437", "\xEF\xBB PRINT", "\xEF\xBB PRINT"},
        {"the glyphs of control codes", "a$ = \"\xE2\x98\xBA\xE2\x99\xAA\xE2\x8C\x82\"",
         "a$ = \"\x01\x0D\x7F\""},
        {"no-break space, Greek and maths", "\xC2\xA0\xCE\xB1\xC3\x9F\xCF\x80\xE2\x88\x9E\xC2\xB2",
         "\xFF\xE0\xE1\xE3\xEC\xFD"},
    };
    for (const auto& c : cases) {
        const auto read = host::to_code_page_437(c.bytes);
        EXPECT_FALSE(read.fault) << c.what << ": " << read.fault->message;
        EXPECT_EQ(read.text, c.text) << c.what;
    }
}

TEST(SourceCharacters, ACharacterWithoutACodeIsAFaultAtItsLineAndColumn) {
    struct Case {
        const char* what;
        std::string bytes;
        // Both count from 1, in characters and not bytes, and the mark is not counted. In the euro
        // row PRINT, the space and the quote take columns 1 to 7, "Köln" 8 to 11 and a space 12,
        // so the euro sign is at 13, though the ö takes two bytes.
        std::uint32_t line, column;
        const char* message;
        // The line as converted, with a question mark for the character at fault and without its
        // line end, CR included.
        std::string line_text;
    };
    // In the last row byte 94h would be fine in a file without the mark, which would be read as
    // code page 437. The mark rules that reading out, so the byte is a fault.
    const Case cases[] = {
        {"euro sign", "PRINT 1\nPRINT \"K\xC3\xB6ln \xE2\x82\xAC\"\r\nPRINT 2", 2, 13,
         "Character U+20AC (\xE2\x82\xAC) is not in code page 437", "PRINT \"K\x94ln ?\""},
        {"emoji after the mark", "\xEF\xBB\xBF' \xF0\x9F\x98\x80", 1, 3,
         "Character U+1F600 (\xF0\x9F\x98\x80) is not in code page 437", "' ?"},
        {"an invisible one is named only", "x = 1\xE2\x80\x8B", 1, 6,
         "Character U+200B is not in code page 437", "x = 1?"},
        {"not UTF-8 after the mark", "\xEF\xBB\xBFPRINT\n\"\x94\"", 2, 2,
         "Byte 94h is not UTF-8, which the byte-order mark at the start of the file says it is", "\"?\""},
    };
    for (const auto& c : cases) {
        const auto read = host::to_code_page_437(c.bytes);
        // The checks below dereference the fault, so the test has to stop here without one.
        ASSERT_TRUE(read.fault) << c.what;
        EXPECT_EQ(read.fault->line, c.line) << c.what;
        EXPECT_EQ(read.fault->column, c.column) << c.what;
        EXPECT_EQ(read.fault->message, c.message) << c.what;
        EXPECT_EQ(read.fault->line_text, c.line_text) << c.what;
    }
}

TEST_F(IncludeFiles, IncludedFilesAreReadAsProgramsAreAndTheirFaultsNamed) {
    // The ö is two bytes here and one in cp.bi. Both must become 94h for the program below to find
    // a$ equal to b$ and four characters long; otherwise its ERROR 5 keeps the run from ending
    // normally.
    write(inc1.path / "utf.bi", "a$ = \"K\xC3\xB6ln\"\n");
    write(inc1.path / "cp.bi", "b$ = \"K\x94ln\"\n");
    write(inc1.path / "bad.bi", "PRINT 1\n  c$ = \"\xE2\x82\xAC\"\n");
    frame::Library lib(*machine, routines::registry());
    host::Caller caller(lib);
    const auto load = loader();
    const auto ok = host::basic::run_source(
        caller, "'$INCLUDE: 'utf.bi'\n'$INCLUDE: 'cp.bi'\nIF a$ <> b$ OR LEN(a$) <> 4 THEN ERROR 5\n",
        "T.BAS", load);
    EXPECT_EQ(ok.status, host::basic::RunStatus::ended) << ok.describe();
    const auto bad = host::basic::run_source(caller, "PRINT 0\n'$INCLUDE: 'bad.bi'\n", "T.BAS", load);
    EXPECT_EQ(bad.status, host::basic::RunStatus::syntax_error);
    // The fault is placed in the included file, not in T.BAS. Two spaces, c$, a space, the equals
    // sign, a space and the quote fill columns 1 to 8, so the euro sign is at 9.
    EXPECT_EQ(bad.describe(), (inc1.path / "bad.bi").string() +
                                  ":2:9: Character U+20AC (\xE2\x82\xAC) is not in code page 437");
    EXPECT_EQ(bad.source_line, "  c$ = \"?\"");
}
