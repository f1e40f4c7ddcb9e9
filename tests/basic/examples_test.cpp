// Every program in examples/ runs to its end in a batch run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/library.hpp"
#include "host/basic/program.hpp"

using namespace qbcall;

namespace {

std::optional<std::string> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> run_example(const std::filesystem::path& file, host::basic::RunResult& result) {
    machine::Machine m;
    frame::Library lib(m);
    host::Caller caller(lib);
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(std::vector<machine::Keystroke>{}));
    const auto dir = file.parent_path();
    result = host::basic::run_source(caller, *slurp(file), file.filename().string(),
                                     [&](const std::string& name) { return slurp(dir / name); });
    return host::basic::screen_rows(m);
}

TEST(BasicExamples, AllRunToTheirEnd) {
    const std::filesystem::path dir = std::filesystem::path(QBCALL_SOURCE_DIR) / "examples";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".bas") continue;
        ++count;
        host::basic::RunResult result;
        const auto rows = run_example(entry.path(), result);
        EXPECT_EQ(result.status, host::basic::RunStatus::ended) << entry.path() << ": " << result.describe();
        bool written = false;
        for (const auto& r : rows) written = written || !r.empty();
        EXPECT_TRUE(written) << entry.path();
    }
    EXPECT_GE(count, 7);
}

TEST(BasicExamples, StringsExampleShowsTheRoutinesResults) {
    host::basic::RunResult result;
    const auto rows =
        run_example(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" / "strings.bas", result);
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_EQ(rows[0], "Stripped: [QuickBASIC strings] length 18");
    EXPECT_EQ(rows[2], "Reversed: SGNIRTS CISABKCIUQ");
    EXPECT_EQ(rows[4], "2024 in base 2: 11111101000");
}

}  // namespace
