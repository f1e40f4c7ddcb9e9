// The run command's options for the mouse and the serial ports.
//
//   --mouse "move 320,96; press left; release left"
//       a script for the mouse driver (see docs/bios.md): one step each
//       time the program next polls the driver; the run is a batch run
//   --serial COM1=carrier   (repeatable)
//       COMn=carrier fits the port if need be and turns its carrier on;
//       COMn=present fits it with the carrier off; COMn=absent removes it
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace qbcall::cli {

struct DeviceOptions {
    std::string mouse;
    bool mouse_given = false;
    std::vector<std::string> serial;
};

void add_device_options(CLI::App& run, DeviceOptions& options);

// Before the machine is built: which serial ports are fitted. Returns the
// message for a bad option, naming it.
std::optional<std::string> configure_devices(const DeviceOptions& options, machine::MachineConfig& config);

// Once it is built: the carriers, and the mouse script of a batch run (a
// batch run without one still ends a wait for the mouse that never ends;
// an interactive run never cuts the mouse off). Returns the message for a
// bad option.
std::optional<std::string> attach_devices(const DeviceOptions& options, machine::Machine& machine, bool batch);

}  // namespace qbcall::cli
