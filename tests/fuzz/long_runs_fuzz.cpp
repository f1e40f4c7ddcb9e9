// Fuzz target: long runs and big programs. Each input is a recipe, up to
// eight pieces of a BASIC program, each a kind byte and its parameters,
// that the target writes out at full size: loops of BEEP, SOUND and PLAY
// over many machine seconds, WAITs and polling loops on ports and on the
// tick count, SLEEP, loops on TIMER, up to 65536 TYPE blocks, a record of
// up to 16384 fields whose last is used up to 131073 times, up to 65535
// statements, and the rest of the input as program text of its own. The
// program is compiled and run on a fresh machine with budgets far above the
// basic target's (400 000 statements, a day of the machine's clock), so
// that what grows with the length of a run or the size of a program shows:
// scripts/fuzz.sh gives this target a slow-unit limit and limits on the
// process's memory and on any one allocation, and the target checks what
// the machine still holds once the run is over. As in the basic target, the
// host must come back with a report, never an internal error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QBCALL_HEAP_IN_USE() __sanitizer_get_current_allocated_bytes()
#endif
#endif
#ifndef QBCALL_HEAP_IN_USE
#include <malloc.h>
#define QBCALL_HEAP_IN_USE() mallinfo2().uordblks
#endif

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/caller.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace qbcall;

namespace {

// The input read from the front; past its end every value is 0.
class Recipe {
public:
    Recipe(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned word() {
        const unsigned low = byte();
        return low | byte() << 8;
    }
    std::string_view rest() {
        const std::string_view text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Ports a program waits on: the two adapters' status ports, port 61h, the
// game port, the keyboard controller, the timer and COM1's line status.
constexpr unsigned wait_ports[] = {0x3DA, 0x3BA, 0x61, 0x201, 0x60, 0x64, 0x40, 0x3FD};
constexpr std::string_view play_alphabet = "ABCDEFGABCDEFG#+-.<>OLTNPM0123456789BFNLS";

std::string play_string(Recipe& in) {
    std::string s = (in.byte() & 1) != 0 ? "MB" : "MF";
    for (unsigned n = in.byte() % 24; n > 0; --n) s += play_alphabet[in.byte() % play_alphabet.size()];
    return s;
}

// One piece of the program, written out at its full size.
void piece(Recipe& in, std::string& program, unsigned number) {
    const std::string i = "i" + std::to_string(number) + "&";
    switch (in.byte() % 12) {
    case 0:  // BEEP after BEEP
        program += "FOR " + i + " = 1 TO " + std::to_string(1 + in.word() * 64ul) + ": BEEP: NEXT\n";
        break;
    case 1: {  // tones changing at every SOUND
        const unsigned frequency = 37 + in.word() % 20000;
        const unsigned ticks = in.byte() % 40;
        program += "FOR " + i + " = 1 TO " + std::to_string(1 + in.word() * 64ul) + ": SOUND " +
                   std::to_string(frequency) + " + (" + i + " MOD 9) * 11, " + std::to_string(ticks) +
                   ": NEXT\n";
        break;
    }
    case 2: {  // music, in the foreground or the background
        const unsigned long times = 1 + in.word() * 4ul;
        program +=
            "FOR " + i + " = 1 TO " + std::to_string(times) + ": PLAY \"" + play_string(in) + "\": NEXT\n";
        break;
    }
    case 3: {  // WAIT for bits of a port
        char line[48];
        const unsigned port = wait_ports[in.byte() % std::size(wait_ports)];
        const unsigned mask = in.byte();
        if ((in.byte() & 1) != 0)
            std::snprintf(line, sizeof line, "WAIT &H%X, %u, %u\n", port, mask, in.byte());
        else
            std::snprintf(line, sizeof line, "WAIT &H%X, %u\n", port, mask);
        program += line;
        break;
    }
    case 4: {  // a polling loop on a port's bits
        char line[80];
        const unsigned port = wait_ports[in.byte() % std::size(wait_ports)];
        const unsigned mask = in.byte();
        std::snprintf(line, sizeof line, "DO: LOOP UNTIL (INP(&H%X) AND %u) = %u\n", port, mask, in.byte());
        program += line;
        break;
    }
    case 5: {  // a polling loop on a byte of the tick count
        const std::string address = in.byte() % 2 != 0 ? "6C" : "6D";
        program += "DEF SEG = &H40: DO: LOOP UNTIL PEEK(&H" + address + ") = " + std::to_string(in.byte()) +
                   ": DEF SEG\n";
        break;
    }
    case 6:  // a long sleep
        program += "SLEEP " + std::to_string(in.word()) + "\n";
        break;
    case 7:  // waiting for TIMER to move on
        program += "t" + std::to_string(number) + "! = TIMER: DO: LOOP UNTIL TIMER - t" +
                   std::to_string(number) + "! >= " + std::to_string(in.byte()) + "\n";
        break;
    case 8: {  // many TYPE blocks, one variable of the last
        const unsigned blocks = 1 + in.word();
        const std::string t = "T" + std::to_string(number) + "x";
        for (unsigned k = 0; k < blocks; ++k)
            program += "TYPE " + t + std::to_string(k) + "\n a AS INTEGER\n s AS STRING * 4\nEND TYPE\n";
        const std::string v = "v" + std::to_string(number);
        program += "DIM " + v + " AS " + t + std::to_string(blocks - 1) + "\n" + v + ".a = 1\n";
        break;
    }
    case 9: {  // one record of many fields, its last used over and over
        const unsigned fields = 1 + in.word() % 16384;
        const unsigned long uses = 1 + in.word() * 2ul;
        const std::string t = "R" + std::to_string(number) + "x";
        const std::string r = "r" + std::to_string(number);
        program += "TYPE " + t + "\n";
        for (unsigned k = 0; k < fields; ++k) program += " f" + std::to_string(k) + " AS INTEGER\n";
        program += "END TYPE\nDIM " + r + " AS " + t + "\n";
        const std::string use = "x% = " + r + ".f" + std::to_string(fields - 1) + " + 1\n";
        for (unsigned long k = 0; k < uses; ++k) program += use;
        break;
    }
    case 10: {  // many statements, one after another
        const unsigned lines = in.word();
        for (unsigned k = 0; k < lines; ++k)
            program += k % 8 == 7 ? "s$ = LEFT$(s$ + CHR$(65 + a% MOD 26), 40)\n"
                                  : "a% = (a% + " + std::to_string(k % 97) + ") MOD 1000\n";
        break;
    }
    default:  // the rest is program text of its own
        program += in.rest();
        program += "\n";
        break;
    }
}

// What a machine may hold beyond its megabyte once a run is over: its
// devices, DOS's handles and read windows, the host's files. A run's own
// data lies in the modelled memory, which is one megabyte whatever it does.
constexpr std::size_t kept_limit = 2u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDrive drive;
    Recipe recipe(data, size);
    std::string program;
    // Up to eight pieces, none begun past 2 MB of text (a piece adds at most
    // 3.3 MB): what is slow per byte shows at that size, and what is not
    // stays well inside the slow-unit limit under the sanitizers.
    for (unsigned number = 0; number < 8 && !recipe.done() && program.size() < (2u << 20); ++number)
        piece(recipe, program, number);
    program += "PRINT \"end\"\n";
    // LONG_RUNS_PROGRAM=FILE writes the program out (to run a finding with
    // qbcall run) and prints its report.
    const char* const keep = std::getenv("LONG_RUNS_PROGRAM");
    if (keep != nullptr) {
        if (std::FILE* f = std::fopen(keep, "wb")) {
            std::fwrite(program.data(), 1, program.size(), f);
            std::fclose(f);
        }
    }

    machine::MachineConfig config;
    config.drives = {{'C', drive.empty().string(), ""}};
    fuzz::fix_clock(config);
    fuzz::reuse_storage(config);
    machine::Machine m(config);
    fuzz::fix_clock(m);
    // The watchdogs as the basic target sets them: nobody will type, and a
    // wait that nothing can end should end after a thousand reads.
    m.ports().watchdog().set_limit(1000);
    m.keyboard().set_idle_poll_limit(1000);
    // A day of the machine's clock, frames and interrupts without a limit
    // of their own: a run ends on its statements or its day. A wait that
    // nothing can end runs on until the slow-unit limit.
    fuzz::WorkBudget budget(m, {.frames = ~0u, .interrupts = ~0u, .time = std::chrono::hours(24)});
    const std::size_t heap_before = QBCALL_HEAP_IN_USE();
    frame::Library library(m, routines::registry());
    host::Caller caller(library);
    // Every included file is a one-line program of its own, as in the basic target.
    const host::basic::IncludeLoader loader = [](const std::string& name) -> std::optional<std::string> {
        const auto dot = name.rfind('.');
        if (dot != std::string::npos && name.size() - dot == 3 && (name[dot + 1] | 0x20) == 'b' &&
            (name[dot + 2] | 0x20) == 'i')
            return "x% = x% + 1\n";
        return std::nullopt;
    };
    const auto result = host::basic::run_source(caller, program, "LONG.BAS", loader,
                                                host::basic::RunLimits{.statements = 400'000});
    const std::string report = result.describe();
    if (keep != nullptr)
        std::fprintf(stderr, "%zu bytes of program: %s\n", program.size(),
                     report.empty() ? "ended" : report.c_str());
    if (result.status != host::basic::RunStatus::ended && report.empty()) {
        std::fprintf(stderr, "a run that did not end gave no report\n");
        std::abort();
    }
    if (result.message.rfind("Internal error: ", 0) == 0) {
        std::fprintf(stderr, "%s\n", report.c_str());
        std::abort();
    }
    // What the machine still holds once the run is over must be bounded by
    // what the run shows (its screen, files, devices), not by how long it
    // ran: a history kept of every tone, key or step grows with the run.
    const std::size_t kept = QBCALL_HEAP_IN_USE() - heap_before;
    if (keep != nullptr)
        std::fprintf(stderr, "kept %zu bytes after %.0f machine seconds\n", kept,
                     std::chrono::duration<double>(m.clock().now()).count());
    if (kept > kept_limit) {
        std::fprintf(stderr, "the machine holds %zu bytes after %.0f seconds of its clock (%s)\n", kept,
                     std::chrono::duration<double>(m.clock().now()).count(),
                     report.empty() ? "ended" : report.c_str());
        std::abort();
    }
    return 0;
}
