// The keys a program traps with ON KEY(n) GOSUB and KEY(n) ON|OFF|STOP.
//
// Key numbers: 1-10 F1-F10, 11 Up, 12 Left, 13 Right, 14 Down, 15-25 keys
// the program defines (KEY n, CHR$(shift flags) + CHR$(scan code)), 30 and
// 31 F11 and F12. A trapped key is taken at the keyboard, before it reaches
// the type-ahead buffer, as QuickBASIC's own keyboard interrupt handler
// takes it: while its trap is on or stopped it never reaches INKEY$ or
// INPUT. The handler runs between statements as a GOSUB; a key pressed
// while its trap is stopped, or its handler runs, is remembered once and
// trapped when the trap is on again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/bios_keyboard.hpp"
#include "machine/clock.hpp"

namespace qbcall::machine {
class Machine;
}

namespace qbcall::host::basic {

struct KeyTrap {
    enum class State { off, on, stopped } state = State::off;
    bool has_handler = false;
    std::size_t handler = 0;
    bool pending = false;
    std::size_t running_depth = 0;  // GOSUB depth of the running handler; 0 none
};

// A key defined for traps 15-25: the shift flags it is held with and its scan code.
struct DefinedKey {
    std::uint8_t flags = 0;
    std::uint8_t scan = 0;
};

class KeyTraps {
public:
    static constexpr std::size_t last_key = 31;

    KeyTraps() = default;
    KeyTraps(const KeyTraps&) = delete;
    KeyTraps& operator=(const KeyTraps&) = delete;
    ~KeyTraps();

    static bool valid(std::int32_t n) { return (n >= 1 && n <= 25) || n == 30 || n == 31; }
    KeyTrap& trap(std::int32_t n) { return traps_[static_cast<std::size_t>(n)]; }
    void define(std::int32_t n, DefinedKey key) { defined_[static_cast<std::size_t>(n - 15)] = key; }

    // Puts the filter on the machine's keyboard (once).
    void attach(machine::Machine& machine);
    // Some trap has a handler and is not off.
    bool armed() const;
    // A trapped key waits for its handler.
    bool any_pending() const;
    // The keyboard's press filter: takes a key that a trap wants.
    bool take(machine::Key key, std::uint8_t flags);
    bool matches(std::int32_t n, machine::Key key, std::uint8_t flags) const;

    machine::MachineTime last_look{-1};  // the last time the key source was asked, host clock
    // Statements run since a trap statement or the last key typed ahead
    // (virtual clock): a script's next key waits for type_ahead_gap of them.
    std::uint32_t quiet = 0;
    static constexpr std::uint32_t type_ahead_gap = 64;

private:
    std::array<KeyTrap, last_key + 1> traps_{};
    std::array<std::optional<DefinedKey>, 11> defined_{};
    machine::Machine* machine_ = nullptr;
};

}  // namespace qbcall::host::basic
