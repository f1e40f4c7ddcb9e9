// A session of the C interface: one machine, the library in it, a caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "frame/library.hpp"
#include "host/caller.hpp"
#include "machine/machine.hpp"

struct qbcall_config;

namespace qbcall::api {

class ConfigError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Where the displayed text page lies.
struct ScreenView {
    std::uint16_t segment = 0xB800;
    std::uint16_t start = 0;  // offset of the page's first cell
    int rows = 25;
    int columns = 80;

    std::uint16_t offset_of(int row, int column) const {
        return static_cast<std::uint16_t>(start + ((row - 1) * columns + (column - 1)) * 2);
    }
};

// The machine a configuration describes, or ConfigError naming the setting
// that cannot be used, in the words the command line uses for it.
machine::MachineConfig machine_config(const qbcall_config& config);

struct Session {
    explicit Session(const qbcall_config& config);

    // Records the message and hands back the status.
    int fail(int status, std::string message);
    // CALL routine with the given argument offsets; a status code.
    int call(const frame::RoutineInfo& routine, const std::uint16_t* offsets, std::size_t count);
    ScreenView screen() const;

    machine::Machine machine;
    frame::Library library;
    host::Caller caller;
    std::string last_error;
    // Taken while a function of the interface uses the session (api/sessions.hpp).
    std::atomic<bool> busy{false};
};

}  // namespace qbcall::api
