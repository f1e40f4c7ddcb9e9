/*
 * Turns INT 33h register calls and host input into one shared mouse state: position, button bits,
 * press and release records, ranges and show counter. Script text is parsed into steps, which
 * ScriptedMouse plays back through the same move_to, press and release that a host calls.
 * Functions 3, 5 and 6 run poll_source before reading the state, so the program's own polling is
 * what advances the script. The video mode is read from the BIOS data area at each use, so cell
 * size and cursor geometry follow a mode change, while the stored ranges stay until reset or
 * functions 7 and 8 replace them.
 */
#include "machine/mouse_driver.hpp"

#include <algorithm>
#include <charconv>
#include <string>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::machine {

namespace {

constexpr std::uint16_t driver_present = 0xFFFF;
constexpr std::uint32_t max_wait = 100'000;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Lengths must agree too, so "mov" does not match "move". Only A to Z are folded, independent of
// the locale.
bool same_word(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; };
        return lower(x) == lower(y);
    });
}

// Succeeds only if the whole trimmed text is one number that fits Int: "12x" leaves ptr at the x,
// 40000 is out of range for int16_t, and from_chars takes no leading plus sign.
template <typename Int>
std::optional<Int> number(std::string_view s) {
    s = trim(s);
    Int v{};
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<MouseButton> button_named(std::string_view name) {
    if (same_word(name, "left")) return MouseButton::left;
    if (same_word(name, "right")) return MouseButton::right;
    if (same_word(name, "middle")) return MouseButton::middle;
    return std::nullopt;
}

}  // namespace

std::vector<MouseStep> parse_mouse_script(std::string_view script) {
    std::vector<MouseStep> steps;
    std::size_t start = 0;
    unsigned index = 0;
    // The <= gives the text after the last semicolon its own pass even when it is empty; that pass
    // sets start to size + 1, which ends the loop. With no semicolon left, find returns npos and
    // min turns it into the end of the script.
    while (start <= script.size()) {
        const auto end = std::min(script.find(';', start), script.size());
        const auto text = trim(script.substr(start, end - start));
        start = end + 1;
        // Empty steps are counted before they are skipped, so in "; jump" the bad step is reported
        // as number 2.
        ++index;
        if (text.empty()) continue;
        const auto bad = [&](std::string_view why) {
            return std::invalid_argument("mouse script step " + std::to_string(index) + " \"" +
                                         std::string(text) + "\": " + std::string(why));
        };
        const auto space = text.find_first_of(" \t");
        const auto verb = text.substr(0, space);
        const auto rest = space == std::string_view::npos ? std::string_view{} : trim(text.substr(space));
        MouseStep step;
        if (same_word(verb, "move")) {
            const auto comma = rest.find(',');
            const auto x =
                comma == std::string_view::npos ? std::nullopt : number<std::int16_t>(rest.substr(0, comma));
            // Everything after the first comma has to be y, so "move 1,2,3" fails on "2,3".
            const auto y =
                comma == std::string_view::npos ? std::nullopt : number<std::int16_t>(rest.substr(comma + 1));
            if (!x || !y) throw bad("move wants X,Y, two whole numbers from -32768 to 32767");
            step.action = MouseStep::Action::move;
            step.x = *x;
            step.y = *y;
            steps.push_back(step);
        } else if (same_word(verb, "press") || same_word(verb, "release") || same_word(verb, "click")) {
            const auto button = button_named(rest);
            if (!button) throw bad("the button is left, right or middle");
            step.button = *button;
            step.action = same_word(verb, "release") ? MouseStep::Action::release : MouseStep::Action::press;
            steps.push_back(step);
            // The press is already in the list; the same step goes in again as a release. Being
            // two steps, they take two polls, so the program gets to see the button down in
            // between.
            if (same_word(verb, "click")) {
                step.action = MouseStep::Action::release;
                steps.push_back(step);
            }
        } else if (same_word(verb, "wait")) {
            const auto polls = number<std::uint32_t>(rest);
            if (!polls || *polls > max_wait) throw bad("wait wants a count of polls from 0 to 100000");
            step.action = MouseStep::Action::wait;
            step.polls = *polls;
            // A wait of 0 is dropped here because poll() counts before it compares, and would
            // spend one poll on it.
            if (step.polls != 0) steps.push_back(step);
        } else {
            throw bad("unknown action; the actions are move, press, release, click and wait");
        }
    }
    return steps;
}

bool ScriptedMouse::poll(Machine& machine) {
    // Also covers an empty script, which is used up from the start.
    if (next_ == steps_.size()) return false;
    const auto& step = steps_[next_];
    auto& mouse = machine.mouse();
    switch (step.action) {
    case MouseStep::Action::move:
        mouse.move_to(step.x, step.y);
        break;
    case MouseStep::Action::press:
        mouse.press(step.button);
        break;
    case MouseStep::Action::release:
        mouse.release(step.button);
        break;
    case MouseStep::Action::wait:
        // For "wait 3" the first two polls return here with waited_ at 1 and 2; the third clears
        // it for the next wait and moves on, so the following step is applied by the fourth poll.
        if (++waited_ < step.polls) return true;
        waited_ = 0;
        break;
    }
    ++next_;
    return true;
}

namespace {
// The arrow: its outline black (screen mask 0, cursor mask 0), its inside white.
constexpr std::array<std::uint16_t, 32> arrow = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF,
    0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
    0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};
}  // namespace

MouseDriver::MouseDriver(Machine& machine, MouseSettings settings)
    : machine_(machine), settings_(settings), masks_(arrow) {
    // At most 3, because button numbers below this count index the three entries of data_.
    settings_.buttons = std::clamp<std::uint16_t>(settings_.buttons, 2, 3);
}

void MouseDriver::service(Registers& regs) {
    switch (regs.ax) {
    case 0:
        reset(regs);
        break;
    case 1:
        show_cursor(regs);
        break;
    case 2:
        hide_cursor(regs);
        break;
    case 3:
        get_position(regs);
        break;
    case 4:
        set_position(regs);
        break;
    case 5:
        press_data(regs);
        break;
    case 6:
        release_data(regs);
        break;
    case 7:
        set_horizontal_range(regs);
        break;
    case 8:
        set_vertical_range(regs);
        break;
    case 9:
        set_graphics_cursor(regs);
        break;
    default:
        break;
    }
}

// An empty result is how the rest of the driver recognises a text mode; any mode not listed counts
// as one.
std::optional<MouseScreen> MouseDriver::graphics_screen() const {
    switch (machine_.memory().read8(bda::segment, bda::video_mode)) {
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
        return MouseScreen{640, 200, 2};
    case 0x06:
    case 0x0E:
        return MouseScreen{640, 200, 1};
    case 0x0F:
    case 0x10:
        return MouseScreen{640, 350, 1};
    case 0x11:
    case 0x12:
        return MouseScreen{640, 480, 1};
    default:
        return std::nullopt;
    }
}

std::optional<ScreenPixel> MouseDriver::cursor_pixel() const {
    const auto screen = graphics_screen();
    if (!screen || !cursor_visible()) return std::nullopt;
    // Points become pixels before the hot spot, which is in pixels, is taken off: x 638 in mode
    // 13h with hot spot 5 gives 319 - 5 = 314. The result can be negative near the left or top
    // edge.
    return ScreenPixel{x_ / screen->points_per_pixel - hot_x_, y_ - hot_y_};
}

void MouseDriver::set_graphics_cursor(Registers& regs) {
    hot_x_ = static_cast<std::int16_t>(regs.bx);
    hot_y_ = static_cast<std::int16_t>(regs.cx);
    // The offset wraps within the segment: with DX = FFF0h, word 8 is read from ES:0000h.
    for (std::uint16_t i = 0; i < 32; ++i)
        masks_[i] = machine_.memory().read16(regs.es, static_cast<std::uint16_t>(regs.dx + 2 * i));
}

std::uint16_t MouseDriver::cell_width() const {
    const auto columns = machine_.memory().read16(bda::segment, bda::columns);
    // 640 points over 40 columns make 16 a cell. A column count of 0 falls back to 8, so the
    // divisor in cursor_cell is never 0.
    return columns != 0 && columns <= 40 ? 16 : 8;
}

std::uint16_t MouseDriver::screen_rows() const {
    return static_cast<std::uint16_t>(machine_.memory().read8(bda::segment, bda::rows_minus_one) + 1);
}

// Buttons held down stay in state_, so letting one go after a reset still counts as a release.
void MouseDriver::reset(Registers& regs) {
    masks_ = arrow;
    hot_x_ = hot_y_ = 0;
    if (const auto screen = graphics_screen()) {
        horizontal_ = {0, static_cast<std::int16_t>(screen->width - 1)};
        vertical_ = {0, static_cast<std::int16_t>(screen->height - 1)};
        x_ = static_cast<std::int16_t>(screen->width / 2);
        y_ = static_cast<std::int16_t>(screen->height / 2);
        show_counter_ = -1;
        data_ = {};
        regs.ax = driver_present;
        regs.bx = settings_.buttons;
        return;
    }
    horizontal_ = {0, 639};
    // 25 rows give 0 to 199 with the centre at 100; 50 rows give 0 to 399 with the centre at 200.
    vertical_ = {0, static_cast<std::int16_t>(8 * screen_rows() - 1)};
    x_ = 320;
    y_ = static_cast<std::int16_t>(4 * screen_rows());
    show_counter_ = -1;
    data_ = {};
    regs.ax = driver_present;
    regs.bx = settings_.buttons;
}

void MouseDriver::show_cursor(Registers&) {
    // Stopping at 0 means extra shows are not saved up: one hide always hides, while two hides
    // need two shows.
    if (show_counter_ < 0) ++show_counter_;
}

void MouseDriver::hide_cursor(Registers&) {
    // Bounded so that a program hiding in a loop cannot overflow it.
    if (show_counter_ > -32768) --show_counter_;
}

void MouseDriver::get_position(Registers& regs) {
    // Polling first lets a script step show up in the very call that triggered it. It may throw
    // MouseExhausted, in which case the registers are still untouched.
    poll_source();
    regs.bx = state_;
    regs.cx = static_cast<std::uint16_t>(x_);
    regs.dx = static_cast<std::uint16_t>(y_);
}

void MouseDriver::set_position(Registers& regs) {
    x_ = static_cast<std::int16_t>(regs.cx);
    y_ = static_cast<std::int16_t>(regs.dx);
    clamp();
}

// Null for a button the mouse lacks, such as 2 on a two-button mouse; report() then answers with
// zeros.
MouseDriver::ButtonData* MouseDriver::data_of(std::uint16_t button) {
    return button < settings_.buttons ? &data_[button] : nullptr;
}

// Functions 5 and 6: the state now, and one button's count and position of
// presses or releases; the count starts again from 0.
void MouseDriver::report(Registers& regs, ButtonEvents ButtonData::*events) {
    poll_source();
    // Set before the button is looked up, so AX holds the buttons down even when BX names none.
    regs.ax = state_;
    ButtonData* d = data_of(regs.bx);
    if (d == nullptr) {
        regs.bx = regs.cx = regs.dx = 0;
        return;
    }
    auto& e = d->*events;
    regs.bx = e.count;
    regs.cx = static_cast<std::uint16_t>(e.x);
    regs.dx = static_cast<std::uint16_t>(e.y);
    // Only the count is cleared; a second inquiry gives 0 presses at the same last position.
    e.count = 0;
}

void MouseDriver::press_data(Registers& regs) {
    report(regs, &ButtonData::presses);
}

void MouseDriver::release_data(Registers& regs) {
    report(regs, &ButtonData::releases);
}

// Compares as signed, so FFFFh and 10 become -1 to 10. std::clamp needs min no greater than max,
// and this is what guarantees it for limits a program sets.
MouseDriver::Range MouseDriver::ordered(std::uint16_t a, std::uint16_t b) {
    const auto lo = static_cast<std::int16_t>(a), hi = static_cast<std::int16_t>(b);
    return lo <= hi ? Range{lo, hi} : Range{hi, lo};
}

void MouseDriver::set_horizontal_range(Registers& regs) {
    horizontal_ = ordered(regs.cx, regs.dx);
    clamp();
}

void MouseDriver::set_vertical_range(Registers& regs) {
    vertical_ = ordered(regs.cx, regs.dx);
    clamp();
}

// Has to follow a change of range as well as of position. The rounding to even comes last: 639 in
// a two-point mode ends as 638.
void MouseDriver::clamp() {
    x_ = std::clamp(x_, horizontal_.min, horizontal_.max);
    y_ = std::clamp(y_, vertical_.min, vertical_.max);
    // Where a pixel is two points, the driver counts in whole pixels.
    if (const auto screen = graphics_screen(); screen && screen->points_per_pixel == 2)
        x_ = static_cast<std::int16_t>(x_ & ~1);
}

void MouseDriver::poll_source() {
    if (source_ && source_->poll(machine_)) {
        idle_polls_ = 0;
        return;
    }
    ++idle_polls_;
    // The limit itself is allowed: with 100, the 101st idle poll in a row throws. 0 means no
    // limit.
    if (idle_poll_limit_ != 0 && idle_polls_ > idle_poll_limit_) throw MouseExhausted();
}

void MouseDriver::move_to(int x, int y) {
    // Clamped as int before narrowing; cast first, 70000 would wrap to 4464 and land inside the
    // range.
    x_ = static_cast<std::int16_t>(std::clamp<int>(x, horizontal_.min, horizontal_.max));
    y_ = static_cast<std::int16_t>(std::clamp<int>(y, vertical_.min, vertical_.max));
    clamp();
    idle_polls_ = 0;
}

void MouseDriver::move_to_cell(int column, int row) {
    // Column 10, row 12 is point 80,96 at 80 columns and 160,96 at 40.
    move_to(column * cell_width(), row * 8);
}

void MouseDriver::press(MouseButton button) {
    change(button, true);
}

void MouseDriver::release(MouseButton button) {
    change(button, false);
}

void MouseDriver::change(MouseButton button, bool down) {
    // Reset even when the event turns out to change nothing below.
    idle_polls_ = 0;
    const auto b = static_cast<std::uint16_t>(button);
    const auto bit = static_cast<std::uint16_t>(1u << b);
    // Repeats are dropped, so the counts are of real transitions. The middle button is b = 2, bit
    // 4.
    if (b >= settings_.buttons || ((state_ & bit) != 0) == down) return;
    state_ = static_cast<std::uint16_t>(down ? (state_ | bit) : (state_ & ~bit));
    auto& e = down ? data_[b].presses : data_[b].releases;
    // Stays at FFFFh, since wrapping to 0 would read as no events; the position is still updated.
    if (e.count < 0xFFFF) ++e.count;
    e.x = x_;
    e.y = y_;
}

std::optional<ScreenCell> MouseDriver::cursor_cell() const {
    // Negative positions are refused before dividing, because -3 / 8 truncates to 0 and would show
    // the cursor in the first cell.
    if (!cursor_visible() || x_ < 0 || y_ < 0 || graphics_screen()) return std::nullopt;
    const auto columns = machine_.memory().read16(bda::segment, bda::columns);
    const auto column = static_cast<std::uint16_t>(x_ / cell_width());
    const auto row = static_cast<std::uint16_t>(y_ / 8);
    // Ranges set by the program may reach past the screen: x = 700 at 80 columns is column 87, so
    // no cell is shown.
    if (column >= columns || row >= screen_rows()) return std::nullopt;
    return ScreenCell{row, column};
}

}  // namespace qbcall::machine
