// Golden screens: a run's final screen compared with one kept from before
// (`qbcall run --expect SCREEN.txt`, or `.png`), and written anew with
// `--update`. A name ending in .png (any case) is a picture (what --png
// writes); any other is the screen as plain text (what --text prints: a
// line a row, trailing blanks left off, in UTF-8).
#pragma once

#include <optional>
#include <string>

#include "machine/machine.hpp"

namespace qbcall::cli {

bool golden_is_picture(const std::string& path);

// The screen as the golden file holds it would be written.
std::string golden_text(const machine::Machine& machine);

// Compares the displayed screen with the golden file: nullopt when they are
// the same, else the difference for a person (the rows that differ, each
// with what was expected above what the run got). `error` is set (and the
// result is meaningless) when the golden file cannot be read.
std::optional<std::string> screen_difference(const machine::Machine& machine, const std::string& golden,
                                             std::string& error);

// Writes the golden file (only when it would change: `changed` says
// whether it did). False with `error` when it cannot be written; the old
// file is then as it was.
bool write_golden(const machine::Machine& machine, const std::string& golden, bool& changed,
                  std::string& error);

}  // namespace qbcall::cli
