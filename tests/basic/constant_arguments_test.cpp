// Constants passed to library routines: each lies in the program's constant
// area, its offset pushed as compiled code pushes it, and one that the
// routine may write is written afresh before every call. Each program runs
// twice, through the call that pushes fixed offsets and through the general
// call (which writes every constant afresh and works each offset out at each
// call), and the two must agree on the screen, the error and every byte of
// DGROUP; each case also says what the screen must show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"
#include "tests/basic/screen_text.hpp"

using namespace qbcall;

namespace {

struct Outcome {
    std::string describe;
    int code = 0;
    std::string screen;
    std::vector<std::uint8_t> dgroup;
};

// Runs `source`; with `general`, every library CALL is made to take the
// general path before the run.
Outcome run(const std::string& source, bool general) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    auto program = host::basic::compile(source, "T.BAS", {}, lib.registry(), caller.data().heap_mark());
    std::size_t calls = 0;
    for (auto& s : program->code)
        if (auto* call = dynamic_cast<host::basic::CallLibrary*>(s.get())) {
            ++calls;
            if (general) call->plan = host::basic::CallLibrary::Plan::general;
        }
    EXPECT_GT(calls, 0u) << "no library CALL in the program";
    EXPECT_FALSE(program->constants.empty()) << "no constant in the constant area";
    Outcome out;
    const auto result = host::basic::run_program(caller, *program);
    out.describe = result.describe();
    out.code = result.code;
    out.screen = testing_support::screen_text(m);
    const auto bytes = m.memory().linear_bytes().subspan(machine::linear(caller.segment(), 0), 0x10000);
    out.dgroup.assign(bytes.begin(), bytes.end());
    return out;
}

struct Case {
    const char* name;
    const char* program;
    int error;
    const char* screen;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ConstantArguments : public ::testing::TestWithParam<Case> {};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

TEST_P(ConstantArguments, FixedOffsetsAgreeWithTheGeneralCall) {
    const Case& c = GetParam();
    const Outcome fast = run(c.program, false);
    const Outcome general = run(c.program, true);
    EXPECT_EQ(fast.describe, general.describe);
    EXPECT_EQ(fast.screen, general.screen);
    EXPECT_TRUE(fast.dgroup == general.dgroup) << "DGROUP differs";
    EXPECT_EQ(fast.code, c.error) << fast.describe;
    EXPECT_EQ(fast.screen, c.screen);
}

const Case cases[] = {
    // STRIPBLANKS packs what remains at the text's front: a literal it
    // wrote would hold "ab    " at the next pass, which leaves 6, not 4.
    {"written_string_is_the_literal_again",
     "DEFINT A-Z\nFOR i = 1 TO 3\nCALL STRIPBLANKS(\"  ab  \", 1, n)\nPRINT n;\nNEXT", 0, " 4  4  4"},
    // The same literal read by one call and written by another: the reader
    // never sees what the writer left.
    {"reader_and_writer_of_one_literal",
     "DEFINT A-Z\nFOR i = 1 TO 2\nCALL STRIPBLANKS(\"  ab  \", 1, n)\n"
     "CALL XQPRINTD(\"  ab  \", 1, 1 + 8 * i, 7, 0)\nNEXT\nLOCATE 3, 1: PRINT n",
     0, "          ab      ab\n\n 4"},
    // Numbers of each type: an INTEGER, a LONG and a DOUBLE constant, and
    // constants beside variables.
    {"numbers_and_variables",
     "r% = 2\nFOR i = 1 TO 2\nCALL XQPRINTD(\"hi\", r%, 3&, &H1E, 0)\nCALL XQPRINTD(\"yo\", 4, 2, 1.5#, 0)\n"
     "NEXT",
     0, "\n  hi\n\n yo"},
    // A result written into a literal 0: the page's 0 of the next call is
    // a place of its own, still 0.
    {"result_into_a_literal",
     "DEFINT A-Z\nFOR i = 1 TO 2\nCALL STRIP(\"aXbX\", \"X\", 0)\nCALL XQPRINTD(\"z\", 1, 1 + i, 7, 0)\nNEXT",
     0, " zz"},
    // CLEAR zeroes the variables; the constants are the program's again.
    {"after_clear",
     "CALL STRIPBLANKS(\"  ab  \", 1, n%)\nPRINT n%;\nCLEAR\nCALL STRIPBLANKS(\"  ab  \", 1, n%)\nPRINT n%;\n"
     "CALL XQPRINTD(\"ok\", 2, 1, 7, 0)",
     0, " 4  4\nok"},
    // An error after the calls: the same error at the same statement.
    {"error_after_calls", "CALL XQPRINTD(\"a\", 1, 1, 7, 0)\nCALL STRIP(\"aXbX\", \"X\", n%)\nERROR 5", 5,
     "a"},
    // The empty string and a string of odd length beside each other.
    {"empty_and_odd_strings",
     "CALL XQPRINTD(\"\", 1, 1, 7, 0)\nCALL XQPRINTD(\"odd\", 1, 1, 7, 0)\nCALL STRIP(\"\", \"X\", n%)\n"
     "PRINT : PRINT n%",
     0, "odd\n 0"},
};

INSTANTIATE_TEST_SUITE_P(Calls, ConstantArguments, ::testing::ValuesIn(cases), case_name);

// The literal against a value made at each call (a temporary): the routine
// sees the same text and numbers, so the screen and the results agree.
TEST(ConstantArguments, LiteralAgreesWithATemporary) {
    const char* program =
        "DEFINT A-Z\nk = 6\nFOR i = 1 TO 2\nCALL STRIPBLANKS(@, 1, n)\nPRINT n;\nCALL UPCASE(@)\n"
        "CALL XQPRINTD(@, 2, i * 8, 7, 0)\nNEXT";
    auto fill = [&](const std::string& with) {
        std::string p = program;
        for (std::size_t at = p.find('@'); at != std::string::npos; at = p.find('@', at + with.size()))
            p.replace(at, 1, with);
        return p;
    };
    const Outcome literal = run(fill("\"  ab  \""), false);
    const Outcome temporary = run(fill("LEFT$(\"  ab  \", k)"), false);
    EXPECT_EQ(literal.describe, temporary.describe);
    EXPECT_EQ(literal.screen, temporary.screen);
    EXPECT_EQ(literal.screen, " 4  4\n         ab      ab");
}

}  // namespace
