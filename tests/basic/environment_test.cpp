// COMMAND$, ENVIRON$ and ENVIRON on the environment DOS keeps for the
// program: what they read, what ENVIRON leaves in the block, and their
// errors trapped by ON ERROR.
#include "machine/dos/environment.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "routines/registry.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

class BasicEnvironment : public ::testing::Test {
protected:
    machine::Machine m{config()};
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    static machine::MachineConfig config() {
        machine::MachineConfig c;
        c.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\;C:\\DOS", "Lower=kept"};
        // Drive C: is a folder of this test's own with one file in it, so
        // that FILES finds something wherever the suite runs.
        const auto drive = qbcall::test::scratch_root() / "environment";
        std::filesystem::create_directories(drive);
        std::ofstream(drive / "ONE.TXT") << "1";
        c.drives = {{'C', drive.string(), ""}};
        return c;
    }
    std::string run(std::string_view source) {
        const auto result = host::basic::run_source(caller, source, "T.BAS", {});
        EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
        return testing_support::screen_text(m);
    }
};

TEST_F(BasicEnvironment, CommandIsTheCommandLineInCapitals) {
    machine::dos::write_command_tail(m.memory(), "  /x file.txt  ");
    // The default transfer area lies over the command line: a search there
    // does not change what COMMAND$ gives.
    EXPECT_EQ(run("FILES \"*.*\"\nCLS\nPRINT \"[\"; COMMAND$; \"]\""), "[/X FILE.TXT]");
}

TEST_F(BasicEnvironment, EnvironReadsByNameAndByNumber) {
    EXPECT_EQ(run("PRINT ENVIRON$(\"PATH\")\nPRINT ENVIRON$(\"path\")\nPRINT ENVIRON$(\"LOWER\")\n"
                  "PRINT ENVIRON$(2)\nPRINT \"[\"; ENVIRON$(\"NONE\"); ENVIRON$(4); ENVIRON$(255); \"]\""),
              "C:\\;C:\\DOS\nC:\\;C:\\DOS\nkept\nPATH=C:\\;C:\\DOS\n[]");
}

TEST_F(BasicEnvironment, EnvironSetsReplacesAndRemovesInTheBlock) {
    EXPECT_EQ(run("ENVIRON \"new=one two\"\nENVIRON \"PATH=C:\\BIN\"\nENVIRON \"COMSPEC=\"\n"
                  "PRINT ENVIRON$(\"NEW\"); \"|\"; ENVIRON$(1); \"|\"; ENVIRON$(\"COMSPEC\"); \"|\""),
              "one two|PATH=C:\\BIN||");
    // DOS's block holds the result, as another program or routine would read it.
    EXPECT_EQ(machine::dos::read_environment(m.memory()),
              (std::vector<std::string>{"PATH=C:\\BIN", "Lower=kept", "NEW=one two"}));
}

TEST_F(BasicEnvironment, ErrorsAreQuickBasics) {
    struct Case {
        const char* statement;
        int err;
    };
    const Case cases[] = {
        {"ENVIRON \"NOEQUALS\"", 5}, {"ENVIRON \"=value\"", 5},
        {"x$ = ENVIRON$(0)", 5},     {"x$ = ENVIRON$(256)", 5},
        {"x$ = ENVIRON$(\"\")", 5},  {"ENVIRON \"BIG=\" + STRING$(5000, \"x\")", 7},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("CLS\nON ERROR GOTO h\n") + c.statement +
                                   "\nPRINT \"none\"\nEND\nh: PRINT ERR: RESUME NEXT";
        EXPECT_EQ(run(source).substr(0, 3), (c.err < 10 ? " " : "") + std::to_string(c.err) + "\n")
            << c.statement;
    }
    // A setting that did not fit left the block as it was.
    EXPECT_EQ(machine::dos::read_environment(m.memory()).size(), 3u);
}

}  // namespace
