// Programs a careless or hostile writer might feed the BASIC host: each gets
// one exact report and never a crash, a wrapped size or a wait without end.
#include <gtest/gtest.h>

#include <string>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using host::basic::RunLimits;
using host::basic::RunResult;
using host::basic::RunStatus;

namespace {

struct Run {
    RunResult result;
    std::vector<std::string> rows;
};

Run run(std::string_view source, RunLimits limits = {}) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(std::vector<machine::Keystroke>{}));
    Run out;
    out.result = host::basic::run_source(caller, source, "T.BAS", {}, limits);
    out.rows = host::basic::screen_rows(m);
    return out;
}

std::string repeat(std::string_view line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

struct Malformed {
    const char* name;
    std::string source;
    RunStatus status;
    const char* report;
};

void PrintTo(const Malformed& m, std::ostream* os) {
    *os << m.name;
}

class MalformedPrograms : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedPrograms, GetTheirReport) {
    const auto out = run(GetParam().source);
    EXPECT_EQ(out.result.status, GetParam().status);
    EXPECT_EQ(out.result.describe(), GetParam().report);
}

constexpr auto syntax = RunStatus::syntax_error;
constexpr auto runtime = RunStatus::runtime_error;

INSTANTIATE_TEST_SUITE_P(
    Basic, MalformedPrograms,
    ::testing::Values(
        // Arguments left out of a statement are named where they belong.
        Malformed{"PokeWithoutAddress", "POKE ,1", syntax, "T.BAS:1:6: Expected: expression"},
        Malformed{"PokeWithoutValue", "POKE 1,", syntax, "T.BAS:1:8: Expected: expression"},
        Malformed{"OutWithoutValue", "OUT 1,", syntax, "T.BAS:1:7: Expected: expression"},
        Malformed{"OutWithoutPort", "OUT ,1", syntax, "T.BAS:1:5: Expected: expression"},
        // Array shapes are counted in a width that cannot wrap to a small array.
        Malformed{"DimBoundPastAnySubscript", "DIM v%(2147483647)", syntax,
                  "T.BAS:1:5: Subscript out of range"},
        Malformed{"DimFourGiElements", "DIM a%(255, 255, 255, 255)", syntax, "T.BAS:1:5: Out of memory"},
        Malformed{"DimAtRunTimeWrapping32Bits", "n = 65535: DIM a%(n, n)", runtime,
                  "T.BAS:1:16: Out of memory (error 7)"},
        Malformed{"DimDoublesWrapping32Bits", "n = 32767: DIM a#(n, n, n)", runtime,
                  "T.BAS:1:16: Out of memory (error 7)"},
        Malformed{"DimAtRunTimeBoundPastAnySubscript", "n& = 2147483647: DIM v%(n&)", runtime,
                  "T.BAS:1:22: Subscript out of range (error 9)"},
        Malformed{"DimWholeLongRange", "lo& = -2147483647 - 1: hi& = 2147483647: DIM v%(lo& TO hi&)", runtime,
                  "T.BAS:1:46: Subscript out of range (error 9)"},
        // Numbers past what their type holds.
        Malformed{"LiteralPastDouble", "PRINT 1E400", syntax, "T.BAS:1:7: Overflow"},
        Malformed{"SingleLiteralPastSingle", "PRINT 1E39!", syntax, "T.BAS:1:7: Overflow"},
        Malformed{"ValPastDouble", "PRINT VAL(\"1E99999\")", runtime, "T.BAS:1:1: Overflow (error 6)"},
        Malformed{"DoubleIntoSingle", "x! = 1E39", runtime, "T.BAS:1:1: Overflow (error 6)"},
        Malformed{"AssignToConstant", "CONST a = 1: a = 2", syntax, "T.BAS:1:14: Duplicate definition"},
        Malformed{"LetToConstant", "CONST a = 1\nLET a = 2", syntax, "T.BAS:2:5: Duplicate definition"},
        // Blocks left open, ends without beginnings.
        Malformed{"ManyForsNeverClosed", repeat("FOR i = 1 TO 2\n", 2000), syntax,
                  "T.BAS:2000:1: FOR without NEXT"},
        Malformed{"NextWithoutFor", "NEXT i", syntax, "T.BAS:1:1: NEXT without FOR"},
        Malformed{"IfNeverEnded", "IF 1 THEN\nPRINT 1", syntax, "T.BAS:1:1: Block IF without END IF"},
        Malformed{"DoNeverLooped", "DO\nPRINT 1", syntax, "T.BAS:1:1: DO without LOOP"},
        Malformed{"SubNeverEnded", "SUB x\nPRINT 1", syntax, "T.BAS:1:5: SUB without END SUB"},
        Malformed{"EndSubInAFunction", "FUNCTION f\nEND SUB", syntax, "T.BAS:2:5: END SUB without SUB"},
        Malformed{"SelectNeverEnded", "SELECT CASE 1\nCASE 1", syntax,
                  "T.BAS:1:1: SELECT without END SELECT"},
        Malformed{"UnclosedParenthesis", "PRINT (((1)", syntax, "T.BAS:1:12: Expected: )"},
        Malformed{"OperatorWithoutOperand", "PRINT 1 +", syntax, "T.BAS:1:10: Expected: expression"},
        Malformed{"StrayCharacter", "@", syntax, "T.BAS:1:1: Syntax error"},
        Malformed{"LineNumberPastAnyWholeNumber", "1E39 PRINT 1", syntax, "T.BAS:1:1: Syntax error"},
        Malformed{"UnknownLabel", "GOTO 100", syntax, "T.BAS:1:6: Label not defined"},
        Malformed{"LabelTwice", "100 PRINT 1\n100 PRINT 2", syntax, "T.BAS:2:1: Duplicate label"},
        Malformed{"ArrayTwice", "DIM a(5)\nDIM a(5)", syntax, "T.BAS:2:5: Array already dimensioned"},
        Malformed{"StringIntoNumber", "x% = \"a\"", syntax, "T.BAS:1:1: Type mismatch"},
        Malformed{"UnknownRoutine", "CALL NOSUCH(1)", syntax, "T.BAS:1:6: Subprogram not defined: NOSUCH"},
        Malformed{"RoutineWrongArgumentCount", "CALL QPRINT(1)", syntax,
                  "T.BAS:1:6: Argument-count mismatch"},
        Malformed{"ReturnWithoutGosub", "RETURN", runtime, "T.BAS:1:1: RETURN without GOSUB (error 3)"},
        Malformed{"TypeWithoutAName", "TYPE :\n ax AS INTEGER\nEND TYPE", syntax,
                  "T.BAS:1:6: Expected: identifier"},
        // Waits the machine could never end.
        Malformed{"RetraceWaitOnADeadPort",
                  "DEF SEG = &H40: POKE &H63, 0: POKE &H64, 0\nCALL XQPRINT(\"HI\", 1, 1, 7, 0)",
                  RunStatus::endless_wait,
                  "T.BAS:2:6: The program would wait for ever: port 0006h polled 10000000 times in a row "
                  "without change (it reads FFh): nothing will answer"},
        // 30 seconds of machine time come before 10 million reads: a pass is a
        // statement's work, 4.5 us.
        Malformed{"InpLoopOnADeadPort", "PRINT 1\nWHILE INP(&H300) = 255: WEND", RunStatus::endless_wait,
                  "T.BAS:2:1: The program would wait for ever: port 0300h polled 2983936 times in a row "
                  "without change (it reads FFh): nothing will answer"}),
    [](const ::testing::TestParamInfo<Malformed>& param_info) { return std::string(param_info.param.name); });

TEST(BasicReliability, NumbersPastSingleAreDouble) {
    // QuickBASIC takes a literal too big (or too small) for SINGLE as DOUBLE.
    const auto out =
        run("PRINT 1E39 = 1D+39; -1E39 = -1D+39; 1E-50 = 1D-50\n"
            "x# = 1E300: PRINT x# / 1D+299\n"
            "PRINT VAL(\"1E39\") = 1D+39");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.rows[0], "-1 -1 -1");
    EXPECT_EQ(out.rows[1], " 10");
    EXPECT_EQ(out.rows[2], "-1");
}

TEST(BasicReliability, ABlockMoveOfTheTopSegmentOntoItselfLeavesTheMachineWhole) {
    // FFFF:FFFF downwards for 65535 bytes wraps through the BIOS data area; a
    // copy onto itself must leave it as it was, so the retrace wait after it
    // still finds the status port.
    const auto out =
        run("CALL BLOCKMOVE(-1, -1, -1, -1, -1, -1)\n"
            "CALL XQPRINT(\"HI\", 1, 1, 7, 0)\nPRINT : PRINT \"done\"");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.rows[0], "HI");
    EXPECT_EQ(out.rows[1], "done");
}

TEST(BasicReliability, AStatementBudgetEndsALoopWithoutEnd) {
    const auto out = run("PRINT 1\n10 GOTO 10", RunLimits{.statements = 1000});
    EXPECT_EQ(out.result.status, RunStatus::statement_limit);
    EXPECT_EQ(out.result.describe(), "T.BAS:2:4: The program ran past its limit of 1000 statements");
    const auto free_run = run("FOR i% = 1 TO 999: NEXT", RunLimits{.statements = 2000});
    EXPECT_EQ(free_run.result.status, RunStatus::ended) << free_run.result.describe();
}

TEST(BasicReliability, ADataSegmentCrossingTheTopOfMemoryIsRefusedBeforeTheRun) {
    // The interpreter reads module-level variables with no wrap check, which
    // holds only while the data segment's 64 KiB lie below the top of the
    // 1 MiB; a host set up otherwise gets its fault named, never a read
    // past the model.
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib, 0xF800);
    const auto result = host::basic::run_source(caller, "x& = 1: PRINT x&", "T.BAS", {}, {});
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_NE(result.message.find("data segment must lie below F000h"), std::string::npos) << result.message;
}

}  // namespace
