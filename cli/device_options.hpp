// The run command's device options: the mouse, the serial ports, the
// speaker and the printer.
//
//   --mouse "move 320,96; press left; release left"
//       a script for the mouse driver (see docs/bios.md): one step each
//       time the program next polls the driver; the run is a batch run
//   --serial COM1=carrier   (repeatable)
//       COMn=carrier fits the port if need be and turns its carrier on;
//       COMn=present fits it with the carrier off; COMn=absent removes it;
//       COMn=/dev/ttyS0, pty, tcp:HOST:PORT, listen:PORT or file:IN,OUT fit
//       it with a line that carries its bytes (cli/serial_lines.hpp)
//   --speaker FILE.wav
//       what the speaker played, written as a WAV file at the end of the run
//       (on the machine's clock)
//   --printer FILE
//       the printer on LPT1, of the print-screen service and of DOS's PRN
//       and LPT1 (BASIC's LPRINT); what it prints is appended to FILE as
//       UTF-8 text
#pragma once

#include <CLI/CLI.hpp>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace qbcall::cli {

struct DeviceOptions {
    std::string mouse;
    bool mouse_given = false;
    std::vector<std::string> serial;
    std::string speaker;
    std::string printer;
};

void add_device_options(CLI::App& run, DeviceOptions& options);

// Before the machine is built: which serial ports are fitted. Returns the
// message for a bad option, naming it.
std::optional<std::string> configure_devices(const DeviceOptions& options, machine::MachineConfig& config);

// Once it is built: the carriers and serial lines, and the mouse script of a
// batch run (a batch run without one still ends a wait for the mouse that
// never ends; an interactive run never cuts the mouse off). Returns the
// message for a bad option or a line that cannot be opened; what a line has
// to tell the person (a pseudo-terminal's name) goes to `announcements`.
std::optional<std::string> attach_devices(const DeviceOptions& options, machine::Machine& machine, bool batch,
                                          std::ostream* announcements = nullptr);

// Prints why each serial line that failed during the run stopped (a device
// unplugged, a peer gone).
void report_line_failures(machine::Machine& machine, std::ostream& err);

// The files of --speaker and --printer, opened and attached to a machine
// before the run.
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
