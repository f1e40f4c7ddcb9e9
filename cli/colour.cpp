/*
 * Decides whether output gets colour and collects the terminal's escape sequences for it.
 * TerminfoEntry makes one entry current for as long as the object lives, and its static readers,
 * like tigetnum, query whatever entry is current, so they belong after a successful found().
 * Sgr::for_terminal copies all it needs into strings before the entry is released. colour_wanted
 * uses the same function just to learn whether the terminal has colours.
 */
#include "cli/colour.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace qbcall::cli {

namespace {

// Reads a terminfo entry without disturbing the one ncurses may be using:
// the current terminal is put back and the entry read here is freed.
class TerminfoEntry {
public:
    TerminfoEntry(const char* term, int fd) : previous_(cur_term) {
        int error = 0;
        // With a non-null error pointer setupterm reports failure by its return value; with a null
        // one it would print a message and exit the program.
        if (term != nullptr && *term != '\0' && setupterm(term, fd, &error) == OK) {
            mine_ = cur_term;
        } else {
            set_curterm(previous_);
        }
    }
    ~TerminfoEntry() {
        if (mine_ != nullptr) {
            // The previous terminal becomes current before this one is freed, or cur_term would
            // point at freed memory.
            set_curterm(previous_);
            del_curterm(mine_);
        }
    }
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;

    bool found() const { return mine_ != nullptr; }
    // A string capability, or "" when the entry lacks it.
    static std::string string(const char* name) {
        const char* value = tigetstr(name);
        // tigetstr returns null for an absent capability and (char*)-1 for a name that is no
        // string capability.
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
        return value;
    }
    static std::string with(const char* name, int parameter) {
        const std::string format = string(name);
        if (format.empty()) return {};
        // tiparm's result lies in a buffer that a later call reuses, hence the copy into a string.
        const char* value = tiparm(format.c_str(), parameter);
        return value == nullptr ? std::string() : std::string(value);
    }

private:
    TERMINAL* previous_;
    TERMINAL* mine_ = nullptr;
};

bool no_color_set() {
    const char* no_color = std::getenv("NO_COLOR");
    // A NO_COLOR that is set but empty counts as unset.
    return no_color != nullptr && *no_color != '\0';
}

// The adapter's colour number (IRGB) to the terminal's (ANSI: BGR).
constexpr std::array<int, 8> ansi_of_irgb = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::optional<Sgr> Sgr::for_terminal(const char* term) {
    const TerminfoEntry entry(term, STDOUT_FILENO);
    // tigetnum gives a negative number when the capability is missing, so the test against 8
    // covers that case too.
    if (!entry.found() || tigetnum("colors") < 8 || TerminfoEntry::string("setaf").empty() ||
        TerminfoEntry::string("setab").empty())
        return std::nullopt;
    const int colours = tigetnum("colors");
    Sgr sgr;
    sgr.reset = TerminfoEntry::string("sgr0");
    sgr.bold = TerminfoEntry::string("bold");
    sgr.blink = TerminfoEntry::string("blink");
    sgr.underline = TerminfoEntry::string("smul");
    sgr.reverse = TerminfoEntry::string("rev");
    sgr.hidden = TerminfoEntry::string("invis");
    for (int c = 0; c < 8; ++c) {
        const int ansi = ansi_of_irgb[static_cast<std::size_t>(c)];
        sgr.foreground[static_cast<std::size_t>(c)] = TerminfoEntry::with("setaf", ansi);
        sgr.background[static_cast<std::size_t>(c)] = TerminfoEntry::with("setab", ansi);
        // Colour 1 (blue) is ANSI 4, so entry 9 becomes setaf 12 on a 16-colour terminal, and bold
        // followed by setaf 4 on one with 8.
        sgr.foreground[static_cast<std::size_t>(c + 8)] =
            colours >= 16 ? TerminfoEntry::with("setaf", ansi + 8)
                          : sgr.bold + sgr.foreground[static_cast<std::size_t>(c)];
    }
    return sgr;
}

std::optional<Sgr> Sgr::for_output() {
    if (auto own = for_terminal(std::getenv("TERM"))) return own;
    // Asked for colour on a terminal that has none: the sequences most
    // terminals and pagers understand.
    if (auto ansi = for_terminal("xterm-256color")) return ansi;
    return for_terminal("ansi");
}

bool colour_wanted(const std::string& mode, int fd) {
    if (mode == "always") return true;
    // Asking terminfo comes last, after the checks that need no entry.
    if (mode == "never" || no_color_set() || isatty(fd) == 0) return false;
    return Sgr::for_terminal(std::getenv("TERM")).has_value();
}

bool terminal_can_draw(int fd) {
    if (isatty(fd) == 0) return false;
    const TerminfoEntry entry(std::getenv("TERM"), fd);
    return entry.found() && !TerminfoEntry::string("cup").empty();
}

}  // namespace qbcall::cli
