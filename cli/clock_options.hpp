// The machine's clock at power-on: --date, --time and SOURCE_DATE_EPOCH,
// which fix the date and time of day a run starts at, so that two batch
// runs of one program with the same inputs show the same.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "machine/machine.hpp"

namespace qbcall::cli {

struct ClockOptions {
    std::string date;  // YYYY-MM-DD; empty: not given
    std::string time;  // HH:MM:SS[.cc]; empty: not given
};

void add_clock_options(CLI::App& run, ClockOptions& options);

// Sets the power-on date and time of config from the options and, for what
// they leave open, SOURCE_DATE_EPOCH (seconds since 1970-01-01 00:00 UTC,
// read as a UTC date and time) when it is set. A bad value gives the
// message to print, naming the option or the variable.
std::optional<std::string> configure_clock(const ClockOptions& options, machine::MachineConfig& config,
                                           const char* source_date_epoch);

}  // namespace qbcall::cli
