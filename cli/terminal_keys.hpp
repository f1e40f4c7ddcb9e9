// The terminal's keys and mouse as the PC would see them.
//
// Terminals send keys as bytes: characters in their encoding, and escape
// sequences for the function, cursor and keypad keys with the modifiers
// coded in (xterm's CSI 1;5D is Ctrl+Left, ESC x is Alt+x). The decoding is
// libtermkey's, fed with the bytes we read; each key is then given the
// scan code and shifts the PC keyboard would have produced for it (see
// machine/key_layout.hpp), and characters are converted to code page 437.
#pragma once

#include <termkey.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cp437.hpp"
#include "machine/bios_keyboard.hpp"
#include "machine/mouse_driver.hpp"

namespace qbcall::cli {

// A mouse report: the terminal cell (from 0) and what happened there.
struct MouseReport {
    enum class Action { move, press, release };
    Action action = Action::move;
    machine::MouseButton button = machine::MouseButton::left;
    int row = 0;
    int column = 0;
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

// One thing the terminal reported.
struct TerminalEvent {
    enum class Kind { key, mouse, screenshot, attributes, ignored };
    Kind kind = Kind::ignored;
    machine::Keystroke key{};  // kind key
    MouseReport mouse{};       // kind mouse
    bool sixel = false;        // kind attributes: the terminal's answer to DA1 lists sixel graphics (4)
};

// The key that writes a picture of the screen in an interactive run:
// Ctrl+Shift+F12, which the PC cannot tell from Ctrl+F12 anyway.
inline constexpr const char* screenshot_key_name = "Ctrl+Shift+F12";

// Turns the bytes a terminal sends into events. `term` names the terminal
// type whose key sequences to know besides xterm's; `charset` is the
// encoding of its characters.
class TerminalDecoder {
public:
    TerminalDecoder(const char* term, const std::string& charset);
    ~TerminalDecoder();
    TerminalDecoder(const TerminalDecoder&) = delete;
    TerminalDecoder& operator=(const TerminalDecoder&) = delete;

    void push(std::string_view bytes);
    // The next complete event, if any. With `force`, a sequence cut short
    // (a lone ESC) is taken as it is: the caller forces after waiting
    // wait_ms() for the rest.
    std::optional<TerminalEvent> next(std::uint8_t locks, bool force = false);
    // Whether bytes are waiting for the rest of a sequence.
    bool waiting() const { return waiting_; }
    int wait_ms() const;

    // Every event in `bytes`, each sequence complete (for tests and tools).
    std::vector<TerminalEvent> decode(std::string_view bytes, std::uint8_t locks = 0);

private:
    TerminalEvent translate(const TermKeyKey& key, std::uint8_t locks);

    TermKey* tk_;
    bool raw_;
    bool waiting_ = false;
    Cp437Input charset_;
};

}  // namespace qbcall::cli
