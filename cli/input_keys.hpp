// Keys typed through a pipe: in a batch run, a standard input that is not a
// terminal is what the user types, so `printf 'Bob\n' | qbcall run ask.bas`
// answers an INPUT.
#pragma once

#include <string_view>
#include <vector>

#include "cli/cp437.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// Reads the descriptor as it is needed: a key wait blocks until bytes come,
// a poll takes what has come. Text is converted to code page 437; a line
// end (LF, CR or CR LF) is the Enter key. At the end of the input the
// source says no more will come, and the program's next wait ends the run.
class StreamKeys final : public machine::KeySource {
public:
    explicit StreamKeys(int fd) : fd_(fd) {}

    bool supply(machine::Machine& machine) override;
    bool poll(machine::Machine& machine) override;

    // The keystrokes of a piece of text already in code page 437, with the
    // line-end rule; `after_cr` carries a CR at the end of one piece over to
    // the next, so that CR LF split between two reads is one Enter.
    static std::vector<machine::Keystroke> keystrokes(std::string_view cp437_text, bool& after_cr);

private:
    // Reads what is there (waiting up to timeout_ms, -1 for ever) and
    // queues its keys; false at the end of the input.
    bool read_some(int timeout_ms);
    // Presses the next queued key, one per wait or poll as a script does, so
    // that a program emptying the buffer does not throw away what is to come.
    bool press_queued(machine::Machine& machine);

    int fd_;
    bool ended_ = false;
    bool after_cr_ = false;
    Cp437Input decoder_;
    std::vector<machine::Keystroke> queue_;
    std::size_t next_ = 0;
};

}  // namespace qbcall::cli
