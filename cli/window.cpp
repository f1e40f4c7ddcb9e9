/*
 * Runs the modelled screen, keyboard and mouse through one SDL window. Events go to handle(),
 * which feeds the mouse driver, queues keystrokes in typed_ and sets closed_ or dirty_; draw()
 * acts on those flags, throwing BreakRequested after a close and repainting when needed.
 * press_typed() moves the queue into the modelled keyboard one key at a time. render() records in
 * shown_ where the picture lies, which mouse_at() needs to turn window positions back into cells
 * or pixels.
 */
#include "cli/window.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "cli/graphics_view.hpp"
#include "cli/terminal_view.hpp"
#include "machine/key_layout.hpp"

namespace qbcall::cli {

namespace {

using machine::PcKey;
namespace key_flags = machine::key_flags;

std::uint8_t pc_shifts(Uint16 mod) {
    std::uint8_t s = 0;
    if ((mod & KMOD_LSHIFT) != 0) s |= key_flags::left_shift;
    if ((mod & KMOD_RSHIFT) != 0) s |= key_flags::right_shift;
    if ((mod & KMOD_CTRL) != 0) s |= key_flags::ctrl;
    if ((mod & KMOD_ALT) != 0) s |= key_flags::alt;
    return s;
}

// Names the keys that are taken by position, not by the text they give. Letters, digits and other
// character keys yield nothing: key_down() uses their symbol with Ctrl or Alt, or leaves them to
// text().
std::optional<PcKey> pc_key(SDL_Scancode code, bool ctrl_or_alt) {
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return machine::function_key(static_cast<unsigned>(code - SDL_SCANCODE_F1 + 1));
    // Counts on both enumerations running from 1 to 9 without a gap: keypad 5 is 4 past keypad 1
    // in each. SDL puts keypad 0 after 9, so it has its own case below.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return static_cast<PcKey>(static_cast<int>(PcKey::keypad_1) + (code - SDL_SCANCODE_KP_1));
    switch (code) {
    case SDL_SCANCODE_UP:
        return PcKey::up;
    case SDL_SCANCODE_DOWN:
        return PcKey::down;
    case SDL_SCANCODE_LEFT:
        return PcKey::left;
    case SDL_SCANCODE_RIGHT:
        return PcKey::right;
    case SDL_SCANCODE_HOME:
        return PcKey::home;
    case SDL_SCANCODE_END:
        return PcKey::end;
    case SDL_SCANCODE_PAGEUP:
        return PcKey::page_up;
    case SDL_SCANCODE_PAGEDOWN:
        return PcKey::page_down;
    case SDL_SCANCODE_INSERT:
        return PcKey::insert;
    case SDL_SCANCODE_DELETE:
        return PcKey::del;
    case SDL_SCANCODE_RETURN:
        return PcKey::enter;
    case SDL_SCANCODE_ESCAPE:
        return PcKey::escape;
    case SDL_SCANCODE_TAB:
        return PcKey::tab;
    case SDL_SCANCODE_BACKSPACE:
        return PcKey::backspace;
    case SDL_SCANCODE_SPACE:
        // A space is a character unless Ctrl or Alt is held.
        if (ctrl_or_alt) return PcKey::space;
        return std::nullopt;
    case SDL_SCANCODE_KP_0:
        return PcKey::keypad_0;
    case SDL_SCANCODE_KP_PERIOD:
        return PcKey::keypad_point;
    case SDL_SCANCODE_KP_PLUS:
        return PcKey::keypad_plus;
    case SDL_SCANCODE_KP_MINUS:
        return PcKey::keypad_minus;
    case SDL_SCANCODE_KP_MULTIPLY:
        return PcKey::keypad_star;
    case SDL_SCANCODE_KP_DIVIDE:
        return PcKey::keypad_slash;
    case SDL_SCANCODE_KP_ENTER:
        return PcKey::keypad_enter;
    default:
        return std::nullopt;
    }
}

bool modifier_key(SDL_Scancode code) {
    return code == SDL_SCANCODE_LSHIFT || code == SDL_SCANCODE_RSHIFT || code == SDL_SCANCODE_LCTRL ||
           code == SDL_SCANCODE_RCTRL || code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT;
}

// Decodes one UTF-8 character at `s`, moving past it.
char32_t next_utf8(const char*& s) {
    // The lead byte tells how many bytes follow. C3h A9h: one more byte, 03h from the lead, then
    // 03h << 6 | 29h = E9h. A sequence cut short stops at the terminator without passing it, so
    // the caller's loop still ends.
    const auto b0 = static_cast<unsigned char>(*s++);
    int more = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? (b0 & 0x07) : more == 2 ? (b0 & 0x0F) : more == 1 ? (b0 & 0x1F) : b0;
    while (more-- > 0 && *s != '\0') cp = (cp << 6) | (static_cast<unsigned char>(*s++) & 0x3F);
    return cp;
}

}  // namespace

// A constructor that throws gets no destructor call, so a failure to open the window or make the
// renderer undoes by hand what was made before it throws WindowUnavailable.
WindowSession::WindowSession(machine::Machine& machine, Options options)
    : machine_(machine), options_(std::move(options)) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        throw WindowUnavailable("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
    std::string error;
    sdl_ = Sdl::load(error);
    if (!sdl_) throw WindowUnavailable(error);
    // Ctrl-C in the terminal that started the run keeps its meaning.
    sdl_->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl_->SDL_Init(SDL_INIT_VIDEO) != 0)
        throw WindowUnavailable(std::string("no display to open a window on (SDL: ") + sdl_->SDL_GetError() +
                                ")");
    // SDL falls back on drivers that show nothing; they serve only when asked for.
    const char* driver = sdl_->SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy" || name == "evdev") &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        sdl_->SDL_Quit();
        throw WindowUnavailable("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
    }
    picture_ = options_.picture(machine_);
    const int w = std::max(1, shown_width(picture_));
    const int h = std::max(1, shown_height(picture_));
    // The largest whole multiple that fits the desktop.
    int multiple = 1;
    SDL_Rect desktop{};
    // A tenth of the desktop is left free. A shown size of 640x480 on 1920x1080 gives min(1728 /
    // 640, 972 / 480) = 2, a window of 1280x960; a picture too large for the desktop still opens
    // at 1.
    if (sdl_->SDL_GetDisplayUsableBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
        multiple = std::max(1, std::min(desktop.w * 9 / 10 / w, desktop.h * 9 / 10 / h));
    window_ =
        sdl_->SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               w * multiple, h * multiple, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        const std::string why = sdl_->SDL_GetError();
        sdl_->SDL_Quit();
        throw WindowUnavailable("cannot open a window (SDL: " + why + ")");
    }
    renderer_ = sdl_->SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        // The message is copied first, as the cleanup calls can replace SDL's error text.
        const std::string why = sdl_->SDL_GetError();
        sdl_->SDL_DestroyWindow(window_);
        sdl_->SDL_Quit();
        throw WindowUnavailable("cannot draw in a window (SDL: " + why + ")");
    }
    sdl_->SDL_SetWindowMinimumSize(window_, 160, 100);
    // Without text input on, SDL sends no SDL_TEXTINPUT and plain characters would not reach
    // text().
    sdl_->SDL_StartTextInput();
    dirty_ = true;
    draw(true);
}

WindowSession::~WindowSession() {
    if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
    sdl_->SDL_DestroyRenderer(renderer_);
    sdl_->SDL_DestroyWindow(window_);
    // The video subsystem stays up to the end of the process, as the
    // library does (cli/sdl.cpp): shutting it down unloads the display's
    // libraries, which leave what they allocated behind.
    SDL_Event e;
    while (sdl_->SDL_PollEvent(&e) != 0) {
    }
}

void WindowSession::resize(int width, int height) {
    sdl_->SDL_SetWindowSize(window_, width, height);
    SDL_Event e;
    while (sdl_->SDL_PollEvent(&e) != 0) handle(e);
    dirty_ = true;
    draw(true);
}

// Draws picture_ into the back buffer but does not present it, so window_pixels() can read the
// pixels first. The texture is kept between calls and made anew when the picture's size changes;
// if that fails, texture_ is null and the next call tries again.
void WindowSession::render() {
    const int w = picture_.width, h = picture_.height;
    if (w <= 0 || h <= 0) return;
    if (texture_ == nullptr || texture_width_ != w || texture_height_ != h) {
        if (texture_ != nullptr) sdl_->SDL_DestroyTexture(texture_);
        texture_ =
            sdl_->SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w, h);
        texture_width_ = w;
        texture_height_ = h;
        if (texture_ == nullptr) return;
    }
    sdl_->SDL_UpdateTexture(texture_, nullptr, picture_.pixels.data(), w * 3);
    int out_w = 0, out_h = 0;
    sdl_->SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const int sw = std::max(1, shown_width(picture_)), sh = std::max(1, shown_height(picture_));
    // Integer division gives the whole multiple: 1300x1000 for a 640x480 shape gives 2, so
    // 1280x960 with margins of 10 and 20. It is 0 when the window is smaller than the picture.
    scale_ = std::min(out_w / sw, out_h / sh);
    if (scale_ >= 1) {
        shown_.w = sw * scale_;
        shown_.h = sh * scale_;
    } else {
        // A window smaller than the picture: as large as fits, in its shape.
        shown_.w = std::max(1, std::min(out_w, out_h * sw / sh));
        // For 500x400 and a 640x480 shape the width is min(500, 533) = 500 and the height 375.
        shown_.h = std::max(1, shown_.w * sh / sw);
    }
    shown_.x = (out_w - shown_.w) / 2;
    shown_.y = (out_h - shown_.h) / 2;
    sdl_->SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_->SDL_RenderClear(renderer_);
    sdl_->SDL_RenderCopy(renderer_, texture_, nullptr, &shown_);
}

// Handles waiting events first, so a close or a resize counts in this very call. `now` only skips
// the wait for the next frame; an unchanged picture is still not painted unless dirty_ is set.
void WindowSession::draw(bool now) {
    SDL_Event e;
    while (sdl_->SDL_PollEvent(&e) != 0) handle(e);
    if (closed_) throw machine::BreakRequested();
    const auto t = std::chrono::steady_clock::now();
    const auto interval = std::chrono::microseconds(1'000'000 / frame_rate(machine_));
    if (!now && !dirty_ && t - last_draw_ < interval) return;
    last_draw_ = t;
    Picture picture = options_.picture(machine_);
    if (!dirty_ && picture.width == picture_.width && picture.height == picture_.height &&
        picture.pixels == picture_.pixels)
        return;
    picture_ = std::move(picture);
    dirty_ = false;
    render();
    sdl_->SDL_RenderPresent(renderer_);
}

// Paints whatever the state of dirty_ and the frame interval, and leaves both as they were.
// Reading comes before SDL_RenderPresent because the back buffer's content is undefined after it.
Picture WindowSession::window_pixels() {
    picture_ = options_.picture(machine_);
    render();
    Picture p;
    sdl_->SDL_GetRendererOutputSize(renderer_, &p.width, &p.height);
    p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
    sdl_->SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, p.pixels.data(), p.width * 3);
    sdl_->SDL_RenderPresent(renderer_);
    return p;
}

void WindowSession::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Only noted here; draw() throws once the queue is empty, not in the middle of handling
        // events.
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        dirty_ = true;  // shown again, resized, moved: drawn afresh
        break;
    case SDL_KEYDOWN:
        key_down(event.key);
        break;
    case SDL_KEYUP:
        if (modifier_key(event.key.keysym.scancode)) sync_shifts();
        break;
    case SDL_TEXTINPUT:
        text(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        mouse_at(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        auto& mouse = machine_.mouse();
        if (!mouse.installed()) break;
        const auto& b = event.button;
        const machine::MouseButton button = b.button == SDL_BUTTON_RIGHT    ? machine::MouseButton::right
                                            : b.button == SDL_BUTTON_MIDDLE ? machine::MouseButton::middle
                                                                            : machine::MouseButton::left;
        // The choice above takes every other button for left, so the extra ones are dropped here
        // before it is used.
        if (b.button != SDL_BUTTON_LEFT && b.button != SDL_BUTTON_RIGHT && b.button != SDL_BUTTON_MIDDLE)
            break;
        // The pointer moves first, so the driver has the press or release at the point where it
        // happened.
        mouse_at(b.x, b.y);
        if (event.type == SDL_MOUSEBUTTONDOWN)
            mouse.press(button);
        else
            mouse.release(button);
        break;
    }
    default:
        break;
    }
}

void WindowSession::sync_shifts() {
    // The flag byte shows the shift keys as they are, unless a key waits
    // to be taken with the shifts it was pressed with.
    if (!typed_.empty() || machine_.keyboard().pending() != 0) return;
    auto& kb = machine_.keyboard();
    const std::uint8_t held = pc_shifts(static_cast<Uint16>(sdl_->SDL_GetModState()));
    kb.set_flags(static_cast<std::uint8_t>((kb.flags() & ~machine::key_layout::shift_mask) | held));
}

// SDL reports a key press first and the text it gives, if any, after it. A key handled here sets
// text_from_key_ so that text() does not enter it twice; clearing the flag at each press keeps it
// from swallowing a later key's text.
void WindowSession::key_down(const SDL_KeyboardEvent& key) {
    text_from_key_ = false;
    const SDL_Scancode code = key.keysym.scancode;
    if (modifier_key(code)) {
        sync_shifts();
        return;
    }
    const std::uint8_t shifts = pc_shifts(key.keysym.mod);
    const bool ctrl_or_alt = (shifts & (key_flags::ctrl | key_flags::alt)) != 0;
    // Comes before the translation, so the program does not get this key, even when no screenshot
    // function is set.
    if (code == SDL_SCANCODE_F12 && (shifts & key_flags::ctrl) != 0 &&
        (shifts & (key_flags::left_shift | key_flags::right_shift)) != 0) {
        if (options_.screenshot) options_.screenshot(machine_);
        text_from_key_ = true;
        return;
    }
    // The upper four bits of the BIOS flag byte are the toggles: Scroll Lock, Num Lock, Caps Lock
    // and Insert.
    const std::uint8_t locks = machine_.keyboard().flags() & 0xF0;
    if (const auto pc = pc_key(code, ctrl_or_alt)) {
        // A combination without a PC keystroke adds nothing. The test below counts every PcKey
        // from keypad_0 on as a key whose text is dropped, so the order of that enumeration
        // matters here.
        if (const auto k = machine::key_layout::translate(*pc, shifts, locks)) typed_.push_back({*k, shifts});
        // The keypad's keys come as text too (with the host's Num Lock on),
        // as the keystroke already given.
        text_from_key_ = *pc >= PcKey::keypad_0 || *pc == PcKey::space;
    } else if (ctrl_or_alt && key.keysym.sym > 0 && key.keysym.sym < 0x80) {
        // Ctrl and Alt with a character key give no text: the key's own
        // character, as the layout has it unshifted, with the shifts.
        if (const auto k =
                machine::key_layout::translate_char(static_cast<std::uint8_t>(key.keysym.sym), shifts))
            typed_.push_back({*k, shifts});
        // Set even when translate_char() has no keystroke, so that the text cannot come in as a
        // plain character instead.
        text_from_key_ = true;
    }
    press_typed();
}

void WindowSession::text(const char* utf8) {
    if (text_from_key_) {
        text_from_key_ = false;
        return;
    }
    const std::uint8_t held = pc_shifts(static_cast<Uint16>(sdl_->SDL_GetModState()));
    while (*utf8 != '\0') {
        const auto c = charset_.from_unicode(next_utf8(utf8));
        if (!c) continue;
        // The text is already the finished character, so Ctrl and Alt are left out. Shift is then
        // made to agree with the PC layout: a character typed with Shift there gets the left one
        // if none is held, and an ASCII character typed without it loses both. From 80h up, a held
        // Shift stays.
        std::uint8_t shifts = held & static_cast<std::uint8_t>(~(key_flags::ctrl | key_flags::alt));
        if (machine::key_layout::typed_with_shift(*c) &&
            (shifts & (key_flags::left_shift | key_flags::right_shift)) == 0)
            shifts |= key_flags::left_shift;
        if (!machine::key_layout::typed_with_shift(*c) && *c < 0x80)
            shifts &= static_cast<std::uint8_t>(~(key_flags::left_shift | key_flags::right_shift));
        if (const auto k = machine::key_layout::translate_char(*c, shifts)) typed_.push_back({*k, shifts});
    }
    press_typed();
}

void WindowSession::mouse_at(int x, int y) {
    auto& mouse = machine_.mouse();
    if (!mouse.installed() || picture_.width <= 0 || shown_.w <= 0) return;
    // Window points to the renderer's pixels (more of them on a high-DPI screen).
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    sdl_->SDL_GetWindowSize(window_, &win_w, &win_h);
    sdl_->SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const int rx = win_w > 0 ? x * out_w / win_w : x;
    const int ry = win_h > 0 ? y * out_h / win_h : y;
    // With 640 window points on 1280 pixels, x = 100 gave rx = 200; a 640-pixel picture shown 1280
    // wide from 0 turns that into 100. Clamping puts a point on the black border at the nearest
    // edge.
    const int px = std::clamp((rx - shown_.x) * picture_.width / shown_.w, 0, picture_.width - 1);
    const int py = std::clamp((ry - shown_.y) * picture_.height / shown_.h, 0, picture_.height - 1);
    if (graphics_mode(machine_)) {
        move_mouse_to_pixel(machine_, picture_, px, py);
    } else {
        const ScreenGeometry s = displayed_screen(machine_);
        // Pixel 100 of 640 on 80 columns is column 12. As px is below the width, the column stays
        // below s.columns.
        mouse.move_to_cell(px * s.columns / picture_.width, py * s.rows / picture_.height);
    }
}

bool WindowSession::press_typed() {
    // One key at a time, when the program has taken the last, as in the
    // terminal: the flag byte shows the shifts of the key being read.
    if (typed_.empty() || machine_.keyboard().pending() != 0) return false;
    const machine::Keystroke stroke = typed_.front();
    typed_.pop_front();
    machine_.keyboard().press(stroke);
    return true;
}

// Tries the queue first, then waits, handles one event, lets draw() take the rest, and tries
// again. BreakRequested can come out of the draw() call.
bool WindowSession::read_input(int timeout_ms) {
    if (press_typed()) return true;
    SDL_Event e;
    // A negative timeout waits one frame at most, 14 ms at 70 a second, so the picture keeps being
    // refreshed; a caller that needs a key must call again.
    const int wait = timeout_ms < 0 ? 1000 / frame_rate(machine_) : timeout_ms;
    if (sdl_->SDL_WaitEventTimeout(&e, wait) != 0) handle(e);
    draw();
    const bool pressed = press_typed();
    // Once the program has taken the last key, this brings the flag byte back to the shifts held
    // now; sync_shifts() does nothing while a key is waiting.
    if (pressed || typed_.empty()) sync_shifts();
    return pressed;
}

bool WindowSession::poll() {
    draw();
    read_input(1);
    return !closed_;
}

namespace {

class WindowKeys final : public machine::KeySource {
public:
    explicit WindowKeys(WindowSession& session) : session_(session) {}
    bool supply(machine::Machine& m) override {
        // Shows the program's latest output before the wait, without holding it to the frame
        // interval.
        session_.draw(true);
        for (;;) {
            // Each round waits about a frame at most, so the window stays live while the program
            // waits. The loop ends with a key pending, or with draw()'s exception when the window
            // is closed.
            session_.read_input(-1);
            if (m.keyboard().pending() != 0) return true;
        }
    }
    bool poll(machine::Machine&) override { return session_.poll(); }

private:
    WindowSession& session_;
};

// Polls the same session as WindowKeys, so keys that arrive during a mouse poll are taken in as
// well.
class WindowMouse final : public machine::MouseSource {
public:
    explicit WindowMouse(WindowSession& session) : session_(session) {}
    bool poll(machine::Machine&) override { return session_.poll(); }

private:
    WindowSession& session_;
};

}  // namespace

// The source refers back to this session, which must outlive it.
std::unique_ptr<machine::KeySource> WindowSession::key_source() {
    return std::make_unique<WindowKeys>(*this);
}

std::unique_ptr<machine::MouseSource> WindowSession::mouse_source() {
    return std::make_unique<WindowMouse>(*this);
}

}  // namespace qbcall::cli
