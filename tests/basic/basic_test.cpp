// BASIC programs run end to end on the modelled PC; their final screens are
// compared with what QuickBASIC shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "routines/registry.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

// What one run leaves behind, copied out before the machine is destroyed. Tests compare the screen
// as one string and take the status, the line, the error code or the formatted report from the
// result.
struct Outcome {
    std::string screen;  // the non-blank rows down to the last one written, joined by \n
    // Holds status, line, code and message. Its describe() text is streamed into many status
    // checks, so a program that stops early shows its BASIC error in the test log.
    host::basic::RunResult result;
};

// Runs one BASIC program from start to finish on a machine built for this call alone, so
// variables, screen and keyboard never carry over from one case to the next. The steps have an
// order: drives go into the configuration before the machine is built, keys are queued before the
// program starts, and the screen is read while the machine still exists. The includes map stands
// in for files that '$INCLUDE may name; with the default, every include lookup fails.
Outcome run(std::string_view source, std::string_view keys = {},
            const std::map<std::string, std::string>& includes = {}) {
    // Drive C: is an empty folder of this test's own: the programs that
    // open files write there, never in the folder the suite runs in.
    const auto drive = qbcall::test::scratch_root() / "basic";
    // An existing folder is no error here, so any number of run() calls can share it. Nothing in
    // this function empties it between calls, so a case that opens files should not count on a
    // name being unused.
    std::filesystem::create_directories(drive);
    machine::MachineConfig config;
    // The machine gets this drive letter from its configuration, so the entry must be in place
    // before the constructor below runs. A program's OPEN "T.TXT" then lands in the scratch
    // folder.
    config.drives = {{'C', drive.string(), ""}};
    // Machine, library and caller are built each on top of the one before. As locals they are
    // destroyed in the opposite order, so the caller goes first and the machine last; keep the
    // declarations in this sequence.
    machine::Machine m(config);
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    // The key script is plain text with named keys in braces, such as Bob{Enter} or {F1}. A
    // program that waits for a key after the script has run out stops with keyboard_exhausted
    // instead of hanging the suite, while INKEY$ just returns an empty string. Every program gets
    // a script, even an empty one, so no case depends on a real keyboard.
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
    // Looks an included file up by its exact name, with no folder search and no change of case.
    // The lambda refers to the caller's map without copying it; that holds because even a
    // temporary map passed as an argument lives until run() has returned.
    host::basic::IncludeLoader loader = [&](const std::string& name) -> std::optional<std::string> {
        auto it = includes.find(name);
        // An empty optional means the file does not exist, which reaches the test as a syntax
        // error such as "File not found: NONE.BI". An empty string would mean a file that exists
        // and has no lines.
        if (it == includes.end()) return std::nullopt;
        return it->second;
    };
    Outcome out;
    // The name given here is the one that opens every report about the main source, as in
    // "T.BAS:2:1: Overflow (error 6)". The expected reports further down contain it literally, so
    // changing it breaks them all.
    out.result = host::basic::run_source(caller, source, "T.BAS", loader);
    // The final screen is what is compared, not all the output: rows that have scrolled off are
    // gone. Thirty lines of PRINT i therefore leave only 8 to 30, the bottom row being the one the
    // cursor moved on to.
    auto rows = host::basic::screen_rows(m);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    // The newline goes before each row but the first, so the text has none at its end. Blank rows
    // in the middle stay: rows "a", "" and "b" become "a\n\nb", which lets a case check where
    // LOCATE put its output.
    for (std::size_t i = 0; i < rows.size(); ++i) out.screen += (i ? "\n" : "") + rows[i];
    return out;
}

// One program and the screen it must leave. The fields are C strings in aggregate order, so a
// table entry that needs no keys can stop after the screen, and no field can hold a NUL character.
struct Case {
    // Becomes part of the test's name, so it may use only letters, digits and underscores and must
    // be unique within its table.
    const char* name;
    const char* source;
    // The expected rows joined by \n, without trailing blanks: PRINT 1 writes a blank, the digit
    // and another blank, but the entry reads " 1". The leading blank is the place of the sign and
    // has to be there.
    const char* screen;
    // Empty unless the program reads the keyboard. The typed text is echoed by INPUT, so it also
    // appears in the expected screen.
    const char* keys = "";
};

// An empty fixture: every case gets its machine from run(), so there is nothing to set up. Several
// tables are instantiated on it, and a new group of programs needs only a table and an
// instantiation with a prefix of its own.
class Programs : public ::testing::TestWithParam<Case> {};

// The same check serves every table: the program must reach its normal end and leave exactly the
// given screen. Programs that provoke errors belong here too, as long as their ON ERROR handler
// lets them end normally.
TEST_P(Programs, FinalScreen) {
    const Case& c = GetParam();
    const Outcome out = run(c.source, c.keys);
    // EXPECT rather than ASSERT, so the screen is still compared after a failed run and the log
    // shows how far the program got.
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.screen, c.screen);
}

const Case cases[] = {
    {"print_numbers_and_zones",
     "PRINT 1; -2; 3.5, \"A\"; \"B\"\nPRINT 1 / 3, 2 / 3#\nPRINT 12345678!, 1E-10, 100000",
     " 1 -2  3.5    AB\n .3333333      .6666666666666666\n 1.234568E+07                1E-10         100000"},
    {"print_control_characters", "PRINT \"a\"; CHR$(9); \"b\"; CHR$(13); \"c\"; CHR$(7); CHR$(1)",
     "a       b\nc\x01"},
    {"print_tab_spc_and_semicolon", "PRINT \"A\"; TAB(5); \"B\"; SPC(2); \"C\"\nPRINT \"X\";\nPRINT \"Y\"",
     "A   B  C\nXY"},
    {"full_line_wraps_once", "PRINT STRING$(80, \"a\")\nPRINT \"b\";: LOCATE 3, 79: PRINT \"cde\"",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nb\n                  "
     "                                                            cd\ne"},
    {"scrolls_at_the_bottom", "FOR i = 1 TO 30: PRINT i: NEXT",
     " 8\n 9\n 10\n 11\n 12\n 13\n 14\n 15\n 16\n 17\n 18\n 19\n 20\n 21\n 22\n 23\n 24\n 25\n 26\n 27\n "
     "28\n 29\n 30"},
    {"rnd_sequence", "PRINT RND; RND; RND(0)", " .7055475  .533424  .533424"},
    {"strings_and_arrays_through_procedures",
     "DIM names$(2)\nnames$(0) = \"ann\": names$(1) = \"bob\": names$(2) = \"cy\"\nCALL Shout(names$())\n"
     "PRINT Joined$(names$(), \"+\")\n"
     "SUB Shout (n$())\nFOR i = 0 TO UBOUND(n$): t$ = n$(i): CALL UPCASE(t$): n$(i) = t$: NEXT\nEND SUB\n"
     "FUNCTION Joined$ (n$(), sep$)\nFOR i = 0 TO UBOUND(n$)\nIF i > 0 THEN r$ = r$ + sep$\nr$ = r$ + "
     "n$(i)\nNEXT\n"
     "Joined$ = r$\nEND FUNCTION",
     "ANN+BOB+CY"},
    {"str_val_hex_oct",
     "PRINT STR$(42); STR$(-1.5); VAL(\" 1 2.5E1x\"); HEX$(-1); HEX$(255); OCT$(8); VAL(\"&H10\")",
     " 42-1.5 125 FFFFFF10 16"},
    {"val_whole_numbers_and_what_goes_on_with_them",
     "PRINT VAL(\" 42 \"); VAL(\"-7x\"); VAL(\"12 34\"); VAL(\"+8\"); VAL(\"-\"); VAL(\"5.5\"); "
     "VAL(\"3e2\"); "
     "VAL(\"7d1\"); VAL(\"9 .5\")\nPRINT VAL(\"123456789012345\"); VAL(\"1234567890123456\"); VAL(\"-12,3\")",
     " 42 -7  1234  8  0  5.5  300  70  9.5\n 123456789012345  1234567890123456 -12"},
    {"operators_and_precedence",
     "PRINT -2 ^ 2; 2 + 3 * 4; 7 \\ 2; -7 MOD 3; 10 / 4; 2 ^ 3 ^ 2\nPRINT 1 < 2; 1 = 2; NOT 0; 5 AND 3; 5 OR "
     "3; 5 XOR 3; 0 IMP 0; 5 EQV 5",
     "-4  14  3 -1  2.5  64\n-1  0 -1  1  7  6 -1 -1"},
    {"rounding_and_conversions",
     "PRINT CINT(2.5); CINT(3.5); CINT(-2.5); INT(-2.5); FIX(-2.5); CLNG(1E6); ABS(-3); SGN(-7)",
     " 2  4 -2 -3 -2  1000000  3 -1"},
    {"integer_assignment_rounds", "a% = 2.5: b% = 3.5: c& = -1.5: PRINT a%; b%; c&", " 2  4 -2"},
    {"string_functions",
     "a$ = \"Hello, World\"\nPRINT LEFT$(a$, 5); \"|\"; RIGHT$(a$, 5); \"|\"; MID$(a$, 8); \"|\"; MID$(a$, "
     "3, 2)\n"
     "PRINT INSTR(a$, \"o\"); INSTR(6, a$, \"o\"); INSTR(a$, \"z\"); LEN(a$); ASC(\"A\")\n"
     "PRINT UCASE$(\"abC\"); LCASE$(\"ABc\"); \"[\"; LTRIM$(\"  x  \"); \"][\"; RTRIM$(\"  x  \"); \"]\"\n"
     "PRINT STRING$(3, \"*\"); STRING$(2, 65); SPACE$(2); CHR$(66)",
     "Hello|World|World|ll\n 5  9  0  12  65\nABCabc[x  ][  x]\n***AA  B"},
    {"elements_of_every_scope_and_type",
     "DIM a%(3), b&(3), c!(3), d#(3)\nREDIM e&(2 TO 4)\n"
     "a%(3) = -7: b&(0) = 70000: c!(1) = 1.5: d#(2) = 12.5: e&(4) = a%(3) * 2\n"
     "PRINT a%(3); b&(0); c!(1); d#(2); e&(4)\nCALL P(d#())\nPRINT d#(3)\n"
     "SUB P (x#())\nDIM l%(2)\nl%(2) = 5: x#(3) = x#(2) / 4 + l%(2)\nEND SUB",
     "-7  70000  1.5  12.5 -14\n 8.125"},
    {"appending_to_a_string",
     "s$ = \"ab\": s$ = s$ + \"cd\": t$ = \"x\": s$ = s$ + \"ef\": t$ = t$ + t$\n"
     "FOR i = 1 TO 3: u$ = u$ + CHR$(48 + i): NEXT\nPRINT s$; \" \"; t$; \" \"; u$; LEN(u$)",
     "abcdef xx 123 3"},
    {"block_and_single_line_if",
     "x = 5\nIF x > 3 THEN PRINT \"big\" ELSE PRINT \"small\"\n"
     "IF x = 1 THEN\n PRINT \"one\"\nELSEIF x = 5 THEN\n PRINT \"five\"\nELSE\n PRINT \"other\"\nEND IF\n"
     "IF x THEN PRINT \"a\": PRINT \"b\" ELSE PRINT \"c\"\nIF 0 THEN 10\nPRINT \"fell\"\n10 PRINT \"end\"",
     "big\nfive\na\nb\nfell\nend"},
    {"select_case",
     "FOR i = 1 TO 6\nSELECT CASE i\nCASE 1: PRINT \"one\";\nCASE 2, 3: PRINT \"two-three\";\n"
     "CASE 4 TO 5: PRINT \"range\";\nCASE ELSE: PRINT \"else\";\nEND SELECT\nNEXT\n"
     "SELECT CASE \"b\"\nCASE IS < \"c\": PRINT \" less\"\nEND SELECT",
     "onetwo-threetwo-threerangerangeelse less"},
    {"for_next_step",
     "FOR i = 10 TO 1 STEP -3: PRINT i;: NEXT i\nFOR j = 1 TO 0: PRINT \"never\": NEXT\nPRINT j\n"
     "FOR a = 1 TO 2: FOR b = 1 TO 2: PRINT a * 10 + b;: NEXT b, a\nPRINT\nFOR x! = 0 TO 1 STEP .25: PRINT "
     "x!;: NEXT",
     " 10  7  4  1  1\n 11  12  21  22\n 0  .25  .5  .75  1"},
    {"while_and_do_loops",
     "i = 0: WHILE i < 3: i = i + 1: WEND: PRINT i\n"
     "DO: i = i - 1: LOOP UNTIL i = 0: PRINT i\n"
     "DO UNTIL i = 2: i = i + 1: LOOP: PRINT i\n"
     "DO: i = i + 1: IF i = 7 THEN EXIT DO\nLOOP WHILE i < 100: PRINT i\n"
     "FOR k = 1 TO 10: IF k = 4 THEN EXIT FOR\nNEXT: PRINT k",
     " 3\n 0\n 2\n 7\n 4"},
    {"on_goto_and_gosub",
     "FOR i = 0 TO 3\nON i GOSUB one, two\nNEXT\nON 2 GOTO one, last\none: PRINT \"1\";: RETURN\n"
     "two: PRINT \"2\";: RETURN\nlast: PRINT \"!\"",
     "12!"},
    {"goto_gosub_labels",
     "GOSUB Greet\nGOSUB 200\nGOTO Done\nGreet:\nPRINT \"hi\"\nRETURN\n200 PRINT \"two hundred\": "
     "RETURN\nDone: PRINT \"done\"",
     "hi\ntwo hundred\ndone"},
    {"sub_and_function_by_reference",
     "DECLARE FUNCTION Twice% (n%)\nDECLARE SUB Bump (n%)\nx% = 5\nBump x%\nCALL Bump(x%)\nCALL Bump((x%))\n"
     "PRINT x%; Twice%(x%); Fact#(20)\nEND\n"
     "SUB Bump (n%)\n n% = n% + 1\nEND SUB\nFUNCTION Twice% (n%)\n Twice% = n% * 2\nEND FUNCTION\n"
     "FUNCTION Fact# (n%)\n IF n% <= 1 THEN Fact# = 1 ELSE Fact# = n% * Fact#(n% - 1)\nEND FUNCTION",
     " 7  14  2.43290200817664D+18"},
    {"static_shared_and_locals",
     "DIM SHARED total%\nx% = 1\nFOR i% = 1 TO 3: CALL Count: NEXT\nPRINT total%; x%\n"
     "SUB Count STATIC\n n% = n% + 1\n total% = total% + n%\n x% = 99\nEND SUB",
     " 6  1"},
    // Each call's locals start at zero, whatever the last call of the same
    // depth left on the stack: frames of 8, 14 and 30 bytes.
    {"locals_start_at_zero_at_every_call",
     "FOR i% = 1 TO 2: CALL A: CALL B(i% + 1): CALL C: NEXT\n"
     "SUB A\nPRINT x%;: x% = 7\nEND SUB\nSUB B (p%)\nPRINT y&; z%;: y& = 9: z% = p%\nEND SUB\n"
     "SUB C\nPRINT q#; r#; s#;: q# = 1: r# = 2: s# = 3\nEND SUB",
     " 0  0  0  0  0  0  0  0  0  0  0  0"},
    {"exit_sub_and_shared_statement",
     "v = 3\nCALL S\nPRINT v\nSUB S\nSHARED v\nv = v * 2\nIF v > 0 THEN EXIT SUB\nv = 0\nEND SUB", " 6"},
    {"arrays_bounds_and_dims",
     "OPTION BASE 1\nDIM a(3), m(-1 TO 1, 2) AS INTEGER, s$(2)\nFOR i = 1 TO 3: a(i) = i * i: NEXT\n"
     "m(-1, 2) = 7: s$(2) = \"two\"\nPRINT a(3); m(-1, 2); s$(2); LBOUND(m); UBOUND(m); LBOUND(m, 2); "
     "UBOUND(a)\n"
     "n = 4: DIM d(n): d(4) = 1: PRINT UBOUND(d); b(10)",
     " 9  7 two-1  1  1  3\n 4  0"},
    {"array_passed_to_sub",
     "DIM v%(5)\nCALL Fill(v%())\nPRINT v%(0); v%(5)\nSUB Fill (a%())\nFOR i = LBOUND(a%) TO UBOUND(a%): "
     "a%(i) = i + 1: NEXT\nEND SUB",
     " 1  6"},
    {"const_deftype_and_suffixes",
     "DEFINT A-C\nDEFSTR S\nCONST Pi = 3.14159, N = 2 * 5, T$ = \"t\"\na = 7.6: s = \"str\": d# = 1 / 3#: e# "
     "= 1 / 3\n"
     "PRINT a; s; N; Pi; T$; d#; e#",
     " 8 str 10  3.14159 t .3333333333333333  .3333333432674408"},
    {"swap_and_mid_statement",
     "a$ = \"left\": b$ = \"right\": SWAP a$, b$: x = 1: y = 2: SWAP x, y\n"
     "c$ = \"abcdef\": MID$(c$, 2, 3) = \"XYZW\": MID$(c$, 5) = \"12345\"\nPRINT a$; b$; x; y; c$",
     "rightleft 2  1 aXYZ12"},
    {"locate_color_cls_csrlin_pos",
     "PRINT \"gone\"\nCLS\nLOCATE 3, 5: PRINT \"here\";: r = CSRLIN: c = POS(0)\nLOCATE 1, 1: COLOR 14, 1: "
     "PRINT r; c",
     " 3  9\n\n    here"},
    {"peek_poke_def_seg_varptr",
     "a% = &H1234\nPRINT HEX$(PEEK(VARPTR(a%))); \" \"; HEX$(PEEK(VARPTR(a%) + 1))\nPOKE VARPTR(a%), &H78: "
     "PRINT HEX$(a%)\n"
     "DEF SEG = &H5000: POKE 7, 65: v = PEEK(7): DEF SEG\nPRINT VARSEG(a%) = &H2000; v; PEEK(7) = 65",
     "34 12\n1278\n-1  65  0"},
    {"line_continuation_and_comments",
     "REM a comment\nPRINT \"a\"; _\n  \"b\" ' trailing comment\nPRINT 1: REM more", "ab\n 1"},
    {"input_and_line_input", "INPUT \"Name\"; n$\nINPUT a, b\nLINE INPUT \"Say: \"; l$\nPRINT n$; a + b; l$",
     "Name? Bob\n? 1,x\nRedo from start\n? 2, 3\nSay: hi, there\nBob 5 hi, there",
     "Bob{Enter}1,x{Enter}2, 3{Enter}hi, there{Enter}"},
    {"inkey_reads_keys", "k$ = INKEY$\nDO: k$ = INKEY$: LOOP WHILE k$ = \"\"\nPRINT k$; LEN(INKEY$)", "Q 0",
     "Q"},
    {"library_output_shares_the_screen",
     "LOCATE 2, 1: PRINT \"basic\";\nCALL QPRINT(\"lib\", 2, 10)\nPRINT \"!\"", "\nbasic!   lib"},
    // RETURN label ends the GOSUB (a second RETURN has none to end) and
    // goes on at the label; also to a line number, and out of a trap.
    {"return_to_a_label",
     "GOSUB s: PRINT \"not here\"\nback: PRINT \"back\"\nGOSUB t\n20 PRINT \"twenty\"\nON ERROR GOTO "
     "e\nRETURN\nEND\n"
     "s: PRINT \"s\": RETURN back\nt: RETURN 20\ne: PRINT \"error\"; ERR: RESUME NEXT",
     "s\nback\ntwenty\nerror 3"},
};

// The lambda turns the case's name into the last part of the test name, giving
// Basic/Programs.FinalScreen/rnd_sequence, so a single program can be picked with a filter.
// GoogleTest rejects a duplicate name or one with other characters than letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Basic, Programs, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// Programs that were refused or ran wrongly before, each as it runs now.
const Case fault_cases[] = {
    {"parameters_typed_with_as",
     "DECLARE SUB Show (n AS INTEGER, s AS STRING)\nDECLARE SUB Bump (n AS INTEGER)\nx% = 1: Bump x%\n"
     "Show x%, \"ab\"\nSUB Show (n AS INTEGER, s AS STRING)\nIF s = \"ab\" THEN PRINT n; n * 2; s\nEND SUB\n"
     "SUB Bump (n AS INTEGER)\nn = n + 1\nEND SUB",
     " 2  4 ab"},
    {"statement_after_else_in_block_if",
     "IF 0 THEN\nPRINT \"a\"\nELSE PRINT \"b\"\nEND IF\nIF 0 THEN\nPRINT \"c\"\nELSEIF 1 THEN PRINT \"d\"\n"
     "ELSE PRINT \"e\"\nEND IF",
     "b\nd"},
    {"same_const_in_two_subs",
     "CONST top = 9\nOne\nTwo\nSUB One\nCONST k = 1\nPRINT k; top;\nEND SUB\nSUB Two\nCONST k = 2\nPRINT "
     "k\nEND SUB",
     " 1  9  2"},
    {"own_names_win_over_library_routines",
     "DECLARE SUB Delay (a, b)\nDelay 1, 2\nCALL Delay(3, 4)\nGOSUB GetKey\nEND\nGetKey:\nPRINT "
     "\"key\"\nRETURN\n"
     "SUB Delay (a, b)\nPRINT a + b;\nEND SUB",
     " 3  7 key"},
    {"integer_array_of_15001_elements", "DIM a(15000) AS INTEGER\na(15000) = 7\nPRINT a(15000); UBOUND(a)",
     " 7  15000"},
    {"input_dollar_waits_for_keys",
     "k$ = INPUT$(3): PRINT k$; LEN(k$)\na$ = INPUT$(1): b$ = INPUT$(2): PRINT ASC(a$); ASC(b$); RIGHT$(b$, "
     "1)",
     "abc 3\n 0  59 x", "abc{F1}x"},
    // A statement keyword and ':' at the start of a line is that statement,
    // not a label (CLOSE: END, LPRINT: ..., OPEN ...: are common lines).
    {"keyword_and_colon_is_a_statement",
     "OPEN \"T.TXT\" FOR OUTPUT AS #1\nCLOSE: PRINT \"closed\"; FREEFILE\nBEEP: PRINT \"beep\"",
     "closed 1\nbeep"},
};

// In the INPUT$ case the keys abc{F1}x give six characters, because F1 arrives as two, CHR$(0) and
// CHR$(59). INPUT$(3) takes abc, INPUT$(1) takes the 0, and INPUT$(2) takes the 59 and the x, so a
// key's two halves may be split between two reads.
INSTANTIATE_TEST_SUITE_P(Faults, Programs, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// DATA, READ and RESTORE.
const Case data_cases[] = {
    {"read_numbers_words_and_quoted_items",
     "READ a, b$, c%, d$, e\nPRINT a; b$; c%; \"[\"; d$; \"]\"; e\n"
     "DATA 1.5, hello world , 7: DATA \" spaced, with comma \", &H10",
     " 1.5 hello world 7 [ spaced, with comma ] 16"},
    {"empty_items_read_as_zero_and_nothing", "READ a, b$, c\nPRINT a; \"[\"; b$; \"]\"; c\nDATA , , 3",
     " 0 [] 3"},
    {"restore_to_a_label_and_to_the_start",
     "READ a: RESTORE two: READ b: RESTORE: READ c\nPRINT a; b; c\nDATA 1\ntwo:\nPRINT \"x\";\nDATA 2",
     " 1  2  1\nx"},
    {"data_inside_a_sub_and_after_a_line_number",
     "FOR i = 1 TO 3: READ v: PRINT v;: NEXT\n10 DATA 4\n"
     "SUB S\nDATA 5, 6\nEND SUB",
     " 4  5  6"},
};

// DATA items form one list in source order, gathered without running the lines they stand on. That
// is why READ on the first line gets 4 from a line further down, and then 5 and 6 from inside a
// SUB that nobody calls. RESTORE with a label moves to the first item after that label, and
// RESTORE alone goes back to the start of the list.
INSTANTIATE_TEST_SUITE_P(Data, Programs, ::testing::ValuesIn(data_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The interpreter's fast paths must keep the slow paths' results: strings
// read where they lie, typed operators, FOR loops kept in the loop itself,
// and a PRINT that fetches the cursor once.
const Case fast_path_cases[] = {
    // f% reassigns s$ and fills the string space so that it is compacted:
    // MID$ and INSTR still see the text s$ had when they read it.
    {"string_argument_kept_while_a_later_argument_moves_strings",
     "DECLARE FUNCTION f% (k%)\ns$ = \"ABC\": PRINT MID$(s$, f%(1), 1); INSTR(s$, MID$(\"XC\", f%(1))); s$\n"
     "FUNCTION f% (k%)\nSHARED s$\ns$ = \"Y\" + s$\nFOR i% = 1 TO 3: t$ = SPACE$(15000): NEXT\nf% = k% + "
     "1\nEND FUNCTION",
     "B 4 YYABC"},
    {"assignment_from_a_piece_of_itself",
     "s$ = \"hello world\": s$ = MID$(s$, 7): t$ = s$ + s$: PRINT s$; t$", "worldworldworld"},
    // A descriptor POKEd to a text that wraps round the segment's end.
    {"string_whose_text_wraps_round_the_segment",
     "s$ = \"ABCD\": d = VARPTR(s$): POKE d + 2, &HFE: POKE d + 3, &HFF\n"
     "POKE &HFFFE, 87: POKE &HFFFF, 88: POKE 0, 89: POKE 1, 90\nPRINT LEN(s$); MID$(s$, 2, 2); s$ = \"WXYZ\"",
     " 4 XY-1"},
    {"typed_operators_at_their_limits",
     "a% = 32767: b& = 2147483647: c! = 1 / 3: d# = 1 / 3#\n"
     "PRINT a% \\ 2; a% MOD 10; -a% - 1; b& \\ 7; b& MOD 1000; c! * 3; d# * 3; 7 \\ 2 * 2",
     " 16383  7 -32768  306783378  647  1  1  1"},
    {"integer_overflow_in_an_operator_with_a_constant",
     "ON ERROR GOTO h\na% = 32767: b% = a% + 1\nPRINT b%\nEND\nh: PRINT ERR: RESUME NEXT", " 6\n 0"},
    {"for_loops_with_constant_variable_and_negative_steps",
     "n& = 3\nFOR i& = 1 TO n&: PRINT i&;: NEXT\nFOR i& = 10 TO 1 STEP -4: PRINT i&;: NEXT\n"
     "FOR x! = 0 TO 1 STEP .25: PRINT x!;: NEXT\nFOR i% = 5 TO 1: PRINT \"never\": NEXT\nPRINT i%",
     " 1  2  3  10  6  2  0  .25  .5  .75  1  5"},
    {"for_limit_fixed_at_entry", "n% = 2\nFOR i% = 1 TO n%: n% = 10: PRINT i%;: NEXT", " 1  2"},
    {"for_overflow_of_an_integer_variable",
     "ON ERROR GOTO h\nFOR i% = 32766 TO 32767: PRINT i%;: NEXT\nEND\nh: PRINT ERR: END", " 32766  32767  6"},
    // The second item fails after the first was printed: the cursor stays
    // after what was printed.
    {"print_item_failing_part_way",
     "ON ERROR GOTO h\nx% = 32767\nPRINT \"AB\"; x% + 1\nEND\nh: PRINT \"C\": END", "ABC"},
    {"print_items_around_a_function_without_arguments",
     "DECLARE FUNCTION f% ()\nPRINT f%; \"D\"; f%, 1 + f%\nFUNCTION f%\nf% = 3\nEND FUNCTION",
     " 3 D 3         4"},
    // A string assignment copies its source's text straight into the new
    // block, a concatenation both pieces, wherever they lie.
    {"concatenation_of_pieces_of_itself",
     "s$ = \"abc\": s$ = LEFT$(s$, 2) + s$: t$ = s$: s$ = MID$(t$, 3) + RIGHT$(s$, 4): PRINT s$; \" \"; t$",
     "abcbabc ababc"},
    {"concatenation_kept_while_its_tail_moves_strings",
     "DECLARE FUNCTION f$ ()\nt$ = \"KEEP\": s$ = t$ + f$\nPRINT s$; \" \"; t$\nFUNCTION f$\nSHARED t$\n"
     "t$ = \"NEW\"\nFOR i% = 1 TO 5: u$ = SPACE$(15000): NEXT\nf$ = \"!\"\nEND FUNCTION",
     "KEEP! NEW"},
    {"concatenation_out_of_string_space_keeps_the_old_value",
     "CLEAR , , 64000\nON ERROR GOTO h\na$ = SPACE$(600): b$ = \"old\"\nb$ = a$ + a$\nPRINT LEN(b$); "
     "b$\nEND\n"
     "h: PRINT ERR;: RESUME NEXT",
     " 14  3 old"},
    {"fre_counts_a_concatenation_as_one_block",
     "x$ = \"abc\": y$ = \"de\": f& = FRE(\"\"): a$ = x$ + y$: PRINT f& - FRE(\"\"); a$", " 10 abcde"},
    {"element_and_parameter_targets",
     "DECLARE SUB Wrap (p$)\nDIM a$(3): a$(1) = \"x\": i% = 1\na$(i% + 1) = a$(i%) + \"y\": Wrap a$(2)\n"
     "PRINT a$(1); a$(2)\nSUB Wrap (p$)\np$ = \"<\" + p$ + \">\"\nEND SUB",
     "x<xy>"},
    {"chr_as_a_piece",
     "a% = 65: s$ = CHR$(a%) + CHR$(a% + 1): PRINT s$; LEN(CHR$(0)); ASC(CHR$(255))\n"
     "IF CHR$(a%) = \"A\" THEN PRINT \"yes\"",
     "AB 1  255\nyes"},
    {"one_character_compared_with_constants",
     "s$ = \"The\": PRINT LEFT$(s$, 1) = \"T\"; LEFT$(s$, 1) <> \"T\"; LEFT$(s$, 1) = \"t\"; LEFT$(s$, 0) = "
     "\"T\"; "
     "LEFT$(s$, 2) = \"T\"; LEFT$(s$, 1) < \"U\"; LEFT$(s$, 1) > \"T\"; s$ = \"The\"; MID$(s$, 9, 1) = \"\"",
     "-1  0  0  0  0 -1  0 -1 -1"},
    {"print_item_calling_a_function_that_prints",
     "DECLARE FUNCTION f% (k%)\nPRINT \"A\"; f%(2); \"D\"\nFUNCTION f% (k%)\nPRINT \"B\";\nf% = k% + 1\nEND "
     "FUNCTION",
     "AB 3 D"},
};

// In the first case f%(1) returns 2 and puts a Y in front of s$ each time it is called. MID$ read
// s$ as ABC before the call, so it gives B. INSTR then reads YABC, its second argument becomes
// MID$("XC", 2) = C, and the answer is 4. The last item shows YYABC, after both calls. Evaluating
// arguments in another order, or keeping a pointer into string space across the call, would change
// these results.
INSTANTIATE_TEST_SUITE_P(FastPaths, Programs, ::testing::ValuesIn(fast_path_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// ON ERROR GOTO, RESUME, ERR, ERL and ERROR n.
const Case error_trap_cases[] = {
    {"resume_next_after_each_error",
     "ON ERROR GOTO h\n10 x = 1 / 0\n20 ERROR 53\n30 PRINT CHR$(300)\nPRINT \"done\"\nEND\n"
     "h: PRINT ERR; ERL;: RESUME NEXT",
     " 11  10  53  20  5  30 done"},
    {"resume_retries_the_statement", "ON ERROR GOTO h\nd = 0\nPRINT 10 / d\nEND\nh: d = 2: RESUME", " 5"},
    {"resume_label_and_err_cleared",
     "ON ERROR GOTO h\nERROR 7\nPRINT \"skipped\"\nback: PRINT ERR\nEND\nh: RESUME back", " 0"},
    {"error_in_a_sub_is_trapped_by_the_module",
     "ON ERROR GOTO h\nCALL S\nPRINT \"end\"\nEND\nh: PRINT \"trapped\"; ERR: RESUME NEXT\n"
     "SUB S\nx = SQR(-1)\nPRINT \"in S\"\nEND SUB",
     "trapped 5\nin S\nend"},
    {"unknown_error_number", "ON ERROR GOTO h\nERROR 222\nEND\nh: PRINT ERR: RESUME NEXT", " 222"},
};

// RESUME NEXT goes on after the failing statement even when that is inside a SUB: the handler
// prints "trapped 5", then S prints "in S", and only then does the module print "end". Plain
// RESUME runs the same statement again, so PRINT 10 / d shows 5 once the handler has set d to 2; a
// handler that changed nothing would loop forever.
INSTANTIATE_TEST_SUITE_P(ErrorTrapping, Programs, ::testing::ValuesIn(error_trap_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// DEF FN, on one line and as a block.
const Case def_fn_cases[] = {
    {"def_fn_one_line_and_block",
     "DEF FNtwice (x) = 2 * x\nDEF FNfact# (n%)\nIF n% <= 1 THEN FNfact# = 1: EXIT DEF\nFNfact# = n% * "
     "FNfact#(n% - 1)\n"
     "END DEF\nPRINT FNtwice(3); FNfact#(10)",
     " 6  3628800"},
    {"def_fn_takes_values_and_sees_module_variables",
     "DEF FNbump (v)\nv = v + 1: total = total + v\nFNbump = v\nEND DEF\na = 5\nPRINT FNbump(a); a; total",
     " 6  5  6"},
};

// A DEF FN parameter is a copy, while other names in the body are the module's variables.
// FNbump(a) with a = 5 raises its own v to 6 and adds 6 to total, so the line shows 6, then a
// still at 5, then total at 6.
INSTANTIATE_TEST_SUITE_P(DefFn, Programs, ::testing::ValuesIn(def_fn_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// REDIM and ERASE.
const Case redim_cases[] = {
    {"redim_makes_the_array_anew",
     "REDIM a(5)\na(5) = 3\nPRINT UBOUND(a); a(5)\nREDIM a(1 TO 20)\nPRINT LBOUND(a); UBOUND(a); a(20)",
     " 5  3\n 1  20  0"},
    {"erase_clears_a_static_array_and_frees_a_dynamic_one",
     "DIM s(3) AS STRING\ns(1) = \"x\": ERASE s: PRINT \"[\"; s(1); \"]\"\nREDIM d$(4): d$(2) = \"keep\"\n"
     "ERASE d$\nREDIM d$(2): PRINT \"[\"; d$(2); \"]\"",
     "[]\n[]"},
    {"redim_in_a_loop_reuses_its_memory", "FOR i = 1 TO 1000: REDIM t(1000): t(1) = i: NEXT\nPRINT t(1)",
     " 1000"},
};

// The loop case shows that REDIM gives the old block back. REDIM t(1000) makes 1001 SINGLE
// elements of 4 bytes, 4004 bytes a time, so a thousand rounds would need about 4 MB if each block
// stayed allocated, far more than a real-mode PC can address.
INSTANTIATE_TEST_SUITE_P(Redim, Programs, ::testing::ValuesIn(redim_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// ---- the calling convention -------------------------------------------------------

TEST(BasicCalls, ResultsComeBackIntoVariablesButNotIntoTemporaries) {
    // Whether a routine's result comes back depends on what the CALL passes. A plain variable of
    // the right type is passed by its own address; parentheses, an expression, a constant or a
    // variable of another type get a temporary, and the result is dropped with it.
    const auto out =
        run("v% = 1: CALL SHIFTL(v%, 4)\n"    // a variable: the result lands in it
            "w% = 3: CALL SHIFTL((w%), 2)\n"  // parenthesised: a copy
            "CALL SHIFTL(w% + 0, 2)\n"        // an expression: a copy
            "CALL SHIFTL(7, 1)\n"             // a constant: a copy, the constant is unchanged
            "DECLARE SUB SHIFTR (value AS INTEGER, count AS INTEGER)\n"
            "l& = 64: CALL SHIFTR(l&, 2)\n"  // LONG where INTEGER is declared: a copy
            "i% = 64: CALL SHIFTR(i%, 2)\n"
            "PRINT v%; w%; l&; i%; 7");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // v% is 1 shifted left by 4, so 16, and i% is 64 shifted right by 2, also 16. w% and l& keep 3
    // and 64 because only their copies were shifted. The final 7 would read 14 if CALL SHIFTL(7,
    // 1) had written into storage shared by equal constants.
    EXPECT_EQ(out.screen, " 16  3  64  16  7");
}

// The ordinary form of this call, where the pushed word points at a temporary that holds the
// offset, is checked in ArrayElementsPassTheirOffsets. The two tests together pin down what BYVAL
// changes.
TEST(BasicCalls, ByValPushesTheValueItself) {
    // SETMATI reads the buffer's offset from the word its first argument
    // points at. Declared BYVAL, the pushed word is a%(0)'s offset itself, so
    // the routine takes a%(0)'s value, 0, as the buffer: it fills DS:0000.
    const auto out =
        run("DECLARE SUB SETMATI (BYVAL address AS INTEGER, count%, value%)\nDIM a%(3)\n"
            "CALL SETMATI(VARPTR(a%(0)), 2, 5)\nPRINT a%(0); a%(1); PEEK(0); PEEK(2)");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // Both array elements stay 0, since the fill went elsewhere. Count 2 and value 5 write two
    // INTEGERs at offsets 0 and 2 of the data segment, and PEEK sees the low byte of each, 5 and
    // 5.
    EXPECT_EQ(out.screen, " 0  0  5  5");
    // BYVAL belongs to a DECLARE for a library routine. In the header of a SUB written in BASIC it
    // is refused, before anything runs.
    const auto sub = run("SUB S (BYVAL x%)\nEND SUB");
    EXPECT_EQ(sub.result.status, RunStatus::syntax_error);
}

// UPCASE changes the letters where they lie. The descriptor's address, the text's address and the
// length must therefore be the same after the call as before it, and each comparison prints -1,
// BASIC's true.
TEST(BasicCalls, StringDescriptorsAreUnchangedByRoutines) {
    // d is the offset of the descriptor and s that of the text itself. PEEK(d) reads the low byte
    // of the length, which comes first in the descriptor, so it equals n = 10 for "Mixed Case".
    // The second call works on a joined temporary, which is why a$ prints unchanged at the end.
    const auto out =
        run("a$ = \"Mixed Case\": d = VARPTR(a$): s = SADD(a$): n = LEN(a$)\n"
            "CALL UPCASE(a$)\n"
            "PRINT a$; d = VARPTR(a$); s = SADD(a$); n = LEN(a$); PEEK(d) = n\n"
            "CALL UPCASE(\"temp\" + a$)\n"
            "PRINT a$");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.screen, "MIXED CASE-1 -1 -1 -1\nMIXED CASE");
}

TEST(BasicCalls, EachCallReachesTheVariablesOfItsOwnRun) {
    // One CALL statement run again and again: with module-level variables
    // (the same offsets every time, also SHARED in a SUB), with a SUB's
    // parameter (a different caller's variable each time) and with a local
    // of a recursive SUB (a different frame at each depth).
    const auto out =
        run("DECLARE SUB Up (t$)\nDECLARE SUB Rec (n%)\nDIM SHARED s$\n"
            "a$ = \"one\": b$ = \"two\": s$ = \"shared\"\n"
            "CALL Up(a$): CALL Up(b$)\n"
            "c$ = \"x\": FOR i% = 1 TO 3: CALL LOCASE(c$): c$ = c$ + \"Y\": NEXT\n"
            "CALL Rec(2)\n"
            "PRINT a$; \" \"; b$; \" \"; c$; \" \"; s$\n"
            "SUB Up (t$): CALL UPCASE(t$): END SUB\n"
            "SUB Rec (n%)\n"
            "  l$ = \"lvl\" + STR$(n%)\n"
            "  IF n% > 0 THEN CALL Rec(n% - 1)\n"
            "  CALL UPCASE(l$): CALL UPCASE(s$): PRINT l$;\n"
            "END SUB");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // Rec calls itself before it prints, so the deepest level comes out first: LVL 0, LVL 1, LVL
    // 2, each from its own l$. c$ goes x, xY, xyY, xyyY: every round lowers what is there and then
    // adds a capital Y, so only the last Y stays capital. A call that kept the first address it
    // saw would leave b$ in small letters.
    EXPECT_EQ(out.screen, "LVL 0LVL 1LVL 2ONE TWO xyyY SHARED");
}

// VARPTR(a%(1)) is an expression, so the routine gets the address of a temporary word and finds
// the element's offset in it.
TEST(BasicCalls, ArrayElementsPassTheirOffsets) {
    // SETMATI fills count INTEGERs from the element passed.
    const auto out = run("DIM a%(4)\nCALL SETMATI(VARPTR(a%(1)), 3, 9)\nPRINT a%(0); a%(1); a%(3); a%(4)");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // Three INTEGERs from a%(1) on are a%(1), a%(2) and a%(3). The zeros on either side, a%(0) and
    // a%(4), show that the fill neither started early nor ran past its count.
    EXPECT_EQ(out.screen, " 0  9  9  0");
}

// Strings must survive being moved between calls. junk$ is allocated before a$ and then emptied,
// which leaves a gap of 3000 bytes next to a$, so a compaction has a reason to move it.
TEST(BasicCalls, CompactionUnderPressureKeepsStringsAroutineChanges) {
    // Each round allocates 2000 bytes for b$ and 500 for one element of keep$, 750,000 bytes in
    // 300 rounds against a segment of 64 KB, so the string space has to be compacted again and
    // again. The loop compares SADD(a$) with the first address to prove that a$ really moved;
    // without a move the test would show nothing.
    const auto out =
        run("DIM keep$(19)\njunk$ = SPACE$(3000): a$ = \"hello world\": junk$ = \"\": first = SADD(a$): "
            "moved = 0\n"
            "FOR i = 1 TO 300\n"
            "  b$ = STRING$(2000, \"x\")\n"
            "  keep$(i MOD 20) = STRING$(500, CHR$(65 + i MOD 26))\n"
            "  CALL UPCASE(a$): CALL LOCASE(a$)\n"
            "  IF SADD(a$) <> first THEN moved = -1\n"
            "NEXT\nCALL UPCASE(a$)\nPRINT a$; moved; LEN(keep$(5)); LEFT$(keep$(5), 3); LEN(b$)");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // moved is -1, so a$ was relocated at least once and kept its text. keep$(5) was last written
    // at i = 285, the highest value up to 300 that leaves 5 when divided by 20; 285 MOD 26 is 25,
    // and CHR$(65 + 25) is Z.
    EXPECT_EQ(out.screen, "HELLO WORLD-1  500 ZZZ 2000");
}

// Argument counts of library routines are checked while the program is read, against what the
// routine itself takes.
TEST(BasicCalls, WrongArgumentCountIsReportedBeforeTheRun) {
    const auto out = run("PRINT \"x\"\nCALL QPRINT(\"a\", 1)");
    EXPECT_EQ(out.result.status, RunStatus::syntax_error);
    EXPECT_EQ(out.result.describe(), "T.BAS:2:6: Argument-count mismatch");
    EXPECT_EQ(out.screen, "");
    // A DECLARE that contradicts the library routine is an error by itself, at its own line, even
    // though the program never calls UPCASE.
    const auto declared = run("DECLARE SUB UPCASE (a$, b%)\nPRINT 1");
    EXPECT_EQ(declared.result.status, RunStatus::syntax_error);
    EXPECT_EQ(declared.result.line, 1u);
}

TEST(BasicCalls, IncludedDeclarationsAreHonoured) {
    // The map's key has to match the name between the quotes exactly, since the loader compares
    // whole strings.
    const auto out = run("'$INCLUDE: 'LIB.BI'\nx = 1: CALL SHIFTL(x, 1): PRINT x", "",
                         {{"LIB.BI", "DECLARE SUB SHIFTL (v%, c%)\n"}});
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // x is SINGLE, the declaration wants INTEGER: the routine works on a copy.
    EXPECT_EQ(out.screen, " 1");
}

// ---- errors -------------------------------------------------------------------

struct ErrorCase {
    // Used as the last part of the test name, under the same rules as in the tables of programs.
    const char* name;
    const char* source;
    // Separates faults found before the run, syntax_error, from those met while running,
    // runtime_error. The report alone would not tell a reader of the table which stage is meant.
    RunStatus status;
    // The whole text of describe(): file, line, column and message, with the error number in
    // parentheses only for errors at run time. Columns count from 1 and a colon starts a new
    // statement, so the division in "z = 0: PRINT 1 / z" is reported at column 8, where PRINT
    // begins.
    const char* report;
};

// Kept apart from Programs because its parameter has a different type. It therefore can use the
// prefix Basic again without its test names clashing.
class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Runs the source with no keys and no include files, so a faulty case can neither wait for input
// nor find an include. The screen is not compared; only the status and the exact report count.
TEST_P(Errors, Reported) {
    const auto out = run(GetParam().source);
    EXPECT_EQ(out.result.status, GetParam().status);
    EXPECT_EQ(out.result.describe(), GetParam().report);
}

// Faults found before the run and during it are reported alike: file, line
// and column of the statement (or the token) and BASIC's message.
const ErrorCase error_cases[] = {
    {"integer_overflow", "x% = 32767\nx% = x% + 1", RunStatus::runtime_error,
     "T.BAS:2:1: Overflow (error 6)"},
    {"for_counter_overflow", "FOR i% = 32766 TO 32767: NEXT", RunStatus::runtime_error,
     "T.BAS:1:26: Overflow (error 6)"},
    {"long_overflow", "a& = 2147483647\nPRINT a& + 1", RunStatus::runtime_error,
     "T.BAS:2:1: Overflow (error 6)"},
    {"integer_division_by_zero", "PRINT 1\nPRINT 5 \\ 0", RunStatus::runtime_error,
     "T.BAS:2:1: Division by zero (error 11)"},
    {"real_division_by_zero", "z = 0: PRINT 1 / z", RunStatus::runtime_error,
     "T.BAS:1:8: Division by zero (error 11)"},
    {"subscript_out_of_range", "DIM a(5)\na(6) = 1", RunStatus::runtime_error,
     "T.BAS:2:1: Subscript out of range (error 9)"},
    {"illegal_function_call", "PRINT CHR$(256)", RunStatus::runtime_error,
     "T.BAS:1:1: Illegal function call (error 5)"},
    {"return_without_gosub", "PRINT 1\nRETURN", RunStatus::runtime_error,
     "T.BAS:2:1: RETURN without GOSUB (error 3)"},
    {"out_of_string_space", "DIM a$(70)\nFOR i = 1 TO 70\na$(i) = SPACE$(1000)\nNEXT",
     RunStatus::runtime_error, "T.BAS:3:1: Out of string space (error 14)"},
    {"dim_twice", "n = 3\nFOR i = 1 TO 2\nDIM d(n)\nNEXT", RunStatus::runtime_error,
     "T.BAS:3:5: Duplicate definition (error 10)"},
    {"out_of_data", "READ a, b\nDATA 1", RunStatus::runtime_error, "T.BAS:1:1: Out of DATA (error 4)"},
    {"word_read_into_a_number", "DATA abc\nREAD n", RunStatus::runtime_error,
     "T.BAS:2:1: Syntax error (error 2)"},
    {"resume_without_error", "PRINT 1\nRESUME NEXT", RunStatus::runtime_error,
     "T.BAS:2:1: RESUME without error (error 20)"},
    {"error_in_the_handler_stops_the_run", "ON ERROR GOTO h\nERROR 5\nEND\nh: x = 1 / 0",
     RunStatus::runtime_error, "T.BAS:4:4: Division by zero (error 11)"},
    {"on_error_goto_0_in_the_handler_reports_the_error", "ON ERROR GOTO h\nERROR 61\nEND\nh: ON ERROR GOTO 0",
     RunStatus::runtime_error, "T.BAS:4:4: Disk full (error 61)"},
    {"error_without_handler", "ERROR 62", RunStatus::runtime_error,
     "T.BAS:1:1: Input past end of file (error 62)"},
    {"handler_label_missing", "ON ERROR GOTO nowhere", RunStatus::syntax_error,
     "T.BAS:1:15: Label not defined"},
    {"unclosed_parenthesis", "PRINT (1", RunStatus::syntax_error, "T.BAS:1:9: Expected: )"},
    {"for_without_to", "FOR i = 1 10", RunStatus::syntax_error, "T.BAS:1:11: Expected: TO"},
    {"missing_expression", "x = ", RunStatus::syntax_error, "T.BAS:1:5: Expected: expression"},
    {"string_gets_number", "a$ = 1", RunStatus::syntax_error, "T.BAS:1:1: Type mismatch"},
    {"block_if_unclosed", "IF 1 THEN\nPRINT", RunStatus::syntax_error, "T.BAS:1:1: Block IF without END IF"},
    {"next_without_for", "PRINT 1\nNEXT", RunStatus::syntax_error, "T.BAS:2:1: NEXT without FOR"},
    {"label_not_defined", "GOTO nowhere", RunStatus::syntax_error, "T.BAS:1:6: Label not defined"},
    {"sub_not_defined", "CALL NOSUCH(1)", RunStatus::syntax_error,
     "T.BAS:1:6: Subprogram not defined: NOSUCH"},
    {"field_of_a_file_not_open", "FIELD #1, 10 AS a$", RunStatus::runtime_error,
     "T.BAS:1:1: Bad file name or number (error 52)"},
    {"open_mode_unknown", "OPEN \"F\" FOR UPDATE AS #1", RunStatus::syntax_error,
     "T.BAS:1:14: Expected: INPUT, OUTPUT, APPEND, RANDOM or BINARY"},
    {"declare_differs_from_header", "DECLARE SUB S (a%)\nCALL S(1)\nSUB S (a$)\nEND SUB",
     RunStatus::syntax_error, "T.BAS:3:5: Parameter type mismatch"},
    {"two_operators", "PRINT 1 +* 2", RunStatus::syntax_error, "T.BAS:1:10: Syntax error"},
    {"ioctl_needs_its_text", "IOCTL #1", RunStatus::syntax_error, "T.BAS:1:9: Expected: ,"},
    {"ioctl_string_of_a_device_without_one", "OPEN \"NUL\" FOR OUTPUT AS #1: x$ = IOCTL$(1)",
     RunStatus::runtime_error, "T.BAS:1:30: Illegal function call (error 5)"},
    {"print_to_a_file_without_comma", "PRINT #1 5", RunStatus::syntax_error, "T.BAS:1:10: Expected: ,"},
    {"fn_used_before_its_def", "PRINT FNtwice(2)\nDEF FNtwice (x) = 2 * x", RunStatus::syntax_error,
     "T.BAS:1:7: Function not defined"},
    {"def_fn_inside_a_sub", "SUB S\nDEF FNa = 1\nEND SUB", RunStatus::syntax_error,
     "T.BAS:2:1: DEF FN only at module level, outside blocks"},
    {"exit_def_outside_def", "EXIT DEF", RunStatus::syntax_error, "T.BAS:1:6: EXIT DEF not within DEF"},
    {"def_without_end_def", "DEF FNa\nFNa = 1", RunStatus::syntax_error, "T.BAS:1:5: DEF without END DEF"},
    {"on_strig_needs_its_button", "ON STRIG GOSUB t", RunStatus::syntax_error, "T.BAS:1:10: Expected: ("},
    {"calls_needs_a_name", "CALLS", RunStatus::syntax_error, "T.BAS:1:6: Expected: identifier"},
    {"timer_switch_needs_a_word", "TIMER 5", RunStatus::syntax_error, "T.BAS:1:7: Expected: ON, OFF or STOP"},
    {"graphics_screen_mode_not_in_the_table", "SCREEN 5", RunStatus::runtime_error,
     "T.BAS:1:8: Illegal function call (error 5)"},
    {"graphics_pset_in_screen_0", "CLS: PSET (1, 1)", RunStatus::runtime_error,
     "T.BAS:1:6: Illegal function call (error 5)"},
    {"graphics_line_in_screen_0", "LINE (0, 0)-(5, 5)", RunStatus::runtime_error,
     "T.BAS:1:1: Illegal function call (error 5)"},
    {"graphics_get_in_screen_0", "DIM a%(10): GET (0, 0)-(5, 5), a%", RunStatus::runtime_error,
     "T.BAS:1:13: Illegal function call (error 5)"},
    {"graphics_get_without_an_array", "GET (0, 0)-(5, 5), a", RunStatus::syntax_error,
     "T.BAS:1:20: Array not defined"},
    {"graphics_function_in_screen_0", "x = POINT(1, 1)", RunStatus::runtime_error,
     "T.BAS:1:1: Illegal function call (error 5)"},
    {"const_of_module_redefined_in_sub", "CONST k = 1\nS\nSUB S\nCONST k = 2\nEND SUB",
     RunStatus::syntax_error, "T.BAS:4:7: Duplicate definition"},
    {"declare_of_library_routine_checked", "DECLARE SUB DELAY (a, b)\nDELAY 1, 2", RunStatus::syntax_error,
     "T.BAS:1:13: Argument-count mismatch: DELAY takes 1 argument"},
    {"call_absolute_refused", "DIM code%(10)\nCALL ABSOLUTE(VARPTR(code%(0)))", RunStatus::syntax_error,
     "T.BAS:2:6: CALL ABSOLUTE is not supported: machine code cannot run here"},
    {"redim_of_a_static_array", "DIM a(5)\nREDIM a(7)", RunStatus::syntax_error,
     "T.BAS:2:7: Array already dimensioned"},
    {"redim_changes_dimensions", "REDIM a(5)\nREDIM a(2, 2)", RunStatus::syntax_error,
     "T.BAS:2:7: Wrong number of dimensions"},
    {"erased_array_used", "REDIM a(5)\nERASE a\na(1) = 2", RunStatus::runtime_error,
     "T.BAS:3:1: Subscript out of range (error 9)"},
    {"include_missing", "'$INCLUDE: 'NONE.BI'", RunStatus::syntax_error,
     "T.BAS:1:1: File not found: NONE.BI"},
};

// Some positions in the table need counting. The INTEGER loop to 32767 fails at column 26, the
// NEXT, because that is where the counter would become 32768. "PRINT (1" is 8 characters long and
// its error stands at column 9, one past the end, where the parenthesis was expected. An error
// raised inside a handler is not trapped again: it ends the run with its own position and number.
INSTANTIATE_TEST_SUITE_P(Basic, Errors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(BasicCalls, SyntaxErrorsInIncludedFilesNameThatFile) {
    const auto out = run("PRINT 1\n'$INCLUDE: 'BAD.BI'\n", "", {{"BAD.BI", "DECLARE SUB X (a%)\nFOR\n"}});
    EXPECT_EQ(out.result.describe(), "BAD.BI:2:4: Expected: variable");
}

// A run without a person at the keyboard must end when it asks for more than the script holds.
// This end has a status of its own, so it is mistaken neither for a normal end nor for a BASIC
// error.
TEST(BasicKeyboard, BatchRunStopsWhenScriptedKeysRunOut) {
    const auto out = run("INPUT a$\nPRINT a$\nINPUT b$", "one{Enter}");
    EXPECT_EQ(out.result.status, RunStatus::keyboard_exhausted);
    EXPECT_EQ(out.result.line, 3u);
    // The first row is the prompt with the echoed answer, the second is what PRINT wrote, and the
    // lone question mark is the second prompt, already shown when the keys ran out. Its trailing
    // blank is cut like that of any row.
    EXPECT_EQ(out.screen, "? one\none\n?");
}

// R calls itself without any way out, so the stack must fill up. The run has to notice this and
// stop with a BASIC error before the test process runs out of its own stack.
TEST(BasicRecursion, DeepRecursionIsAnErrorNotACrash) {
    const auto out = run("CALL R(1)\nSUB R (n)\nCALL R(n + 1)\nEND SUB");
    EXPECT_EQ(out.result.status, RunStatus::runtime_error);
    // Error 28 is BASIC's "Out of stack space". The code is checked on its own because the line
    // and column are of no interest here.
    EXPECT_EQ(out.result.code, 28);
}

}  // namespace

namespace {

// Each source nests one construct thousands of levels deep: parentheses, minus signs, NOT, and
// single-line IF inside IF. Code that recurses once per level needs a limit for each of these
// paths, so a new recursive construct in the grammar deserves an entry here.
TEST(BasicLimits, DeepNestingIsASyntaxErrorNotACrash) {
    // The braced list needs elements of one type, so the two lambdas are called on the spot and
    // return std::string like the expressions before them.
    for (const std::string& source : {"PRINT " + std::string(5000, '(') + "1" + std::string(5000, ')'),
                                      "x = " + std::string(20000, '-') + "1",
                                      [] {
                                          std::string s = "x = ";
                                          for (int i = 0; i < 5000; ++i) s += "NOT ";
                                          return s + "1";
                                      }(),
                                      [] {
                                          std::string s;
                                          // Every IF is the THEN part of the one before it, so
                                          // this nests statements, whereas the other three sources
                                          // nest expressions.
                                          for (int i = 0; i < 5000; ++i) s += "IF 1 THEN ";
                                          return s + "PRINT 1";
                                      }()}) {
        const auto out = run(source);
        EXPECT_EQ(out.result.status, RunStatus::syntax_error);
        // Compares the bare message instead of describe(), because the column where the limit is
        // reached differs between the four sources.
        EXPECT_EQ(out.result.message, "Expression too complex");
    }
}

}  // namespace

namespace {

// A FOR loop's limit and step live in slots of the compiler's own; once its
// NEXT is passed, a later loop of the same scope takes them again, unless
// the scope's code can run in the middle of a loop (GOSUB).
TEST(BasicHiddenSlots, LaterLoopsReuseTheSlotsOfFinishedOnes) {
    // Measures the space taken by looking at addresses: first% and last% are the first and the
    // last variable to appear, so the distance between them is the size of everything allocated in
    // between, hidden slots included.
    const auto out =
        run("first% = 0: n% = 2\nFOR i% = 1 TO n%: NEXT\nFOR j% = 1 TO n%: NEXT\nSELECT CASE 1: END SELECT\n"
            "SELECT CASE 2: END SELECT\nlast% = 0\nPRINT VARPTR(last%) - VARPTR(first%)");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // first%, n%, i%, the first loop's limit, j%: the second loop and the
    // second SELECT have no slots of their own, and a constant step none.
    EXPECT_EQ(out.screen, " 10");
}

TEST(BasicHiddenSlots, ConstantLimitsAndStepsTakeNoSlot) {
    const auto out =
        run("first% = 0\nFOR i% = 1 TO 10 STEP 3: NEXT\nlast% = 0\nPRINT VARPTR(last%) - VARPTR(first%); i%");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // The distance of 4 bytes is first% and i% alone. i% runs through 1, 4, 7 and 10 and stops at
    // 13, the first value beyond the limit, which shows that the constant step of 3 was applied.
    EXPECT_EQ(out.screen, " 4  13");
}

// Without reuse, the 8 bytes of limit and step of each of these loops
// would fill the variable area long before the last one.
TEST(BasicHiddenSlots, ThousandsOfModuleLevelLoopsFitTheVariableArea) {
    // Limit and step are variables on purpose: as constants they would need no slots, and the test
    // would prove nothing.
    std::string source = "n = 2: s = 1\n";
    // At 8 bytes a loop this comes to 48,000 bytes, so a lower count could let the program fit
    // even without reuse.
    constexpr int loops = 6000;
    for (int k = 0; k < loops; ++k) source += "FOR i = 1 TO n STEP s: t = t + i: NEXT\n";
    source += "PRINT t";
    const auto out = run(source);
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // With n = 2 and s = 1 each loop adds 1 + 2 = 3 to t, so 6000 loops give 18000. SINGLE holds
    // that exactly and PRINT shows it without an exponent. The sum also shows that every loop ran
    // its two rounds with the right limit.
    EXPECT_EQ(out.screen, " " + std::to_string(3 * loops));
}

TEST(BasicHiddenSlots, ASubroutineWithALoopKeepsTheRunningLoopsLimit) {
    // The loop at h runs to its end three times, each time in the middle of a round of the outer
    // loop, which must still count 1, 2, 3 and stop. END keeps the program from falling into h
    // once the outer loop is done.
    const auto out = run("FOR k% = 1 TO 3: GOSUB h: PRINT k%;: NEXT\nEND\nh: FOR m% = 1 TO 10: NEXT: RETURN");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.screen, " 1  2  3");
}

}  // namespace

namespace {

// PRINT USING: one format and value each, the field worked out by
// QuickBASIC's rules. Bars around the field show its width.
struct UsingCase {
    // Used as the last part of the test name: letters, digits and underscores, unique in the
    // table.
    const char* name;
    // Pasted between the bars inside a BASIC string literal, so it must not contain a quotation
    // mark.
    const char* format;
    // Pasted into the source as it stands. String values bring their own quotation marks, and a
    // list such as 1; 2; 3 passes several values to one format.
    const char* value;  // BASIC text of the value(s)
    // What stands between the outer bars, with every blank that pads the field.
    const char* shown;
};

// The empty fixture only ties UsingCase to the test below; the machine comes from run().
class PrintUsing : public ::testing::TestWithParam<UsingCase> {};

TEST_P(PrintUsing, FieldAsQuickBasicLaysItOut) {
    const UsingCase& c = GetParam();
    // For the first case this builds PRINT USING "|##.##|"; 3.14159, which must show | 3.14|. A
    // bar has no meaning in a format and is printed as text. The closing bar matters most: screen
    // rows are compared without trailing blanks, so a field ending in one, as in " 3.50 ", could
    // not be checked without it.
    const auto out = run(std::string("PRINT USING \"|") + c.format + "|\"; " + c.value);
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.screen, std::string("|") + c.shown + "|");
}

// Without a sign character in the format, one position before the point is kept for the sign. So
// ##.##^^^^ shows 234.56 with a single integer digit, as 2.35E+02 behind a blank, and #.#^^^^^ has
// none left for -1.75E-20, which becomes -.175E-19 and rounds to -.2E-019. A number too wide for
// its field is printed in full behind a % sign. With several values the whole format is repeated,
// bars included, which is why "format_used_again" has double bars inside.
const UsingCase using_cases[] = {
    {"digits_rounded", "##.##", "3.14159", " 3.14"},
    {"minus_takes_a_digit_position", "##.##", "-3.14159", "-3.14"},
    {"zero_before_the_point", "###.##", ".5", "  0.50"},
    {"no_position_before_the_point", ".##", ".5", ".50"},
    {"sign_in_front", "+##.##", "3.5", " +3.50"},
    {"sign_in_front_negative", "+##.##", "-3.5", " -3.50"},
    {"minus_behind_negative", "##.##-", "-3.5", " 3.50-"},
    {"minus_behind_positive", "##.##-", "3.5", " 3.50 "},
    {"plus_behind", "##+", "-7", " 7-"},
    {"asterisk_fill", "**##.##", "3.5", "***3.50"},
    {"floating_dollar", "$$###.##", "12.5", "  $12.50"},
    {"asterisks_and_dollar", "**$##.##", "12.5", "**$12.50"},
    {"thousands_commas", "#,###.##", "1234.5", "1,234.50"},
    {"too_wide_is_marked", "##.##", "123.456", "%123.46"},
    {"negative_too_wide", "##", "-12", "%-12"},
    {"exponent", "##.##^^^^", "234.56", " 2.35E+02"},
    {"exponent_without_integer_digits", ".####^^^^-", "888888", ".8889E+06 "},
    {"exponent_of_three_digits", "#.#^^^^^", "-1.75E-20", "-.2E-019"},
    {"rounded_to_zero_has_no_sign", "#.#", "-.01", "0.0"},
    {"first_character", "!", "\"hello\"", "h"},
    {"backslash_width", "\\  \\", "\"hello\"", "hell"},
    {"backslash_pads", "\\  \\", "\"hi\"", "hi  "},
    {"whole_string", "&", "\"hello\"", "hello"},
    {"literal_text_and_underscore", "_#: ###", "42", "#:  42"},
    {"format_used_again", "## ", "1; 2; 3", " 1 || 2 || 3 "},
};

INSTANTIATE_TEST_SUITE_P(Basic, PrintUsing, ::testing::ValuesIn(using_cases),
                         [](const ::testing::TestParamInfo<UsingCase>& p) {
                             return std::string(p.param.name);
                         });

// More figures than a short conversion buffer holds: the exponent is still
// read from the digits, not from before them.
TEST(BasicPrintUsing, WideExponentFieldKeepsItsExponent) {
    // The field is 1 + 1 + 70 + 4 = 76 characters wide, 78 with its bars, and so still fits on one
    // row of 80; a longer run of # signs would wrap and put a newline into the expected text.
    const auto out = run("PRINT USING \"|#." + std::string(70, '#') + "^^^^|\"; 1.5");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // The only position before the point goes to the sign and stays blank, so 1.5 is written as
    // .15E+01. The 70 decimals are the digits 1 and 5 followed by 68 zeros.
    EXPECT_EQ(out.screen, "| .15" + std::string(68, '0') + "E+01|");
}

// A + is a field's sign only before a field: in a run of them every + but
// the last is text. Each is looked at once (a run of 32000 was looked
// through from each of its signs, deeper and deeper, and overflowed the
// stack).
TEST(BasicPrintUsing, ALongRunOfPlusSignsIsTextUpToTheFieldsSign) {
    const auto out = run("f$ = STRING$(32038, \"+\") + \"#\": PRINT USING f$; 1;: PRINT \"|\"");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // 32039 characters and the bar, 400 rows and a half: the last row
    // holds the end.
    const auto last_row = out.screen.substr(out.screen.rfind('\n') + 1);
    // 32038 plus signs give 32037 characters of text and one sign, then the digit and the bar,
    // 32040 in all. 400 full rows of 80 take 32000 of them, which leaves 40 for the last row: 37
    // plus signs of text, then +1 and the bar.
    EXPECT_EQ(last_row, std::string(37, '+') + "+1|");
}

// The kind of value has to suit the field: # takes numbers and & takes strings, and a mismatch is
// error 13. These faults are found while the program runs, so the reports carry error numbers.
TEST(BasicPrintUsing, WrongKindsAndFormatsAreErrors) {
    EXPECT_EQ(run("PRINT USING \"##\"; \"a\"").result.describe(), "T.BAS:1:1: Type mismatch (error 13)");
    EXPECT_EQ(run("PRINT USING \"&\"; 1").result.describe(), "T.BAS:1:1: Type mismatch (error 13)");
    // A format without any field could never use up its values, so it is refused with error 5
    // instead of being repeated forever.
    EXPECT_EQ(run("PRINT USING \"abc\"; 1").result.describe(), "T.BAS:1:1: Illegal function call (error 5)");
    // A trailing ; keeps the cursor on the line.
    EXPECT_EQ(run("PRINT USING \"##\"; 1;: PRINT \"x\"").screen, " 1x");
}

// WRITE separates its items with commas and gives numbers neither the sign place nor the trailing
// blank that PRINT adds.
TEST(BasicWrite, NumbersBareStringsQuoted) {
    const auto out = run("WRITE 1, -2.5, \"a b\", 1E+20\nWRITE");
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // The second WRITE has no items and puts out an empty line. run() drops blank rows at the end
    // of the screen, so the expected text has one row only; the check on the status is what covers
    // the bare WRITE.
    EXPECT_EQ(out.screen, "1,-2.5,\"a b\",1E+20");
}

}  // namespace
