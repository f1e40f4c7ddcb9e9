// The output buffer of a sequential file: PRINT # and WRITE # fill it, DOS
// is written when it is full, on CLOSE and before whatever must see the file
// as DOS has it; a full disk is the error of the statement whose write
// reached DOS, and no byte DOS took or the program ended with is lost.
#include <gtest/gtest.h>

#include <cerrno>

#include "host/basic/program.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/files/files_fixture.hpp"
#include "tests/machine/host_faults.hpp"

using namespace qbcall;
using host::basic::RunStatus;
using qbcall::testing::HostFaults;
using qbcall::testing::HostOp;

namespace {

class FileBuffers : public qbcall::testing::FilesTest {
protected:
    host::basic::RunResult run(std::string_view source) {
        return host::basic::run_source(caller, source, "T.BAS", {});
    }
    std::string screen() { return testing_support::screen_text(m); }
};

// "line0001\r\n" ... as `count` PRINT #s of a numbered line leave them.
std::string numbered(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
        const std::string n = std::to_string(k);
        text += "line" + std::string(4 - n.size(), '0') + n + "\r\n";
    }
    return text;
}

struct BufferCase {
    const char* name;
    const char* open;  // the OPEN statement's tail after the file name
    int writes;        // DOS writes the 300 lines (3000 bytes) take
};

class BufferSizes : public FileBuffers, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferSizes, WriteDosWhenFullAndLeaveTheSameBytes) {
    auto& faults = HostFaults::install(m.dos());
    const auto result = run(std::string("OPEN \"OUT.TXT\" ") + GetParam().open +
                            "\nFOR i = 1 TO 300: PRINT #1, \"line\"; RIGHT$(\"000\" + MID$(STR$(i), 2), 4)\n"
                            "NEXT\nCLOSE #1");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(host_content("OUT.TXT"), numbered(300));
    EXPECT_EQ(faults.count(HostOp::write), static_cast<unsigned>(GetParam().writes));
}

const BufferCase buffer_cases[] = {
    {"default_512", "FOR OUTPUT AS #1", 6},          // 5 full buffers and the rest at CLOSE
    {"len_1000", "FOR OUTPUT AS #1 LEN = 1000", 3},  // exactly full three times
    {"len_7", "FOR OUTPUT AS #1 LEN = 7", 429},      // 428 full and 4 bytes at CLOSE
    {"append", "FOR APPEND AS #1 LEN = 2048", 2},
};

INSTANTIATE_TEST_SUITE_P(Basic, BufferSizes, ::testing::ValuesIn(buffer_cases),
                         [](const ::testing::TestParamInfo<BufferCase>& i) {
                             return std::string(i.param.name);
                         });

// Each statement that looks at the file through DOS finds the bytes PRINT #
// put in the buffer: LOF, LOC, SEEK, FILEATTR, a second OPEN, a library CALL
// (here FREAD on the handle of a second file number), CALL INTERRUPT.
TEST_F(FileBuffers, StatementsThatReachDosSeeEveryByteWritten) {
    const auto result =
        run("OPEN \"LOG.TXT\" FOR OUTPUT AS #1\n"
            "PRINT #1, \"abc\": PRINT LOF(1);\n"
            "PRINT #1, \"de\";: PRINT LOC(1); SEEK(1);\n"
            "OPEN \"LOG.TXT\" FOR INPUT AS #2: LINE INPUT #2, a$: PRINT a$\n"
            "PRINT #1, \"fgh\"\n"
            "h% = FILEATTR(2, 2): b$ = SPACE$(5)\n"
            "CALL FREAD(h%, SADD(b$), 5, got%, st%): PRINT b$; got%\n"
            "PRINT #1, \"ij\";\n"
            "TYPE RegType\n ax AS INTEGER\n bx AS INTEGER\n cx AS INTEGER\n dx AS INTEGER\n bp AS INTEGER\n"
            " si AS INTEGER\n di AS INTEGER\n flags AS INTEGER\nEND TYPE\n"
            "DIM r AS RegType: r.ax = &H4202: r.bx = FILEATTR(2, 2): r.cx = 0: r.dx = 0\n"
            "CALL INTERRUPT(&H21, r, r): PRINT r.ax\n");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), " 5  0  8 abc\ndefgh 5\n 14");
    EXPECT_EQ(host_content("LOG.TXT"), "abc\r\ndefgh\r\nij");
}

// The run's end writes out what the files hold, whether the program ends
// with END, by running off its last line, or on an untrapped error.
TEST_F(FileBuffers, NothingIsLostWithoutClose) {
    const char* endings[] = {"END", "PRINT \"last\"", "ERROR 5"};
    for (const char* ending : endings) {
        const auto result =
            run(std::string("OPEN \"A.TXT\" FOR OUTPUT AS #1: OPEN \"B.TXT\" FOR OUTPUT AS #2\n"
                            "PRINT #1, \"one\": WRITE #2, \"two\", 2\n") +
                ending);
        EXPECT_EQ(result.status,
                  ending[0] == 'E' && ending[1] == 'R' ? RunStatus::runtime_error : RunStatus::ended)
            << ending;
        EXPECT_EQ(host_content("A.TXT"), "one\r\n") << ending;
        EXPECT_EQ(host_content("B.TXT"), "\"two\",2\r\n") << ending;
        EXPECT_EQ(open_handles(), 0) << ending;
    }
}

// A full disk. The host takes `chunk` bytes a write and refuses writes
// from the `full_from`th on (`times` of them). Each program traps the
// error and prints where it met it.
struct FullDiskCase {
    const char* name;
    std::size_t chunk;
    unsigned full_from, times;
    const char* source;
    const char* screen;
    const char* on_disk;
};

class FullDisk : public FileBuffers, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, IsTheErrorOfTheStatementWhoseWriteReachedDos) {
    const FullDiskCase& c = GetParam();
    auto& faults = HostFaults::install(m.dos());
    faults.limit_transfers(c.chunk);
    faults.fail(HostOp::write, c.full_from, ENOSPC, c.times);
    const auto result =
        run(std::string("ON ERROR GOTO full\n") + c.source + "\nEND\nfull: PRINT ERR; s: RESUME NEXT");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), c.screen);
    EXPECT_EQ(host_content("OUT.TXT"), c.on_disk);
    EXPECT_EQ(open_handles(), 0);
}

const FullDiskCase full_disk_cases[] = {
    // DOS takes 4 of the 10 bytes of the full buffer: the PRINT # that
    // filled it gets "Disk full"; the 6 refused stay in the buffer, and the
    // CLOSE writes them once there is room.
    {"print_that_fills_the_buffer", 4, 2, 1,
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1 LEN = 10\ns = 1: PRINT #1, \"abcdef\";\ns = 2: PRINT #1, "
     "\"ghijkl\";\n"
     "s = 3: CLOSE #1\nPRINT \"closed\"",
     " 61  2\nclosed", "abcdefghij"},
    // A disk that stays full: CLOSE reports it and closes the file all the
    // same (the next PRINT # finds no file 1); the bytes DOS took are kept.
    {"close_on_a_disk_that_stays_full", 3, 2, 1000,
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1\ns = 1: PRINT #1, \"12345\"\ns = 2: CLOSE #1\ns = 3: PRINT #1, \"x\"",
     " 61  2\n 52  3", "123"},
};

// A disk full at the last flush, once the program is over: the error of the
// END that ended it, or of no statement when the run went past its last
// line; never a place the program has not got.
TEST_F(FileBuffers, AFullDiskAtTheLastFlushIsTheEndsError) {
    auto& faults = HostFaults::install(m.dos());
    faults.fail_from(HostOp::write, 1, ENOSPC);
    const std::string writes = "OPEN \"OUT.TXT\" FOR OUTPUT AS #1\nPRINT #1, \"x\"\n";
    auto result = run(writes + "IF 1 THEN END");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_EQ(result.describe(), "T.BAS:3:11: Disk full (error 61)");
    result = run(writes + "x = 1");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_EQ(result.describe(), "T.BAS: Disk full (error 61)");
}

INSTANTIATE_TEST_SUITE_P(Basic, FullDisk, ::testing::ValuesIn(full_disk_cases),
                         [](const ::testing::TestParamInfo<FullDiskCase>& i) {
                             return std::string(i.param.name);
                         });

// The buffer lives in DGROUP's near heap: OPEN takes its bytes and CLOSE
// gives them back.
TEST_F(FileBuffers, TheBufferIsTakenFromTheDataSegment) {
    const auto result =
        run("a = FRE(\"\")\nOPEN \"OUT.TXT\" FOR OUTPUT AS #1 LEN = 4000\nb = FRE(\"\")\nCLOSE #1\nc = "
            "FRE(\"\")\n"
            "PRINT a - b; a - c");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), " 4000  0");
}

// A DOS device opened by its DOS name gets each PRINT # at once.
TEST_F(FileBuffers, DevicesAreNotHeldBack) {
    const auto result = run("OPEN \"CON\" FOR OUTPUT AS #1\nPRINT #1, \"first\"\nPRINT \"second\"");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), "first\nsecond");
}

// CHAIN keeps the file open; what the first program wrote is on the disk
// before the second starts, and the second writes on through a new buffer.
TEST_F(FileBuffers, ChainKeepsTheFileAndItsBytes) {
    host_file("NEXT.BAS",
              "OPEN \"OUT.TXT\" FOR INPUT AS #2: LINE INPUT #2, a$: PRINT a$\nPRINT #1, \"second\"\n");
    const auto result = run("OPEN \"OUT.TXT\" FOR OUTPUT AS #1\nPRINT #1, \"first\"\nCHAIN \"NEXT\"");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), "first");
    EXPECT_EQ(host_content("OUT.TXT"), "first\r\nsecond\r\n");
}

}  // namespace
