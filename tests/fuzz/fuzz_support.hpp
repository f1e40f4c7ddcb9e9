// What the fuzz targets share: a fixed clock and a scratch drive for the DOS
// of each input.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "machine/dos/dos.hpp"
#include "machine/machine.hpp"

namespace qbcall::fuzz {

// A fuzzed machine is switched on at a fixed time of day and its DOS reads a
// fixed date and time (a morning in March 1993), not the host's: an
// input then takes the same path whenever it runs, so a finding reproduces
// from its input alone and a run with a fixed seed tries the same inputs on
// every machine.
inline constexpr std::chrono::milliseconds power_on_time{(10 * 3600 + 30 * 60) * 1000};
inline constexpr std::time_t dos_time = 731061000;

inline void fix_clock(machine::MachineConfig& config) { config.time_of_day = power_on_time; }
inline void fix_clock(machine::Machine& m) {
    m.dos().set_clock([] { return dos_time; });
}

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
