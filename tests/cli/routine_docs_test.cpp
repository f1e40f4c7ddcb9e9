// The texts made from the routine tables: the checked-in copies must be what
// the tables make now, and the tables themselves must make sense.
#include "cli/routine_docs.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "command_line.hpp"
#include "frame/registry.hpp"
#include "routines/registry.hpp"

namespace {

using qbcall::frame::ArgKind;
using qbcall::frame::Direction;
using qbcall::frame::Registry;

// The path is relative to the source root, so the tests work from any current directory. Binary
// mode keeps line endings as they are, since the copies are compared byte for byte. A file that
// cannot be opened gives an empty text, which then shows up as a failed comparison.
std::string read_file(const std::string& path) {
    std::ifstream in(std::string(QBCALL_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One text in its three forms: the checked-in file, the option of the routines command that prints
// it, and the function that builds it in this process.
struct Generated {
    const char* path;
    const char* option;
    std::string (*make)(const Registry&);
};

// Both CheckedInCopy tests run for each row, so a new generated text needs only a row here.
const Generated generated[] = {
    {"examples/qblib.bi", "--declare", qbcall::cli::basic_include_file},
    {"docs/routines.md", "--manual", qbcall::cli::reference_manual},
    {"api/include/qbcall/routines.h", "--c-header", qbcall::cli::c_declarations},
};

class CheckedInCopy : public ::testing::TestWithParam<Generated> {};

// Calls the function directly, without the command, so a failure here means the file and the
// tables have drifted apart.
TEST_P(CheckedInCopy, IsWhatTheTablesMake) {
    const auto& g = GetParam();
    EXPECT_EQ(read_file(g.path), g.make(qbcall::routines::registry()))
        << g.path << " is out of date: build/release/qbcall routines " << g.option << " > " << g.path;
}

// Holds the command to the same text, so that redirecting its output, as the message above tells
// the reader to do, really brings the file up to date.
TEST_P(CheckedInCopy, IsWhatTheCommandPrints) {
    const auto& g = GetParam();
    const auto out = qbcall::test::qbcall(std::string("routines ") + g.option);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.text, g.make(qbcall::routines::registry()));
}

INSTANTIATE_TEST_SUITE_P(Texts, CheckedInCopy, ::testing::ValuesIn(generated),
                         [](const ::testing::TestParamInfo<Generated>& p) {
                             // Skips the leading two dashes; the erase then drops the inner ones,
                             // because a gtest case name may not hold a dash. --c-header becomes
                             // cheader.
                             std::string name = p.param.option + 2;
                             std::erase(name, '-');
                             return name;
                         });

// Accepts a lower-case letter followed by lower-case letters or digits: sizelow passes, while
// size_low, Row and 2nd fail. BASIC ignores case, so allowing one case only lets the duplicate
// check below compare names as they stand.
bool is_identifier(std::string_view name) {
    if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Names an argument may not have: they become C parameters and BASIC
// variables, and a few common macros of C libraries would break the header.
const std::set<std::string_view> refused_names = {
    "and",   "auto", "base", "case",     "char", "const", "date",   "default", "delete",   "double", "field",
    "float", "for",  "free", "int",      "key",  "len",   "long",   "major",   "minor",    "name",   "new",
    "not",   "on",   "or",   "register", "seg",  "short", "signed", "time",    "unsigned", "width",  "xor",
};

TEST(RoutineTables, ArgumentsAreNamedOnceAsIdentifiersAndCountedRight) {
    for (const auto& r : qbcall::routines::registry().all()) {
        EXPECT_EQ(r.args.size(), r.arg_count) << r.name;
        EXPECT_FALSE(r.summary.empty()) << r.name;
        EXPECT_FALSE(r.reports.empty()) << r.name;
        EXPECT_FALSE(r.changes.empty()) << r.name;
        std::set<std::string_view> names;
        for (const auto& a : r.args) {
            EXPECT_TRUE(is_identifier(a.name)) << r.name << " " << a.name;
            EXPECT_FALSE(refused_names.contains(a.name)) << r.name << " " << a.name;
            // insert gives false for a name already in the set. The set is new for each routine,
            // so different routines may share argument names.
            EXPECT_TRUE(names.insert(a.name).second) << r.name << " names " << a.name << " twice";
            EXPECT_FALSE(a.meaning.empty()) << r.name << " " << a.name;
        }
    }
}

TEST(RoutineTables, KindsAgreeWithDirections) {
    for (const auto& r : qbcall::routines::registry().all()) {
        for (const auto& a : r.args) {
            switch (a.kind) {
            case ArgKind::result:
            case ArgKind::text_result:
            case ArgKind::two_word_result:
                EXPECT_EQ(a.direction, Direction::out) << r.name << " " << a.name;
                break;
            case ArgKind::in_out:
            case ArgKind::string_in_place:
                EXPECT_EQ(a.direction, Direction::in_out) << r.name << " " << a.name;
                break;
            case ArgKind::block:
            case ArgKind::segment:
                break;  // either way: GETSCREEN fills its block, PUTSCREEN reads it
            // A kind with no case of its own counts as an input, so a new kind that writes back
            // must be added above.
            default:
                EXPECT_EQ(a.direction, Direction::in) << r.name << " " << a.name;
            }
        }
    }
}

// Without arguments the DECLARE line keeps its empty parentheses but the CALL line has none.
TEST(RoutineDocs, DeclareAndCallLines) {
    const auto& reg = qbcall::routines::registry();
    EXPECT_EQ(qbcall::cli::declare_line(*reg.find("QPRINT")), "DECLARE SUB QPRINT (text$, row%, column%)");
    EXPECT_EQ(qbcall::cli::declare_line(*reg.find("CLREOL")), "DECLARE SUB CLREOL ()");
    EXPECT_EQ(qbcall::cli::call_line(*reg.find("GETSIZEF")), "CALL GETSIZEF(sizelow%, sizehigh%)");
    EXPECT_EQ(qbcall::cli::call_line(*reg.find("CLREOL")), "CALL CLREOL");
}

TEST(RoutineDocs, ManualHasEveryRoutineWithItsDeclareAndExample) {
    const auto manual = qbcall::cli::reference_manual(qbcall::routines::registry());
    for (const auto& r : qbcall::routines::registry().all()) {
        // The line breaks on both sides make the whole heading match, so a routine whose name
        // begins another's is not found by accident. The one after the call line does the same for
        // calls without parentheses.
        EXPECT_NE(manual.find("\n### " + std::string(r.name) + "\n"), std::string::npos) << r.name;
        EXPECT_NE(manual.find(qbcall::cli::declare_line(r)), std::string::npos) << r.name;
        EXPECT_NE(manual.find(qbcall::cli::call_line(r) + "\n"), std::string::npos) << r.name;
    }
}

}  // namespace
