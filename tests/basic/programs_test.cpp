// The small programs of tests/basic/programs: each NAME.bas runs in a batch
// run (with the keys of NAME.keys, when there is one) and its final screen,
// down to the last row written, must be NAME.screen. A program with a
// NAME.printer has a printer on LPT1, and what it printed must be that.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "routines/registry.hpp"
#include "tests/basic/read_file.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;

namespace {

const std::filesystem::path programs_dir = std::filesystem::path(QBCALL_SOURCE_DIR) / "tests/basic/programs";
// The include files the project ships (qblib.bi, qb.bi), which a program
// finds when they are not beside it.
const std::filesystem::path examples_dir = std::filesystem::path(QBCALL_SOURCE_DIR) / "examples";

using testing_support::read_file;

std::vector<std::string> program_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(programs_dir))
        if (entry.path().extension() == ".bas") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BasicProgramFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(BasicProgramFiles, FinalScreenMatches) {
    const auto base = programs_dir / GetParam();
    const auto source = read_file(base.string() + ".bas");
    const auto expected = read_file(base.string() + ".screen");
    ASSERT_TRUE(source && expected) << "missing " << base << ".bas or .screen";
    // Drive C: is a fresh folder of the program's own, for the files it writes.
    const auto drive = qbcall::test::scratch_root() / ("program-" + GetParam());
    std::filesystem::remove_all(drive);
    std::filesystem::create_directories(drive);
    // The programs beside it are there too, for CHAIN and RUN to find.
    for (const auto& entry : std::filesystem::directory_iterator(programs_dir))
        if (entry.path().extension() == ".bas")
            std::filesystem::copy_file(entry.path(), drive / entry.path().filename().string());
    machine::MachineConfig config;
    config.drives = {{'C', drive.string(), ""}};
    machine::Machine m(config);
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto printer = read_file(base.string() + ".printer");
    std::string printed;
    if (printer)
        m.print_screen().attach_printer([&printed](std::string_view text) {
            printed += text;
            return true;
        });
    const std::string keys = read_file(base.string() + ".keys").value_or("");
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
    const auto result =
        host::basic::run_source(caller, *source, GetParam() + ".bas", [&](const std::string& name) {
            auto text = read_file(programs_dir / name);
            return text ? text : read_file(examples_dir / name);
        });
    EXPECT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    auto rows = host::basic::screen_rows(m);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string screen;
    for (const auto& r : rows) screen += r + "\n";
    EXPECT_EQ(screen, *expected);
    if (printer) {
        EXPECT_EQ(printed, *printer);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, BasicProgramFiles, ::testing::ValuesIn(program_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
