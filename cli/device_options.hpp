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
//       what the speaker played, on the machine's clock, as a WAV file
//   --printer FILE
//       the printer on LPT1, of the print-screen service and of DOS's PRN
//       and LPT1 (BASIC's LPRINT); what it prints is appended to FILE as
//       UTF-8 text when the run ends
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_files.hpp"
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

// Whether the files of --speaker and --printer may be written (see
// OutputFile): the message for the first that may not, naming its option.
// Asked before the program compiles, so that a bad target is told at once.
std::optional<std::string> check_device_outputs(const DeviceOptions& options);

// The files of --speaker and --printer, made once the program has compiled
// (nothing is opened for writing before) and attached to the machine:
// each a temporary file beside its target. The speaker's sound streams into
// its file as the machine plays it (the header is filled in at the end);
// the printer's pages go into theirs as they are printed, and are added to
// the printer file when the run is over.
class DeviceOutputs {
public:
    // `keep_recording` is asked before each second of sound is written; false
    // ends the recording there (the run's time limit has run out). Throws
    // std::runtime_error naming the option and the file that cannot be
    // written; nothing is written then.
    DeviceOutputs(const DeviceOptions& options, machine::Machine& machine,
                  std::function<bool()> keep_recording);
    ~DeviceOutputs();
    DeviceOutputs(const DeviceOutputs&) = delete;
    DeviceOutputs& operator=(const DeviceOutputs&) = delete;

    // Writes the rest of the sound, and puts each file in place: the WAV
    // replaces its target, the pages are appended to the printer file. False,
    // with a message on err, when a file could not be written; that target
    // is as it was.
    bool finish(std::ostream& err);

private:
    machine::Machine& machine_;
    std::unique_ptr<OutputFile> speaker_;
    std::shared_ptr<OutputFile> printer_;
};

}  // namespace qbcall::cli
