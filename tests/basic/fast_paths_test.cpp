// The interpreter's fast paths against its general ones: each case runs a
// program twice, once in the form a fast path takes and once in a form of
// the same meaning that only the general path takes (a subscript or operand
// in parentheses, a divisor in a variable), and the two must agree on the
// screen, the error and its statement, and every byte of DGROUP; each case
// also says what the result must be, so both cannot be wrong together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"
#include "tests/basic/screen_text.hpp"

using namespace qbcall;

namespace {

struct Outcome {
    host::basic::RunResult result;
    std::string screen;
    std::vector<std::uint8_t> dgroup;
};

Outcome run(const std::string& source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    Outcome out;
    out.result = host::basic::run_source(caller, source, "T.BAS", {});
    out.screen = testing_support::screen_text(m);
    const auto bytes = m.memory().linear_bytes().subspan(machine::linear(caller.segment(), 0), 0x10000);
    out.dgroup.assign(bytes.begin(), bytes.end());
    return out;
}

// `program` with every @ replaced by `with`.
std::string fill(std::string program, const std::string& with) {
    for (std::size_t at = program.find('@'); at != std::string::npos;
         at = program.find('@', at + with.size()))
        program.replace(at, 1, with);
    return program;
}

struct Case {
    const char* name;
    const char* program;  // @ marks where the two forms differ
    const char* fast;
    const char* general;
    int error;           // 0: the run ends
    const char* screen;  // what it shows
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class FastPaths : public ::testing::TestWithParam<Case> {};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

TEST_P(FastPaths, AgreeWithTheGeneralPath) {
    const Case& c = GetParam();
    const Outcome fast = run(fill(c.program, c.fast));
    const Outcome general = run(fill(c.program, c.general));
    EXPECT_EQ(fast.result.describe(), general.result.describe());
    EXPECT_EQ(fast.screen, general.screen);
    EXPECT_TRUE(fast.dgroup == general.dgroup) << "DGROUP differs";
    EXPECT_EQ(fast.result.code, c.error) << fast.result.describe();
    EXPECT_EQ(fast.screen, c.screen);
}

// Elements: a(j), a(j + k), a(j - k) against a((j)), a((j) + k).
const Case element_cases[] = {
    {"lower_bound", "DIM a(5 TO 9) AS LONG\nj = 4\na(@) = 17: PRINT a(@); a(5)", "j + 1", "(j) + 1", 0,
     " 17  17"},
    {"below_lower_bound", "DIM a(5 TO 9) AS LONG\nj = 3\nPRINT 1\nPRINT a(@)", "j + 1", "(j) + 1", 9, " 1"},
    {"upper_bound", "DIM a(5 TO 9) AS LONG\nj = 10\na(@) = -3: PRINT a(@); a(9)", "j - 1", "(j) - 1", 0,
     "-3 -3"},
    {"past_upper_bound", "DIM a(5 TO 9)\nj = 9\nPRINT a(@)", "j + 1", "(j) + 1", 9, ""},
    {"store_past_upper_bound", "DIM a(5 TO 9) AS INTEGER\nj = 10\na(@) = 1", "j", "(j)", 9, ""},
    {"negative_subscripts", "DIM a(-3 TO 3) AS DOUBLE\nj = -4\na(@) = 2.5: PRINT a(@); a(-3)", "j + 1",
     "(j) + 1", 0, " 2.5  2.5"},
    {"negative_below_zero_base", "DIM a(10) AS SINGLE\nj = -1\nPRINT a(@)", "j", "(j)", 9, ""},
    {"long_index_overflow", "DIM a(10)\nj& = 2147483647\nPRINT a(@)", "j& + 1", "(j&) + 1", 6, ""},
    {"long_index_underflow", "DIM a(10)\nj& = -2147483647 - 1\nPRINT a(@)", "j& - 1", "(j&) - 1", 6, ""},
    // INTEGER j% + 1 overflows past 32767 even where the bounds go further.
    {"integer_index_overflow_in_bounds", "DIM a(32760 TO 32770) AS INTEGER\nj% = 32767\nPRINT a(@)", "j% + 1",
     "(j%) + 1", 6, ""},
    {"integer_index_plus_long_constant",
     "DIM a(72760 TO 72770) AS INTEGER\nj% = 32767\na(@) = 5: PRINT a(@); a(72767)", "j% + 40000",
     "(j%) + 40000", 0, " 5  5"},
    {"integer_element_overflow", "DIM a(3) AS INTEGER\nj% = 2\na(@) = 40000", "j%", "(j%)", 6, ""},
    // The value is worked out (and made an INTEGER) before the subscript.
    {"value_before_subscript", "DIM a(3) AS INTEGER\nj% = 4\na(@) = 40000", "j%", "(j%)", 6, ""},
    {"subscript_of_a_store", "DIM a(3) AS INTEGER\nj% = 4\na(@) = 4000", "j%", "(j%)", 9, ""},
    {"single_element_overflow", "DIM a(3) AS SINGLE\nj = 1\na(@) = 1D+39", "j", "(j)", 6, ""},
    {"dynamic_array_far_block", "n = 20: DIM a(n) AS LONG\nj = 19\na(@) = 99: PRINT a(@); a(20)", "j + 1",
     "(j) + 1", 0, " 99  99"},
    {"erased_dynamic_array", "n = 20: DIM a(n) AS LONG\nERASE a\nj = 3\nPRINT a(@)", "j", "(j)", 9, ""},
    {"redim_moves_the_bounds",
     "n = 5: DIM a(n) AS LONG\nj = 3: a(@) = 1\nREDIM a(10 TO 12) AS LONG\nj = 11: a(@) = 2: PRINT a(@)\nj = "
     "3: "
     "PRINT a(@)",
     "j", "(j)", 9, " 2"},
    {"shared_index_in_a_sub",
     "DIM SHARED a(4) AS LONG, j AS LONG\nj = 3: CALL s\nPRINT a(3); a(4)\nSUB s\na(@) = 8: a(@) = a(@) + "
     "1\nEND SUB",
     "j + 1", "(j) + 1", 0, " 0  9"},
};

// MOD and \ by a constant (read in place, with no call) against the same
// divisor in a variable, and a constant moved to the right of + and *.
const Case operator_cases[] = {
    {"long_mod_powers_of_two",
     "d& = 8: x& = -2147483648\nPRINT x& MOD @; (x& + 1) MOD @; -13 MOD @; x& \\ @; (x& + 7) \\ @", "8", "d&",
     0, " 0 -7 -5 -268435456 -268435455"},
    {"long_mod_65536", "d& = 65536: x& = -2147483647\nPRINT x& MOD @; x& \\ @; 65535 MOD @; -65536 \\ @",
     "65536", "d&", 0, "-65535 -32767  65535 -1"},
    {"signs_of_mod_and_idiv", "d% = -3: x% = 7\nPRINT x% MOD @; -x% MOD @; x% \\ @; -x% \\ @", "-3", "d%", 0,
     " 1 -1 -2  2"},
    {"most_negative_long_by_3", "d& = 3: x& = -2147483648\nPRINT x& MOD @; x& \\ @; (x& + 1) MOD -@", "3",
     "d&", 0, "-2 -715827882 -1"},
    {"largest_divisor", "d& = 2147483647: x& = -2147483648\nPRINT x& MOD @; x& \\ @; (x& + 1) \\ @",
     "2147483647", "d&", 0, "-1 -1 -1"},
    {"integer_mod_by_minus_one", "d% = -1: x% = -32768\nPRINT x% MOD @", "-1", "d%", 0, " 0"},
    {"long_mod_by_one", "d& = 1: x& = -2147483648\nPRINT x& MOD @; x& \\ @", "1", "d&", 0, " 0 -2147483648"},
    {"integer_idiv_by_minus_one_overflows", "d% = -1: x% = -32768\nPRINT 1\nPRINT x% \\ @", "-1", "d%", 6,
     " 1"},
    {"long_idiv_by_minus_one_overflows", "d& = -1: x& = -2147483648\nPRINT x& \\ @", "-1", "d&", 6, ""},
    {"mod_by_zero", "d& = 0: x& = 5\nPRINT 1\nPRINT x& MOD @", "0", "d&", 11, " 1"},
    {"loop_of_mod_26", "d& = 26\nFOR i& = -30 TO 30 STEP 29: PRINT 65 + i& MOD @;: NEXT", "26", "d&", 0,
     " 61  64  67"},
    // LEN of a module-level string reads its length word; LEN((s$)) asks the string.
    {"length_of_a_variable",
     "s$ = \"abc\": PRINT @;: s$ = s$ + STRING$(300, \"x\"): PRINT @;: s$ = \"\": PRINT @;\nt$ = CHR$(0) + "
     "CHR$(255): PRINT LEN(t$); ASC(RIGHT$(t$, 1))",
     "LEN(s$)", "LEN((s$))", 0, " 3  303  0  2  255"},
    {"character_out_of_range", "n& = 255: s$ = CHR$(n&)\nPRINT LEN(@)\nn& = 256: s$ = CHR$(n&)", "s$", "(s$)",
     5, " 1"},
    {"constant_left_overflow", "one& = 1: j& = 2147483647\nPRINT 1\nPRINT @ + j&", "1", "one&", 6, " 1"},
    {"constant_left_product", "two% = 2: j% = -16384\nPRINT @ * j%; @ * (j% + 1)\nPRINT @ * (j% - 1)", "2",
     "two%", 6, "-32768 -32766"},
};

INSTANTIATE_TEST_SUITE_P(Operators, FastPaths, ::testing::ValuesIn(operator_cases), case_name);

// Jumps on a comparison of numbers against the general jump on a condition
// (the comparison ANDed with -1 is a number, not a comparison).
const Case jump_cases[] = {
    {"operands_in_order",
     "DECLARE FUNCTION f% (n%)\nIF @ THEN PRINT \"yes\" ELSE PRINT \"no\"\nFUNCTION f% (n%)\nPRINT n%;\nf% = "
     "n%\nEND "
     "FUNCTION",
     "f%(2) > f%(1)", "(f%(2) > f%(1)) AND -1", 0, " 2  1 yes"},
    {"error_in_the_right_operand", "DIM a(3)\nj = 3\nIF @ THEN PRINT 1", "a(j) < a(j + 1)",
     "(a(j) < a(j + 1)) AND -1", 9, ""},
    {"while_and_loop_until",
     "x# = 1\nWHILE @: x# = x# * 1.5: WEND\nDO: n& = n& + 3: LOOP UNTIL n& >= 10 AND -1\nPRINT x#; n&",
     "x# <= 100", "(x# <= 100) AND -1", 0, " 129.746337890625  12"},
    {"integer_against_long", "i% = -1: j& = 65535\nIF @ THEN PRINT \"less\"", "i% < j&", "(i% < j&) AND -1",
     0, "less"},
};

INSTANTIATE_TEST_SUITE_P(Jumps, FastPaths, ::testing::ValuesIn(jump_cases), case_name);

// The jump back to a loop's test that makes the test itself (WEND, LOOP)
// against the plain jump to a general test.
const Case loop_back_cases[] = {
    // The test fails at a later pass: the error is the test's, and the
    // handler sees the loop's state as the general path leaves it.
    {"error_in_the_test",
     "ON ERROR GOTO h\nk% = 32764\nWHILE @: k% = k% + 1: WEND\nEND\nh: PRINT ERR; k%: END", "k% + 1 > 0",
     "(k% + 1 > 0) AND -1", 0, " 6  32767"},
    // A timer event that falls due between the jump and the test is
    // handled before the test, as the statement loop handles it: the
    // count of passes (in DGROUP) is the same.
    {"timer_event_at_the_test",
     "ON TIMER(1) GOSUB t\nTIMER ON\nWHILE @: i& = i& + 1: WEND\nPRINT n; i& > 1000\nEND\nt: n = n + 1: "
     "RETURN",
     "n < 2", "(n < 2) AND -1", 0, " 2 -1"},
    {"do_while_on_doubles", "DO WHILE @: x# = x# + .5: LOOP\nPRINT x#", "x# < 10", "(x# < 10) AND -1", 0,
     " 10"},
    // The jump out of a loop's body that goes to a test of another loop.
    {"goto_a_test", "i = 0\nGOTO 10\n10 IF @ THEN i = i + 1: GOTO 10\nPRINT i", "i < 5", "(i < 5) AND -1", 0,
     " 5"},
};

INSTANTIATE_TEST_SUITE_P(LoopBacks, FastPaths, ::testing::ValuesIn(loop_back_cases), case_name);

// SQR, SIN, COS, TAN and ATN of a variable read in place against the same
// argument through its node.
const Case real_function_cases[] = {
    {"double_argument", "x# = .5\nPRINT SIN(@)\nPRINT COS(@)\nPRINT TAN(@); ATN(@); SQR(@)", "x#", "(x#)", 0,
     " .479425538604203\n .8775825618903728\n .5463024898437905  .4636476090008061  .7071067811865476"},
    {"single_argument", "y! = 2\nPRINT SQR(@); SIN(@)", "y!", "(y!)", 0, " 1.414214  .9092974"},
    {"root_of_a_negative", "x# = -1\nPRINT 1\nPRINT SQR(@)", "x#", "(x#)", 5, " 1"},
};

INSTANTIATE_TEST_SUITE_P(RealFunctions, FastPaths, ::testing::ValuesIn(real_function_cases), case_name);

// x = a + b and x = a - b into a module-level INTEGER or LONG, `a` read in
// place, against the same sum with `a` in parentheses (through its node).
const Case sum_cases[] = {
    {"long_overflow", "s& = 2147483647\nPRINT 1\ns& = @ + 1", "s&", "(s&)", 6, " 1"},
    {"integer_target_of_a_long_sum", "s% = 32767: t& = 1\ns% = @ + t&", "s%", "(s%)", 6, ""},
    {"integer_difference", "a% = -32768: b% = 1\nc% = @ - b%", "a%", "(a%)", 6, ""},
    {"leaves_and_constants",
     "a% = 7: b& = 100000: c% = -3\nx& = @ + b&: y% = @ - c%: z& = @ + 40000: w% = @ - 8\nPRINT x&; y%; z&; "
     "w%",
     "a%", "(a%)", 0, " 100007  10  40007 -1"},
    {"b_through_its_node", "i& = 10: s& = 1\ns& = @ + i& MOD 3: s& = @ - i& \\ 4\nPRINT s&", "s&", "(s&)", 0,
     " 0"},
    // a is read before b's call, which changes it.
    {"a_before_a_call_of_b",
     "DECLARE FUNCTION f&\nDIM SHARED s AS LONG\ns = 5\ns = @ + f&\nPRINT s\nFUNCTION f&\ns = 100: f& = "
     "1\nEND "
     "FUNCTION",
     "s", "(s)", 0, " 6"},
    {"division_by_zero_in_b", "z& = 0: s& = 3\nPRINT s&\ns& = @ + 5 \\ z&", "s&", "(s&)", 11, " 3"},
};

INSTANTIATE_TEST_SUITE_P(Sums, FastPaths, ::testing::ValuesIn(sum_cases), case_name);

INSTANTIATE_TEST_SUITE_P(Elements, FastPaths, ::testing::ValuesIn(element_cases), case_name);

}  // namespace
