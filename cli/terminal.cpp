#include "cli/terminal.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "cli/commands.hpp"
#include "cli/terminal_view.hpp"
#include "machine/key_layout.hpp"

// Last: curses.h and term.h define macros with common names.
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these two are words here.
#undef columns
#undef lines

namespace qbcall::cli {

namespace {

// What the signal handlers need to give the terminal back and take it
// again. A process has one terminal, and a handler can reach only what is
// at namespace scope, so this is the one piece of process-wide state of the
// command; it is written before the handlers are installed and read only
// by them while a session is active.
struct TerminalState {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    int wake_read = -1;
    int wake_write = -1;
    termios shell{};     // the modes the terminal had
    termios program{};   // ours
    std::string leave;   // attributes off, cursor back, keypad and mouse off, main screen
    std::string resume;  // alternate screen, keypad and mouse on
};
TerminalState terminal_state;

void write_all(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const auto n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void give_back_terminal() {
    if (terminal_state.active == 0) return;
    write_all(STDOUT_FILENO, terminal_state.leave);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal_state.shell);
}

void wake() {
    if (terminal_state.wake_write < 0) return;
    const char byte = 1;
    (void)!::write(terminal_state.wake_write, &byte, 1);
}

extern "C" void on_interrupt(int) {
    give_back_terminal();
    const char message[] = "qbcall run: interrupted\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    std::_Exit(exit_status::interrupted);
}

// Termination and crashes: leave the terminal as it was, then let the
// signal do what it does by default (end the process, dump core).
extern "C" void on_fatal(int sig) {
    give_back_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void on_suspend(int) {
    const int saved_errno = errno;
    give_back_terminal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), SIGTSTP);
    // Stopped until the shell's fg continues us.
    std::signal(SIGTSTP, on_suspend);
    if (terminal_state.active != 0) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal_state.program);
        write_all(STDOUT_FILENO, terminal_state.resume);
    }
    terminal_state.resumed = 1;
    wake();
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    const int saved_errno = errno;
    terminal_state.resumed = 1;
    wake();
    errno = saved_errno;
}

extern "C" void on_resize(int) {
    const int saved_errno = errno;
    terminal_state.resized = 1;
    wake();
    errno = saved_errno;
}

constexpr std::array<int, 8> fatal_signals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                              SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

void install_handlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_interrupt;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = on_fatal;
    sa.sa_flags = static_cast<int>(SA_RESETHAND);
    for (const int sig : fatal_signals) sigaction(sig, &sa, nullptr);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_suspend;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = on_resize;
    sigaction(SIGWINCH, &sa, nullptr);
}

void remove_handlers() {
    for (const int sig : {SIGINT, SIGTSTP, SIGCONT, SIGWINCH}) std::signal(sig, SIG_DFL);
    for (const int sig : fatal_signals) std::signal(sig, SIG_DFL);
}

std::string capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

// The terminal's mouse switch as ncurses drives it: its XM string when the
// description has one, else the xterm reports ncurses falls back on.
std::string mouse_switch(bool on) {
    const char* xm = tigetstr("XM");
    if (xm != nullptr && xm != reinterpret_cast<const char*>(-1)) {
        const char* s = tiparm(xm, on ? 1 : 0);
        return s != nullptr ? s : "";
    }
    return on ? "\x1b[?1000h" : "\x1b[?1000l";
}

// Colours. The PC's 16 (IRGB) become the terminal's: with 256 the nearest
// of its colour cube and grey ramp to the adapter's own, with 16 the ANSI
// colours, with 8 the ANSI colours with bold for the bright half.

constexpr std::array<short, 8> ansi_of_irgb = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short cube_level(std::uint8_t v) {
    // The cube's levels are 0, 95, 135, 175, 215, 255.
    constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
    short best = 0;
    for (short i = 1; i < 6; ++i)
        if (std::abs(levels[static_cast<std::size_t>(i)] - v) <
            std::abs(levels[static_cast<std::size_t>(best)] - v))
            best = i;
    return best;
}

short terminal_colour(const TerminalColours& scheme, int irgb) {
    if (scheme.colours >= 256) {
        const Rgb c = cga_palette[static_cast<std::size_t>(irgb)];
        if (c.r == c.g && c.g == c.b && c.r != 0 && c.r != 0xFF)
            return static_cast<short>(232 + (c.r - 8) / 10);  // the grey ramp
        return static_cast<short>(16 + 36 * cube_level(c.r) + 6 * cube_level(c.g) + cube_level(c.b));
    }
    const short base = ansi_of_irgb[static_cast<std::size_t>(irgb & 7)];
    if (scheme.colours >= 16 && irgb >= 8) return static_cast<short>(base + 8);
    return base;
}

}  // namespace

FrameWriter::FrameWriter() {
    // The signals are the main thread's to take: this one only writes.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return busy_ || stop_; });
            if (busy_) {
                const std::string bytes = std::move(bytes_);
                lock.unlock();
                write_all(STDOUT_FILENO, bytes);
                lock.lock();
                busy_ = false;
                cv_.notify_all();
            } else if (stop_) {
                return;
            }
        }
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

FrameWriter::~FrameWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

bool FrameWriter::busy() {
    std::lock_guard lock(mutex_);
    return busy_;
}

void FrameWriter::send(std::string bytes) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        bytes_ = std::move(bytes);
        busy_ = true;
    }
    cv_.notify_all();
}

void FrameWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !busy_; });
}

TerminalSession::TerminalSession(machine::Machine& machine, Options options)
    : machine_(machine), options_(std::move(options)), decoder_(std::getenv("TERM"), input_charset()) {
    std::setlocale(LC_ALL, "");
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
    terminal_state.wake_read = pipe_fds[0];
    terminal_state.wake_write = pipe_fds[1];
    tcgetattr(STDIN_FILENO, &terminal_state.shell);
    // The way back is known before ncurses first writes to the terminal, so
    // that a signal at any moment from then on can take it.
    const bool mouse = machine_.mouse().installed();
    int setup_error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK)
        throw std::runtime_error("the terminal type is not known (TERM)");
    terminal_state.leave = capability("sgr0") + capability("cnorm") + capability("rmkx") +
                           (mouse ? mouse_switch(false) : "") + capability("rmcup");
    terminal_state.resume = capability("smcup") + capability("smkx") + (mouse ? mouse_switch(true) : "");
    del_curterm(cur_term);
    // Ours before ncurses starts, so that it leaves these signals to us.
    install_handlers();
    terminal_state.active = 1;
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        terminal_state.active = 0;
        remove_handlers();
        throw std::runtime_error("the terminal type is not known (TERM)");
    }
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the keypad sends its own sequences
    leaveok(stdscr, FALSE);
    // Ctrl-S, Ctrl-Q and Ctrl-V are keys for the program; Ctrl-C and Ctrl-Z
    // keep their meaning.
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    t.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    t.c_lflag &= static_cast<tcflag_t>(~IEXTEN);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    def_prog_mode();
    terminal_state.program = t;

    if (options_.colour && has_colors() && start_color() == OK) {
        scheme_.colours = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
        scheme_.fg_count = scheme_.colours >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
        if (COLOR_PAIRS < 64) scheme_.colours = 0;
        if (scheme_.colours != 0)
            assume_default_colors(terminal_colour(scheme_, 7), terminal_colour(scheme_, 0));
    }
    // The graphics modes in 24-bit colour where the terminal says it has
    // it, in the xterm palette's 256 otherwise.
    const char* colorterm = std::getenv("COLORTERM");
    const std::string_view ct = colorterm != nullptr ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit" || tigetflag("RGB") > 0 || tigetflag("Tc") > 0)
        depth_ = ColourDepth::direct;
    // Without colour for the text (NO_COLOR, --color=never, a terminal that
    // has none), none for the pictures either: they are drawn in the
    // terminal's own two tones, and never as a sixel image.
    if (scheme_.colours == 0) depth_ = ColourDepth::none;
    if (mouse) mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    draw(true);
}

TerminalSession::~TerminalSession() {
    writer_.wait_idle();
    terminal_state.active = 0;
    if (machine_.mouse().installed()) mousemask(0, nullptr);
    curs_set(1);
    endwin();
    delscreen(set_term(nullptr));
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal_state.shell);
    remove_handlers();
    ::close(terminal_state.wake_read);
    ::close(terminal_state.wake_write);
    terminal_state.wake_read = terminal_state.wake_write = -1;
}

void TerminalSession::draw(bool now) {
    bool repaint_all = false;
    if (terminal_state.resized != 0) {
        terminal_state.resized = 0;
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resize_term(size.ws_row, size.ws_col);
        repaint_all = true;
    }
    if (terminal_state.resumed != 0) {
        terminal_state.resumed = 0;
        repaint_all = true;
    }
    const auto t = std::chrono::steady_clock::now();
    const bool graphics = options_.picture && graphics_mode(machine_);
    const auto interval = graphics ? std::chrono::microseconds(1'000'000 / frame_rate(machine_))
                                   : std::chrono::microseconds(33'000);
    if (!now && !repaint_all && t - last_draw_ < interval) {
        // A picture that changed too soon after the last is drawn once the
        // frame's time is up (read_input waits no longer than that).
        if (graphics) paint_pending_ = true;
        return;
    }
    last_draw_ = t;
    if (repaint_all) clearok(curscr, TRUE);
    paint(repaint_all);
}

void TerminalSession::finish_drawing() {
    writer_.wait_idle();
    draw(true);
    writer_.wait_idle();
    while (paint_pending_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the terminal reads what it has
        draw(true);
        writer_.wait_idle();
    }
}

void TerminalSession::paint_graphics(bool repaint_all) {
    // One frame in flight at most: while the terminal has not read the
    // last, this one is skipped, and the newest is drawn when it has.
    int queued = 0;
    if (!repaint_all && graphics_shown_ &&
        (writer_.busy() || (ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0))) {
        paint_pending_ = true;
        return;
    }
    paint_pending_ = false;
    writer_.wait_idle();
    Picture picture = options_.picture(machine_);
    if (!graphics_shown_ || repaint_all) {
        erase();
        if (cursor_visibility_ != 0) {
            curs_set(0);
            cursor_visibility_ = 0;
        }
        refresh();
        half_blocks_.forget();
        last_picture_ = {};
        sixel_place_ = {};
        graphics_shown_ = true;
        // Whether the terminal draws sixel images, asked once; a
        // multiplexer between us and the terminal would pass on neither
        // the question nor the image as it is.
        if (!asked_attributes_ && depth_ != ColourDepth::none) {
            asked_attributes_ = true;
            if (std::getenv("TMUX") == nullptr && std::getenv("STY") == nullptr)
                write_all(STDOUT_FILENO, "\x1b[c");
        }
    }
    if (picture.width == last_picture_.width && picture.height == last_picture_.height &&
        picture.pixels == last_picture_.pixels)
        return;
    if (!sixel_ || depth_ == ColourDepth::none || !paint_sixel(picture))
        writer_.send(std::string(half_blocks_.update(picture, COLS, LINES, depth_)));
    last_picture_ = std::move(picture);
}

bool TerminalSession::paint_sixel(const Picture& picture) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0 ||
        size.ws_col == 0 || size.ws_row < 2)
        return false;
    const int cell_w = size.ws_xpixel / size.ws_col;
    const int cell_h = size.ws_ypixel / size.ws_row;
    if (cell_w <= 0 || cell_h <= 0) return false;
    // Within the terminal less its last line, so that the image never
    // scrolls it; at most the size the monitor shows.
    const int sw = shown_width(picture), sh = shown_height(picture);
    const int room_w = size.ws_col * cell_w, room_h = (size.ws_row - 1) * cell_h;
    const int w = std::max(1, std::min({sw, room_w, room_h * sw / sh}));
    const int h = std::max(1, w * sh / sw);
    const int left = (size.ws_col - (w + cell_w - 1) / cell_w) / 2;
    const int top = (size.ws_row - 1 - (h + cell_h - 1) / cell_h) / 2;
    if (left != sixel_place_.left || top != sixel_place_.top || w != sixel_place_.width ||
        h != sixel_place_.height) {
        clearok(curscr, TRUE);
        erase();
        refresh();
        sixel_place_ = {left, top, w, h, cell_w, cell_h};
    }
    writer_.send(fmt::format("\x1b[{};{}H", top + 1, left + 1) + sixel_image(picture, w, h));
    return true;
}

void TerminalSession::mouse_in_graphics(const MouseReport& report) {
    const Picture& p = last_picture_;
    if (p.width == 0 || p.height == 0) return;
    int x = 0, y = 0;
    if (sixel_place_.width > 0) {
        const auto& s = sixel_place_;
        x = ((report.column - s.left) * s.cell_width + s.cell_width / 2) * p.width / s.width;
        y = ((report.row - s.top) * s.cell_height + s.cell_height / 2) * p.height / s.height;
    } else {
        const HalfBlockLayout& l = half_blocks_.layout();
        if (l.columns == 0) return;
        // The middle of the cell: its lower pixel's top edge.
        x = (2 * (report.column - l.left) + 1) * p.width / (2 * l.columns);
        y = (2 * (report.row - l.top) + 1) * p.height / l.pixel_height();
    }
    move_mouse_to_pixel(machine_, p, x, y);
}

unsigned int TerminalSession::cell_look(std::uint8_t attribute, bool mono, short& pair) {
    pair = 0;
    if (mono) {
        const MonoLook look = mono_look(attribute);
        attr_t a = A_NORMAL;
        if (look.reverse) a |= A_REVERSE;
        if (look.underline) a |= A_UNDERLINE;
        if (look.bright) a |= A_BOLD;
        if (look.blink) a |= A_BLINK;
        return a;
    }
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    attr_t a = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
    if (scheme_.colours == 0) {
        // No colours: light on dark or, for a light background, reversed.
        if (bg >= 7 || (bg != 0 && bg > (fg & 7))) a |= A_REVERSE;
        if (fg >= 8) a |= A_BOLD;
        return a;
    }
    const int shown_fg = scheme_.fg_count == 16 ? fg : (fg & 7);
    if (scheme_.fg_count == 8 && fg >= 8) a |= A_BOLD;
    // Pair 0 is the default, light grey on black; the others are laid out
    // so that this pair needs no number of its own.
    const int index = bg * scheme_.fg_count + (shown_fg ^ 7);
    if (index != 0 && !scheme_.made[static_cast<std::size_t>(index)]) {
        init_pair(static_cast<short>(index), terminal_colour(scheme_, shown_fg),
                  terminal_colour(scheme_, bg));
        scheme_.made[static_cast<std::size_t>(index)] = true;
    }
    pair = static_cast<short>(index);
    return a;
}

void TerminalSession::paint(bool repaint_all) {
    if (options_.picture && graphics_mode(machine_)) {
        paint_graphics(repaint_all);
        return;
    }
    writer_.wait_idle();
    if (graphics_shown_) {
        // Back to a text mode: ncurses draws every cell afresh.
        graphics_shown_ = false;
        paint_pending_ = false;
        last_picture_ = {};
        half_blocks_.forget();
        clearok(curscr, TRUE);
    }
    const ScreenGeometry s = displayed_screen(machine_);
    const int term_rows = LINES;
    const int term_cols = COLS;
    scale_ = (s.columns * 2 <= 80 && term_cols >= s.columns * 2) ? 2 : 1;
    const int width = s.columns * scale_;
    const bool fits = term_cols >= width && term_rows >= s.rows;
    const int shown_rows = fits ? s.rows : std::min<int>(s.rows, term_rows - 1);
    const int shown_cols = std::min(width, term_cols) / scale_;
    top_ = fits ? (term_rows - s.rows) / 2 : 0;
    left_ = fits ? (term_cols - width) / 2 : 0;

    erase();
    for (int r = 0; r < shown_rows; ++r) {
        for (int c = 0; c < shown_cols; ++c) {
            const Cell cell =
                shown_cell(machine_, s, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c));
            short pair = 0;
            const attr_t a = cell_look(cell.attribute, s.mono, pair);
            const bool hidden = s.mono && mono_look(cell.attribute).hidden;
            std::array<wchar_t, 2> glyph = {
                hidden ? L' ' : static_cast<wchar_t>(cp437_code_point(cell.character)), L'\0'};
            cchar_t cc{};
            setcchar(&cc, glyph.data(), a, pair, nullptr);
            mvadd_wch(top_ + r, left_ + c * scale_, &cc);
            if (scale_ == 2) {
                std::array<wchar_t, 2> blank = {L' ', L'\0'};
                setcchar(&cc, blank.data(), a, pair, nullptr);
                mvadd_wch(top_ + r, left_ + c * scale_ + 1, &cc);
            }
        }
    }
    if (!fits) {
        std::string cut;
        if (shown_cols < s.columns) cut += fmt::format(" columns {}-{}", shown_cols + 1, s.columns);
        if (shown_rows < s.rows)
            cut += fmt::format("{} rows {}-{}", cut.empty() ? "" : ",", shown_rows + 1, s.rows);
        auto message =
            fmt::format("Terminal {}x{} < screen {}x{}: cut{}", term_cols, term_rows, s.columns, s.rows, cut);
        if (static_cast<int>(message.size()) > term_cols)
            message.resize(static_cast<std::size_t>(std::max(term_cols, 0)));
        attron(A_REVERSE);
        mvaddstr(term_rows - 1, 0, message.c_str());
        attroff(A_REVERSE);
    }

    const auto cursor = bios_cursor(machine_);
    int visibility = 0;
    if (cursor && cursor->row < shown_rows && cursor->column < shown_cols) {
        visibility = cursor->block() ? 2 : 1;
        move(top_ + cursor->row, left_ + cursor->column * scale_);
    }
    if (visibility != cursor_visibility_) {
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        cursor_visibility_ = visibility;
    }
    refresh();
}

void TerminalSession::dispatch(const TerminalEvent& event) {
    switch (event.kind) {
    case TerminalEvent::Kind::key:
        typed_.push_back(event.key);
        break;
    case TerminalEvent::Kind::mouse: {
        auto& mouse = machine_.mouse();
        if (!mouse.installed()) break;
        if (graphics_shown_) {
            mouse_in_graphics(event.mouse);
        } else {
            const ScreenGeometry s = displayed_screen(machine_);
            const int column = std::clamp((event.mouse.column - left_) / scale_, 0, s.columns - 1);
            const int row = std::clamp(event.mouse.row - top_, 0, s.rows - 1);
            mouse.move_to_cell(column, row);
        }
        if (event.mouse.action == MouseReport::Action::press) mouse.press(event.mouse.button);
        if (event.mouse.action == MouseReport::Action::release) mouse.release(event.mouse.button);
        draw();
        break;
    }
    case TerminalEvent::Kind::screenshot:
        if (options_.screenshot) options_.screenshot(machine_);
        break;
    case TerminalEvent::Kind::attributes: {
        // Sixel only where the terminal also says how large its cells are.
        winsize size{};
        const bool sized =
            ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_xpixel != 0 && size.ws_ypixel != 0;
        if (event.sixel && sized && !sixel_) {
            sixel_ = true;
            if (graphics_shown_) {
                graphics_shown_ = false;  // cleared and drawn again as an image
                draw(true);
            }
        }
        break;
    }
    case TerminalEvent::Kind::ignored:
        break;
    }
}

bool TerminalSession::press_typed() {
    // One key at a time, when the program has taken the last: the flag byte
    // then shows the shifts of the key the program reads, and a burst (a
    // paste) waits here instead of overflowing the type-ahead buffer.
    if (typed_.empty() || machine_.keyboard().pending() != 0) return false;
    const machine::Keystroke stroke = typed_.front();
    typed_.pop_front();
    machine_.keyboard().press(stroke);
    if (options_.typed) options_.typed(stroke);
    shifts_held_ = stroke.shifts != 0;
    shifts_since_ = std::chrono::steady_clock::now();
    return true;
}

void TerminalSession::release_shifts_when_due() {
    // A terminal reports keys, not the shift keys going up: they are let go
    // once their key has been taken and a moment has passed.
    if (!shifts_held_ || machine_.keyboard().pending() != 0 || !typed_.empty()) return;
    if (std::chrono::steady_clock::now() - shifts_since_ < std::chrono::milliseconds(300)) return;
    auto& kb = machine_.keyboard();
    kb.set_flags(static_cast<std::uint8_t>(kb.flags() & ~machine::key_layout::shift_mask));
    shifts_held_ = false;
}

bool TerminalSession::read_input(int timeout_ms) {
    if (press_typed()) return true;
    if (closed_) return false;
    int wait = timeout_ms;
    auto at_most = [&wait](int ms) { wait = wait < 0 ? ms : std::min(wait, ms); };
    if (decoder_.waiting()) at_most(decoder_.wait_ms());
    if (shifts_held_) at_most(300);
    if (paint_pending_) at_most(1000 / frame_rate(machine_));
    std::array<pollfd, 2> fds = {{{STDIN_FILENO, POLLIN, 0}, {terminal_state.wake_read, POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0 && errno != EINTR) closed_ = true;
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        std::array<char, 64> drain{};
        while (::read(terminal_state.wake_read, drain.data(), drain.size()) > 0) {
        }
        draw(true);
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        std::array<char, 512> buffer{};
        const auto n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            closed_ = true;
            return false;
        }
        if (n > 0) decoder_.push(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (paint_pending_) draw(true);
    const std::uint8_t locks = machine_.keyboard().flags() & 0xF0;
    while (const auto event = decoder_.next(locks)) dispatch(*event);
    if (ready == 0 && decoder_.waiting())
        if (const auto event = decoder_.next(locks, true)) dispatch(*event);
    const bool pressed = press_typed();
    release_shifts_when_due();
    return pressed;
}

bool TerminalSession::poll() {
    // An INKEY$ loop (or one asking the mouse): show the screen some 30
    // times a second, pass on what was typed, and wait a moment when nothing
    // was, as a PC idles between keys rather than spinning the host.
    draw();
    read_input(1);
    return !closed_;
}

namespace {

class TerminalKeys final : public machine::KeySource {
public:
    explicit TerminalKeys(TerminalSession& session) : session_(session) {}
    bool supply(machine::Machine& m) override {
        session_.draw(true);
        while (!session_.closed()) {
            session_.read_input(-1);
            if (m.keyboard().pending() != 0) return true;
        }
        return false;
    }
    bool poll(machine::Machine&) override { return session_.poll(); }

private:
    TerminalSession& session_;
};

class TerminalMouse final : public machine::MouseSource {
public:
    explicit TerminalMouse(TerminalSession& session) : session_(session) {}
    bool poll(machine::Machine&) override { return session_.poll(); }

private:
    TerminalSession& session_;
};

}  // namespace

std::unique_ptr<machine::KeySource> TerminalSession::key_source() {
    return std::make_unique<TerminalKeys>(*this);
}

std::unique_ptr<machine::MouseSource> TerminalSession::mouse_source() {
    return std::make_unique<TerminalMouse>(*this);
}

}  // namespace qbcall::cli
