// Where a BASIC program's storage lives: one 64 KiB data segment shared by
// the variables and static arrays (low), the string space (between) and the
// stack (at the top, 2 KiB unless CLEAR sets it), and what FRE, CLEAR and
// the '$DYNAMIC/'$STATIC metacommands make of it; dynamic numeric arrays in
// far blocks of conventional memory that DOS hands out, which VARSEG,
// DEF SEG, PEEK and BLOCKMOVE reach as on DOS.
#include <gtest/gtest.h>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/dos/dos.hpp"
#include "routines/registry.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

struct MemoryRun {
    host::basic::RunResult result;
    std::vector<std::string> rows;  // the screen's rows, trailing blank ones dropped
};

MemoryRun run(std::string_view source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    MemoryRun out;
    out.result = host::basic::run_source(caller, source, "M.BAS", {});
    out.rows = host::basic::screen_rows(m);
    while (!out.rows.empty() && out.rows.back().empty()) out.rows.pop_back();
    return out;
}

// The numbers a program printed, one PRINT line each.
std::vector<long> numbers(const MemoryRun& r) {
    std::vector<long> out;
    for (const auto& row : r.rows) out.push_back(std::stol(row));
    return out;
}

struct ScreenCase {
    const char* name;
    const char* source;
    const char* screen;  // rows joined by \n
};

class MemoryPrograms : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(MemoryPrograms, FinalScreen) {
    const auto out = run(GetParam().source);
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    std::string screen;
    for (std::size_t i = 0; i < out.rows.size(); ++i) screen += (i ? "\n" : "") + out.rows[i];
    EXPECT_EQ(screen, GetParam().screen);
}

const ScreenCase screen_cases[] = {
    // 35,000 bytes of static array beside a small program, strings still free.
    {"static_array_of_35000_bytes",
     "DIM big(17499) AS INTEGER\nbig(0) = 1: big(17499) = 9\nFOR i = 1 TO 20: s$ = s$ + STRING$(100, \"x\"): "
     "NEXT\n"
     "d& = VARPTR(big(17499)) - VARPTR(big(0)): IF d& < 0 THEN d& = d& + 65536\n"
     "PRINT big(0); big(17499); LEN(s$); d&",
     " 1  9  2000  34998"},
    {"stack_and_strings_follow_the_data",
     "DIM big(17499) AS INTEGER\na$ = \"x\"\nPRINT SADD(a$) > VARPTR(big(17499)); FRE(-2) < 2048", "-1 -1"},
    // CLEAR: numbers 0, strings "", static arrays zeroed and still there,
    // dynamic ones gone; the stack as CLEAR sets it.
    {"clear_resets_every_variable",
     "DIM s(3): n = 0: REDIM d(n)\nx = 5: t$ = \"text\": s(3) = 7: d(0) = 1\nCLEAR , , 4096\n"
     "PRINT x; LEN(t$); s(3); UBOUND(s)\nON ERROR GOTO gone\nPRINT d(0)\nEND\ngone: PRINT ERR: RESUME NEXT",
     " 0  0  0  3\n 9"},
    {"clear_forgets_gosub_returns",
     "ON ERROR GOTO oops\nGOSUB s\nPRINT \"back\"\nEND\ns: CLEAR\nRETURN\noops: PRINT ERR: END", " 3"},
    // '$DYNAMIC makes constant-bound arrays dynamic: REDIM and ERASE free them.
    {"dynamic_metacommand",
     "'$DYNAMIC\nDIM a(10)\na(10) = 4\nREDIM a(20)\nPRINT a(10); UBOUND(a)\nERASE a\n'$STATIC\nDIM "
     "b(2)\nb(2) = 3\n"
     "ERASE b\nPRINT b(2); UBOUND(b)",
     " 0  20\n 0  2"},
    // A shared dynamic array made in a SUB keeps its elements after the SUB
    // returns, whatever is allocated afterwards.
    // A dynamic array's segment is a DOS block of its own, outside DGROUP;
    // PEEK reaches its elements there, and BLOCKMOVE copies between it and
    // a static array in the data segment (elements passed by reference
    // travel through a copy in the data segment, and come back).
    {"dynamic_array_is_far_and_reachable",
     "DECLARE SUB BLOCKMOVE (fs%, fo%, ts%, tof%, n%, d%)\n"
     "n = 99: DIM f(n) AS INTEGER: DIM s(99) AS INTEGER\n"
     "FOR i = 0 TO 99: s(i) = i * 3: NEXT\n"
     "PRINT VARSEG(f(0)) <> VARSEG(s(0)); VARSEG(s(0)) = VARSEG(n); VARPTR(f(0)); VARPTR(f(1))\n"
     "BLOCKMOVE VARSEG(s(0)), VARPTR(s(0)), VARSEG(f(0)), VARPTR(f(0)), 200, 0\n"
     "DEF SEG = VARSEG(f(0))\n"
     "PRINT f(99); PEEK(VARPTR(f(50))); PEEK(VARPTR(f(50)) + 1)\n"
     "POKE VARPTR(f(2)), 7: DEF SEG\n"
     "BLOCKMOVE VARSEG(f(0)), VARPTR(f(0)), VARSEG(s(0)), VARPTR(s(0)), 6, 0\n"
     "PRINT s(2); f(2)",
     "-1 -1  0  2\n 297  150  0\n 7  7"},
    {"far_elements_by_reference",
     "DECLARE SUB Twice (v AS INTEGER)\nn = 5: DIM f(n) AS INTEGER: f(3) = 21\nTwice f(3)\nx% = 4: CALL "
     "SHIFTL(f(3), x%)\n"
     "SWAP f(3), f(4)\nREAD f(5)\nPRINT f(3); f(4); f(5)\nDATA 12\nSUB Twice (v AS INTEGER)\nv = v * 2\nEND "
     "SUB",
     " 0  672  12"},
    {"array_made_in_a_sub_outlives_it",
     "DECLARE SUB Make ()\nn = 0\nDIM SHARED a(n)\nMake\nREDIM c(200)\nc(5) = 1\nPRINT a(5)\n"
     "SUB Make\nREDIM a(100)\na(5) = 7\nEND SUB",
     " 7"},
};

INSTANTIATE_TEST_SUITE_P(Basic, MemoryPrograms, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(BasicMemory, FreCountsStringsStackAndWhatTheVariablesLeave) {
    const auto out =
        run("DECLARE SUB Inner ()\n"
            "PRINT FRE(\"\")\n"  // 0: all string space
            "a$ = STRING$(100, \"a\")\n"
            "PRINT FRE(\"\")\n"  // 1: less a block of 100 bytes and its header
            "a$ = STRING$(50, \"b\")\n"
            "PRINT FRE(0)\n"     // 2: counted as after compaction, not compacted
            "PRINT FRE(\"\")\n"  // 3: compacted: the same
            "PRINT FRE(-2)\n"    // 4: the stack at module level
            "Inner\n"
            "CLEAR , , 4096\n"
            "PRINT FRE(-2)\n"  // 6: the new stack
            "SUB Inner\n"
            "DIM i AS INTEGER, j AS LONG\n"
            "PRINT FRE(-2)\n"  // 5: less the call and the SUB's frame
            "END SUB\n");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    const auto n = numbers(out);
    ASSERT_EQ(n.size(), 7u);
    EXPECT_EQ(n[0] - n[1], 104);
    EXPECT_EQ(n[0] - n[2], 54);
    EXPECT_EQ(n[2], n[3]);
    EXPECT_EQ(n[4], 2048 - 128);    // the top 128 bytes are the library call's frame
    EXPECT_EQ(n[4] - n[5], 6 + 6);  // return address and frame pointer; an INTEGER and a LONG
    EXPECT_EQ(n[6], 4096 - 128);
    // The string space is what the data and the stack leave of 64 KiB.
    EXPECT_GT(n[0], 60000);
    EXPECT_LT(n[0], 65536 - 2048);
}

TEST(BasicMemory, DynamicArraysTakeAndGiveBackDosMemory) {
    const auto out =
        run("n = 16383: PRINT FRE(-1)\n"  // 0: all of the far heap
            "REDIM a(n) AS LONG\n"        // 65,536 bytes
            "PRINT FRE(-1)\n"             // 1
            "REDIM a(n \\ 2) AS LONG\n"   // replaced by half as much
            "PRINT FRE(-1)\n"             // 2
            "ERASE a\n"
            "PRINT FRE(-1)\n"          // 3: all of it again
            "PRINT SETMEM(-100000)\n"  // 4: the heap gives 100,000 bytes to DOS
            "PRINT FRE(-1)\n"          // 5
            "PRINT SETMEM(0)\n");      // 6
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    const auto n = numbers(out);
    ASSERT_EQ(n.size(), 7u);
    // The far heap is DOS's free memory, 4000h to A000h.
    EXPECT_EQ(n[0], (0xA000 - 0x4000) * 16);
    EXPECT_EQ(n[0] - n[1], 65536 + 16);  // the block and its DOS header
    EXPECT_EQ(n[0] - n[2], 32768 + 16);
    EXPECT_EQ(n[3], n[0]);
    EXPECT_EQ(n[4], n[0] - 100000);
    EXPECT_EQ(n[5], n[4]);
    EXPECT_EQ(n[6], n[4]);
}

TEST(BasicMemory, ArraysOfAProcedureAreFarAndGoneWhenItReturns) {
    const auto out =
        run("DECLARE SUB S ()\nbefore& = FRE(-1)\nS\nPRINT FRE(-1) = before&\n"
            "SUB S\nDIM x(999) AS DOUBLE\nx(999) = 2.5\nPRINT VARSEG(x(0)) <> VARSEG(y); x(999); "
            "FRE(-1)\nEND SUB");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(out.rows[0], "-1  2.5  385200");  // 393,216 less 8,000 bytes and the DOS header
    EXPECT_EQ(out.rows[1], "-1");
}

TEST(BasicMemory, TheRunGivesItsBlocksBackToDos) {
    // Two programs on one machine: the second finds all the memory the
    // first held, though the first ended on an error with its arrays made.
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto first = host::basic::run_source(caller, "n = 9999: DIM a(n), b(n)\nERROR 5", "A.BAS", {});
    EXPECT_EQ(first.status, RunStatus::runtime_error);
    EXPECT_EQ(m.dos().memory_arena().largest_free(), 0xA000 - 0x4000);
}

TEST(BasicMemory, FarArraysPastTheHeapAreOutOfMemory) {
    // An array of 64 KiB REDIMmed again and again: the old block goes back
    // before the new one is taken, so it never runs out.
    const auto again = run("FOR k = 1 TO 20\nREDIM a(32767) AS INTEGER\nNEXT\nPRINT UBOUND(a)");
    ASSERT_EQ(again.result.status, RunStatus::ended) << again.result.describe();
    ASSERT_EQ(again.rows.size(), 1u);
    EXPECT_EQ(again.rows[0], " 32767");
    // Arrays of 64 KiB held at once: five fit in DOS's 384 KiB, the sixth
    // does not; one past a segment's 64 KiB never does.
    const auto held =
        run("ON ERROR GOTO full\nn = 32767\nDIM a%(n), b%(n), c%(n), d%(n), e%(n), f%(n)\n"
            "PRINT \"all\"\nEND\nfull: PRINT ERR; UBOUND(e%); FRE(-1) < 65536\nRESUME NEXT");
    ASSERT_EQ(held.result.status, RunStatus::ended) << held.result.describe();
    ASSERT_EQ(held.rows.size(), 2u);
    EXPECT_EQ(held.rows[0], " 7  32767 -1");
    EXPECT_EQ(held.rows[1], "all");
    const auto wide = run("n = 32767: DIM a!(n)");
    EXPECT_EQ(wide.result.describe(), "M.BAS:1:16: Out of memory (error 7)");
}

TEST(BasicMemory, StringSpaceGrowsAsTheVariablesTakeLess) {
    const auto small = numbers(run("PRINT FRE(\"\")"));
    const auto large = numbers(run("DIM x(999) AS INTEGER\nPRINT FRE(\"\")"));
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(small[0] - large[0], 2000);
}

TEST(BasicMemory, ClearSetsTheStackThatRecursionUses) {
    // The depth a recursive SUB reaches before "Out of stack space" grows
    // with the stack CLEAR gives it.
    auto depth = [](const char* clear) {
        const auto out =
            run(std::string("DECLARE SUB R ()\n") + clear +
                "\nON ERROR GOTO full\nR\nfull: PRINT d; ERR\nEND\nSUB R\nSHARED d\nd = d + 1\nR\nEND SUB\n");
        EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        EXPECT_EQ(out.rows.size(), 1u);
        return out.rows.empty() ? std::string() : out.rows[0];
    };
    const std::string small = depth("CLEAR , , 1024");
    const std::string large = depth("CLEAR , , 3072");
    EXPECT_NE(small.find(" 28"), std::string::npos) << small;
    EXPECT_NE(large.find(" 28"), std::string::npos) << large;
    EXPECT_GT(std::stol(large), 2 * std::stol(small));
}

// Files on a drive of their own: CLEAR closes them, and GET/PUT move the
// bytes of a far array's element.
class BasicMemoryFiles : public qbcall::testing::FilesTest {
protected:
    std::string run_here(std::string_view source) {
        const auto result = host::basic::run_source(caller, source, "M.BAS", {});
        EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
        auto rows = host::basic::screen_rows(m);
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows.empty() ? std::string() : rows.back();
    }
};

TEST_F(BasicMemoryFiles, ClearClosesFiles) {
    EXPECT_EQ(run_here("OPEN \"C.TXT\" FOR OUTPUT AS #1\nCLEAR\nON ERROR GOTO shut\nPRINT #1, \"x\"\nEND\n"
                       "shut: PRINT ERR: RESUME NEXT"),
              " 52");
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(BasicMemoryFiles, GetAndPutMoveFarElements) {
    EXPECT_EQ(
        run_here(
            "n = 3: DIM f(n) AS INTEGER: f(2) = &H4142\nOPEN \"F.DAT\" FOR BINARY AS #1\nPUT #1, 1, f(2)\n"
            "GET #1, 1, f(3)\nCLOSE\nPRINT f(3)"),
        " 16706");
    EXPECT_EQ(host_content("F.DAT"), "BA");
}

struct ErrorCase {
    const char* name;
    const char* source;
    RunStatus status;
    const char* report;
};

class MemoryErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MemoryErrors, Reported) {
    const auto out = run(GetParam().source);
    EXPECT_EQ(out.result.status, GetParam().status);
    EXPECT_EQ(out.result.describe(), GetParam().report);
}

const ErrorCase error_cases[] = {
    // 64,002 bytes of static array leave no room for the stack.
    {"static_array_too_big", "x = 1\nDIM a(32000) AS INTEGER", RunStatus::syntax_error,
     "M.BAS:2:5: Out of memory"},
    {"static_arrays_too_big_together", "DIM a(20000) AS INTEGER\nDIM b(12000) AS INTEGER",
     RunStatus::syntax_error, "M.BAS:2:5: Out of memory"},
    {"stack_too_big_beside_the_data", "DIM a(20000) AS INTEGER\nCLEAR , , 30000", RunStatus::runtime_error,
     "M.BAS:2:7: Out of memory (error 7)"},
    {"clear_in_a_sub", "DECLARE SUB S ()\nS\nSUB S\nCLEAR\nEND SUB", RunStatus::runtime_error,
     "M.BAS:4:6: Illegal function call (error 5)"},
    {"strings_past_the_segment", "DIM a$(70)\nFOR i = 1 TO 70\na$(i) = SPACE$(1000)\nNEXT",
     RunStatus::runtime_error, "M.BAS:3:1: Out of string space (error 14)"},
};

INSTANTIATE_TEST_SUITE_P(Basic, MemoryErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
