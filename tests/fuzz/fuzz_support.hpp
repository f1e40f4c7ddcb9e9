// What the fuzz targets share: a fixed clock, the megabyte their machines
// run in, and a scratch drive for the DOS of each input.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/dos/dos.hpp"
#include "machine/endless_wait.hpp"
#include "machine/machine.hpp"
#include "machine/registers.hpp"

namespace qbcall::fuzz {

// A fuzzed machine is switched on at a fixed time of day and its DOS reads a
// fixed date and time (a morning in March 1993), not the host's: an
// input then takes the same path whenever it runs, so a finding reproduces
// from its input alone and a run with a fixed seed tries the same inputs on
// every machine.
inline constexpr std::chrono::milliseconds power_on_time{(10 * 3600 + 30 * 60) * 1000};
inline constexpr std::time_t dos_time = 731061000;

inline void fix_clock(machine::MachineConfig& config) {
    config.time_of_day = power_on_time;
}
inline void fix_clock(machine::Machine& m) {
    m.dos().set_clock([] { return dos_time; });
}

// A target that makes a machine per input makes each in the same megabyte,
// which the machine clears: a fresh machine every time, without mapping a
// fresh megabyte every time. One machine at a time only.
inline void reuse_storage(machine::MachineConfig& config) {
    static const auto storage = std::make_unique<std::uint8_t[]>(machine::memory_size);
    config.memory_storage = storage.get();
}

// Bounds the work of one input, so that an input takes milliseconds and not
// seconds. The retrace waits pace the screen routines by the display's
// frames (a window exploding at 255 by 255 cells waits for some 8 million
// retraces), and the BIOS and DOS do their work in interrupts (a DELAY
// polls the tick count once a tick; a print through a spoiled BIOS data
// area may scroll the whole screen at every character). Past either limit
// the next retrace or interrupt throws OverBudget, an EndlessWait: the
// call or the program ends as a wait that cannot end does, and what was
// done until then is checked as ever. A time limit bounds the machine
// clock as well (a SLEEP of years polls the tick count once a tick, with
// neither a frame nor an interrupt): past it the clock throws EndlessWait.
// One budget per machine, for the machine's lifetime.
struct Limits {
    unsigned frames;
    unsigned interrupts;
    std::chrono::seconds time{0};  // of the machine's clock; 0: no limit
};

class OverBudget : public machine::EndlessWait {
public:
    explicit OverBudget(const char* what) : EndlessWait(what) {}
};

class WorkBudget {
public:
    WorkBudget(machine::Machine& m, Limits limits) : limits_(limits) {
        if (limits.time.count() > 0)
            m.clock().set_time_limit(m.clock().now() +
                                     std::chrono::duration_cast<machine::MachineTime>(limits.time));
        for (const auto display : {machine::Display::colour, machine::Display::monochrome})
            m.crt_status(display).on_frame([this] {
                if (++frames_ > limits_.frames) throw OverBudget("the input's frames are spent");
            });
        for (unsigned vector = 0; vector < 256; ++vector) {
            const auto v = static_cast<std::uint8_t>(vector);
            if (!m.has_service(v)) continue;
            auto service = m.set_service(v, {});
            m.set_service(v, [this, service = std::move(service)](machine::Registers& r) {
                if (++interrupts_ > limits_.interrupts) throw OverBudget("the input's interrupts are spent");
                service(r);
            });
        }
    }
    WorkBudget(const WorkBudget&) = delete;
    WorkBudget& operator=(const WorkBudget&) = delete;

private:
    Limits limits_;
    unsigned frames_ = 0;
    unsigned interrupts_ = 0;
};

// A drive of its own, emptied before every input so that each run sees the
// same (empty) disk, and removed when the process ends.
class ScratchDrive {
public:
    ScratchDrive() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbcall-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir_ = pattern;
    }
    ~ScratchDrive() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& empty() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        return dir_;
    }

private:
    std::filesystem::path dir_;
};

}  // namespace qbcall::fuzz
