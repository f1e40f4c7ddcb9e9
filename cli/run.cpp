// qbcall run PROGRAM.BAS: compile a QuickBASIC program and run it on the
// modelled PC, with the library's routines to CALL.
#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"

namespace qbcall::cli {

namespace {

struct RunOptions {
    std::string program;
    std::vector<std::string> drives;
    bool mono = false;
    bool realtime = false;
    std::string keys;
    bool text = false;
};

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int run_program(const RunOptions& options) {
    const std::filesystem::path path(options.program);
    const auto source = read_file(path);
    if (!source) {
        std::cerr << "qbcall run: cannot read " << options.program << "\n";
        return 2;
    }
    machine::MachineConfig config;
    if (options.mono) config.display = machine::Display::monochrome;
    if (options.realtime) config.video_timing = machine::VideoTiming::real_time;
    machine::Machine machine(config);
    frame::Library library(machine);
    host::Caller caller(library);
    // Included files are looked up beside the program.
    const auto directory = path.parent_path();
    host::basic::IncludeLoader loader = [&](const std::string& name) { return read_file(directory / name); };
    const auto result = host::basic::run_source(caller, *source, path.filename().string(), loader);
    if (result.status == host::basic::RunStatus::syntax_error) {
        std::cerr << result.describe() << "\n";
        return 1;
    }
    for (const auto& row : host::basic::screen_rows(machine)) std::cout << row << "\n";
    if (result.status != host::basic::RunStatus::ended) {
        std::cerr << result.describe() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void add_run_command(CLI::App& app) {
    auto* run = app.add_subcommand("run", "Run a QuickBASIC program that calls the library");
    static RunOptions options;
    run->add_option("program", options.program, "the .BAS file")->required();
    run->add_option("--drive", options.drives, "map a DOS drive onto a directory, e.g. C=DIR");
    run->add_flag("--mono", options.mono, "a monochrome display adapter");
    run->add_flag("--realtime", options.realtime, "video timing in real time");
    run->add_option("--keys", options.keys, "scripted keyboard input, e.g. \"HELLO{Enter}\"");
    run->add_flag("--text", options.text, "show the final screen as plain text");
    run->callback([] {
        const int rc = run_program(options);
        if (rc != 0) throw CLI::RuntimeError(rc);
    });
}

}  // namespace qbcall::cli
