/*
 * Turns the bytes a terminal sends into key, mouse, screenshot and attribute events, with
 * libtermkey splitting the stream into sequences. Bytes enter through push, next takes out one
 * decoded sequence, and translate recasts it in terms of the PC keyboard and mouse. waiting_ holds
 * whether the latest next stopped at an unfinished sequence; a caller then allows wait_ms for the
 * rest and calls next with force. decode runs the same path over a complete input in one go. Input
 * that is recognised but has no PC meaning yields an empty event, not the end of the input.
 */
#include "cli/terminal_keys.hpp"

#include <array>
#include <stdexcept>

#include "machine/key_layout.hpp"

namespace qbcall::cli {

namespace {

using machine::PcKey;
namespace key_flags = machine::key_flags;

// Termkey does not say which Shift key is down, so Shift is reported as the left one.
std::uint8_t pc_shifts(int modifiers) {
    std::uint8_t s = 0;
    if ((modifiers & TERMKEY_KEYMOD_SHIFT) != 0) s |= key_flags::left_shift;
    if ((modifiers & TERMKEY_KEYMOD_CTRL) != 0) s |= key_flags::ctrl;
    if ((modifiers & TERMKEY_KEYMOD_ALT) != 0) s |= key_flags::alt;
    return s;
}

// Many terminals send DEL (7F hex) for the Backspace key, so both codes give backspace; the Delete
// key has a symbol of its own. Find and Select are the names older terminals' keys have for the
// codes some emulators send for Home and End.
std::optional<PcKey> pc_key(TermKeySym sym) {
    switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
        return PcKey::backspace;
    case TERMKEY_SYM_TAB:
        return PcKey::tab;
    case TERMKEY_SYM_ENTER:
        return PcKey::enter;
    case TERMKEY_SYM_ESCAPE:
        return PcKey::escape;
    case TERMKEY_SYM_SPACE:
        return PcKey::space;
    case TERMKEY_SYM_UP:
        return PcKey::up;
    case TERMKEY_SYM_DOWN:
        return PcKey::down;
    case TERMKEY_SYM_LEFT:
        return PcKey::left;
    case TERMKEY_SYM_RIGHT:
        return PcKey::right;
    case TERMKEY_SYM_BEGIN:
        return PcKey::keypad_5;
    case TERMKEY_SYM_INSERT:
        return PcKey::insert;
    case TERMKEY_SYM_DELETE:
        return PcKey::del;
    case TERMKEY_SYM_PAGEUP:
        return PcKey::page_up;
    case TERMKEY_SYM_PAGEDOWN:
        return PcKey::page_down;
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND:
        return PcKey::home;
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT:
        return PcKey::end;
    case TERMKEY_SYM_KP0:
        return PcKey::keypad_0;
    case TERMKEY_SYM_KP1:
        return PcKey::keypad_1;
    case TERMKEY_SYM_KP2:
        return PcKey::keypad_2;
    case TERMKEY_SYM_KP3:
        return PcKey::keypad_3;
    case TERMKEY_SYM_KP4:
        return PcKey::keypad_4;
    case TERMKEY_SYM_KP5:
        return PcKey::keypad_5;
    case TERMKEY_SYM_KP6:
        return PcKey::keypad_6;
    case TERMKEY_SYM_KP7:
        return PcKey::keypad_7;
    case TERMKEY_SYM_KP8:
        return PcKey::keypad_8;
    case TERMKEY_SYM_KP9:
        return PcKey::keypad_9;
    case TERMKEY_SYM_KPENTER:
        return PcKey::keypad_enter;
    case TERMKEY_SYM_KPPLUS:
        return PcKey::keypad_plus;
    case TERMKEY_SYM_KPMINUS:
        return PcKey::keypad_minus;
    case TERMKEY_SYM_KPMULT:
        return PcKey::keypad_star;
    case TERMKEY_SYM_KPDIV:
        return PcKey::keypad_slash;
    case TERMKEY_SYM_KPPERIOD:
    case TERMKEY_SYM_KPCOMMA:
        return PcKey::keypad_point;
    default:
        return std::nullopt;
    }
}

// Takes the optional result of a layout lookup as it is, so a combination the layout has no key
// for becomes an empty event.
TerminalEvent key_event(std::optional<machine::Key> key, std::uint8_t shifts) {
    if (!key) return {};
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::key;
    e.key = {*key, shifts};
    return e;
}

// The terminal type's description names the start of a mouse report as a
// key (xterm's "\E[<"), which would make the decoder read the SGR report
// that follows as the old three-byte form. Without it the reports are
// decoded whole.
extern "C" const char* without_mouse_key(const char* name, const char* value, void*) {
    // Returning null makes termkey go on as if the description had no such string; other strings
    // pass unchanged.
    return std::string_view(name) == "key_mouse" ? nullptr : value;
}

// The decoder is abstract: it reads no file descriptor and sees only pushed bytes. It is created
// unstarted because termkey_start loads the key strings, and the hook must be in place by then.
// The caller owns the result; null means failure, with nothing left allocated.
TermKey* new_decoder(const char* term, bool raw) {
    TermKey* tk =
        termkey_new_abstract(term, (raw ? TERMKEY_FLAG_RAW : TERMKEY_FLAG_UTF8) | TERMKEY_FLAG_NOSTART);
    if (tk == nullptr) return nullptr;
    termkey_hook_terminfo_getstr(tk, without_mouse_key, nullptr);
    if (termkey_start(tk) == 0) {
        termkey_destroy(tk);
        return nullptr;
    }
    return tk;
}

}  // namespace

// With a charset other than UTF-8, termkey hands over single bytes and translate converts them
// through charset_.
TerminalDecoder::TerminalDecoder(const char* term, const std::string& charset)
    : tk_(nullptr), raw_(charset != "UTF-8"), charset_(charset) {
    // Ctrl+letters come as the control codes and are reported as Ctrl with
    // the letter; a space stays a character.
    tk_ = new_decoder(term != nullptr ? term : "xterm", raw_);
    // A terminal type without a usable description is treated as an xterm; only if that fails too
    // does construction throw.
    if (tk_ == nullptr) tk_ = new_decoder("xterm", raw_);
    if (tk_ == nullptr) throw std::runtime_error("cannot set up the terminal's key decoding");
}

TerminalDecoder::~TerminalDecoder() {
    termkey_destroy(tk_);
}

void TerminalDecoder::push(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = termkey_push_bytes(tk_, bytes.data(), bytes.size());
        // Termkey accepts only what its buffer has room for, and reports an error as -1 in an
        // unsigned type, hence the cast. Calling next makes room again.
        if (n == 0 || n == static_cast<std::size_t>(-1)) break;  // the decoder's buffer is full
        bytes.remove_prefix(n);
    }
}

int TerminalDecoder::wait_ms() const {
    return termkey_get_waittime(tk_);
}

// A lone ESC byte may be the Escape key or the start of an arrow key's sequence. Unforced, it
// gives nothing and sets waiting_; forced, it is taken as Escape. An empty result with waiting_
// false means there is nothing left to decode.
std::optional<TerminalEvent> TerminalDecoder::next(std::uint8_t locks, bool force) {
    TermKeyKey key{};
    const auto result = force ? termkey_getkey_force(tk_, &key) : termkey_getkey(tk_, &key);
    waiting_ = result == TERMKEY_RES_AGAIN;
    if (result != TERMKEY_RES_KEY) return std::nullopt;
    return translate(key, locks);
}

std::vector<TerminalEvent> TerminalDecoder::decode(std::string_view bytes, std::uint8_t locks) {
    push(bytes);
    std::vector<TerminalEvent> out;
    for (;;) {
        auto e = next(locks);
        // No more bytes will follow, so an unfinished sequence is settled at once instead of
        // waited for.
        if (!e && waiting_) e = next(locks, true);
        if (!e) break;
        out.push_back(*e);
    }
    return out;
}

// The locks matter only to function and named keys; a character arrives with their effect already
// in it.
TerminalEvent TerminalDecoder::translate(const TermKeyKey& key, std::uint8_t locks) {
    std::uint8_t shifts = pc_shifts(key.modifiers);
    switch (key.type) {
    case TERMKEY_TYPE_UNICODE: {
        std::optional<std::uint8_t> c;
        if (raw_) {
            const auto converted = charset_.feed(std::string(1, static_cast<char>(key.code.codepoint)));
            if (converted.size() == 1) c = static_cast<std::uint8_t>(converted[0]);
        } else {
            c = charset_.from_unicode(static_cast<char32_t>(key.code.codepoint));
        }
        // A character without a single-byte PC code is dropped.
        if (!c) return {};
        // The terminal tells Shift only through the character itself.
        if ((shifts & (key_flags::ctrl | key_flags::alt)) == 0 && machine::key_layout::typed_with_shift(*c))
            shifts |= key_flags::left_shift;
        return key_event(machine::key_layout::translate_char(*c, shifts), shifts);
    }
    case TERMKEY_TYPE_FUNCTION: {
        int number = key.code.number;
        // Terminal descriptions name the function keys with modifiers F13
        // and up, twelve at a time: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
        if (number > 12 && number <= 72) {
            constexpr std::array<std::uint8_t, 6> groups = {0,
                                                            key_flags::left_shift,
                                                            key_flags::ctrl,
                                                            key_flags::ctrl | key_flags::left_shift,
                                                            key_flags::alt,
                                                            key_flags::alt | key_flags::left_shift};
            // F14 gives group 13 / 12 = 1, Shift, and number 13 % 12 + 1 = 2: Shift+F2. Group 0 is
            // never reached here, but keeps the index simple. Modifiers the terminal reported
            // itself are kept.
            shifts |= groups[static_cast<std::size_t>((number - 1) / 12)];
            number = (number - 1) % 12 + 1;
        }
        if (number < 1 || number > 12) return {};
        // Ctrl+Shift+F12, which may arrive as F48, is taken here and never becomes a key event.
        // The exact comparison leaves the combination with Alt to the program.
        if (number == 12 && shifts == (key_flags::ctrl | key_flags::left_shift)) {
            TerminalEvent e;
            e.kind = TerminalEvent::Kind::screenshot;
            return e;
        }
        const auto fn = machine::function_key(static_cast<unsigned>(number));
        return key_event(machine::key_layout::translate(fn, shifts, locks), shifts);
    }
    case TERMKEY_TYPE_KEYSYM: {
        const auto pc = pc_key(key.code.sym);
        if (!pc) return {};
        return key_event(machine::key_layout::translate(*pc, shifts, locks), shifts);
    }
    case TERMKEY_TYPE_MOUSE: {
        TermKeyMouseEvent event{};
        int button = 0, line = 0, col = 0;
        if (termkey_interpret_mouse(tk_, &key, &event, &button, &line, &col) != TERMKEY_RES_KEY) return {};
        TerminalEvent e;
        e.kind = TerminalEvent::Kind::mouse;
        // Termkey counts cells from 1, the event from 0: the top left cell 1,1 becomes 0,0.
        e.mouse.row = line - 1;
        e.mouse.column = col - 1;
        // Reports without a button number, such as plain motion, fall to left.
        e.mouse.button = button == 2   ? machine::MouseButton::middle
                         : button == 3 ? machine::MouseButton::right
                                       : machine::MouseButton::left;
        if (event == TERMKEY_MOUSE_PRESS && button >= 1 && button <= 3)
            e.mouse.action = MouseReport::Action::press;
        else if (event == TERMKEY_MOUSE_RELEASE)
            e.mouse.action = MouseReport::Action::release;
        else if (event == TERMKEY_MOUSE_PRESS)
            return {};  // the wheel (buttons 4 and 5)
        else
            e.mouse.action = MouseReport::Action::move;
        return e;
    }
    case TERMKEY_TYPE_UNKNOWN_CSI: {
        // The answer to the primary device attributes request, CSI ? Ps ; ... c.
        std::array<long, 16> args{};
        // Goes in as the room in args and comes back as the number of parameters found.
        std::size_t count = args.size();
        unsigned long command = 0;
        if (termkey_interpret_csi(tk_, &key, args.data(), &count, &command) != TERMKEY_RES_KEY) return {};
        // Termkey packs the final byte in the low eight bits and the leading '?' above it, so
        // other CSI replies fail this test.
        if (command != (static_cast<unsigned long>('?') << 8 | 'c')) return {};
        TerminalEvent e;
        e.kind = TerminalEvent::Kind::attributes;
        // Parameter 4 announces sixel graphics: a reply of ESC [ ? 62 ; 4 c gives 62 and 4, and
        // sets the flag.
        for (std::size_t i = 0; i < count && i < args.size(); ++i)
            if (args[i] == 4) e.sixel = true;
        return e;
    }
    default:
        return {};
    }
}

}  // namespace qbcall::cli
