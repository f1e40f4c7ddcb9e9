// Colour by the conventions a terminal program follows: --color=always and
// never decide; otherwise (auto) only a terminal gets colour, and only one
// whose terminfo entry has colours (TERM=dumb has none), and not when
// NO_COLOR is set to anything. The sequences come from the terminfo entry.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace qbcall::cli {

// Whether output to the descriptor fd gets colour, for --color's value
// ("auto", "always" or "never").
bool colour_wanted(const std::string& mode, int fd);

// Whether fd is a terminal a full-screen view can be drawn on: TERM names a
// terminfo entry that can put the cursor anywhere (TERM=dumb cannot).
bool terminal_can_draw(int fd);

// The terminal's sequences for the looks the adapters give: the 16
// foreground and 8 background colours (a terminal of 8 colours shows the
// bright half as bold), blink, and the monochrome adapter's underline,
// bold, reverse and hidden text. `reset` ends every look.
struct Sgr {
    std::string reset, bold, blink, underline, reverse, hidden;
    std::array<std::string, 16> foreground;
    std::array<std::string, 8> background;

    // From the terminfo entry named term; none when it has no colours.
    static std::optional<Sgr> for_terminal(const char* term);
    // TERM's entry; with --color=always on a terminal that has no colours
    // (or no TERM), the entry of an ANSI colour terminal.
    static std::optional<Sgr> for_output();
};

}  // namespace qbcall::cli
