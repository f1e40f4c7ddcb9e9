// The device options of `qbcall run`: where the modelled speaker and
// printer put what they play and print.
//
//   --speaker FILE.wav  what the speaker played, written as a WAV file at the
//                       end of the run (on the machine's clock)
//   --printer FILE      the printer of the print-screen service; each page
//                       is appended to FILE as UTF-8 text
#pragma once

#include <CLI/CLI.hpp>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "machine/machine.hpp"

namespace qbcall::cli {

struct DeviceOptions {
    std::string speaker;
    std::string printer;
};

void add_device_options(CLI::App& run, DeviceOptions& options);

// The files of the options, opened and attached to a machine before the run.
class DeviceOutputs {
public:
    // Throws std::runtime_error naming the option and the file that cannot
    // be opened; nothing is written then.
    DeviceOutputs(const DeviceOptions& options, machine::Machine& machine);

    // Writes what is written at the end (the speaker's sound). False, with a
    // message on err, when a file could not be written.
    bool finish(std::ostream& err);

private:
    const DeviceOptions& options_;
    machine::Machine& machine_;
    std::ofstream speaker_;
    std::shared_ptr<std::ofstream> printer_;
};

}  // namespace qbcall::cli
