// Fuzz target: the BASIC host end to end. Each input is a program's text;
// it is lexed, parsed, compiled and run on a fresh machine with a budget of
// statements, frames and interrupts, no keys to type and a scratch drive. Whatever the text, the
// host must come back with a report (never a crash, a sanitizer finding, a
// leak or a wait without end), and never with an internal error: that is a
// fault of the host, not of the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/caller.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace qbcall;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDrive drive;
    const std::string_view source(reinterpret_cast<const char*>(data), size);

    machine::MachineConfig config;
    config.drives = {{'C', drive.empty().string(), ""}};
    fuzz::fix_clock(config);
    fuzz::reuse_storage(config);
    machine::Machine m(config);
    fuzz::fix_clock(m);
    // Short limits: a live port never reads the same twice in a row in
    // virtual time, and nobody will type.
    m.ports().watchdog().set_limit(1000);
    m.keyboard().set_idle_poll_limit(1000);
    // Besides the statements (RunLimits below): two seconds of the display,
    // 20000 interrupts and ten minutes of the machine's clock per program.
    fuzz::WorkBudget budget(m, {.frames = 120, .interrupts = 20'000, .time = std::chrono::minutes(10)});
    frame::Library library(m, routines::registry());
    host::Caller caller(library);
    // Every included file is a one-line program of its own.
    const host::basic::IncludeLoader loader = [](const std::string& name) -> std::optional<std::string> {
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && name.size() - dot == 3 && (name[dot + 1] | 0x20) == 'b' &&
            (name[dot + 2] | 0x20) == 'i')
            return "x% = x% + 1\n";
        return std::nullopt;
    };
    const auto result = host::basic::run_source(caller, source, "FUZZ.BAS", loader,
                                                host::basic::RunLimits{.statements = 5'000});
    const std::string report = result.describe();
    if (result.status != host::basic::RunStatus::ended && report.empty()) {
        std::fprintf(stderr, "a run that did not end gave no report\n");
        std::abort();
    }
    // The host's own faults are reported with this prefix (program.cpp).
    if (result.message.rfind("Internal error: ", 0) == 0) {
        std::fprintf(stderr, "%s\n", report.c_str());
        std::abort();
    }
    return 0;
}
