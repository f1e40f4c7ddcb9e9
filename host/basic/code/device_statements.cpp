// TRON and TROFF; the light pen, the joystick and the user event, as the
// machine has them; IOCTL and IOCTL$; ERDEV and ERDEV$; WIDTH #n.
//
// TRON shows the number of each numbered line as it starts to run, in
// brackets at the cursor ("[10][20]"), until TROFF, as QuickBASIC's run-time
// traces a program; lines without a number show nothing. The trace is
// looked at between statements, with the events.
//
// The machine has no light pen and no joystick, as a PC without them:
// PEN(n) (n 0 to 9) is 0, the pen never having touched the screen; the game
// port at 201h is not fitted, so it reads FFh: STICK(n) (n 0 to 3) is 0, the
// axis's timer never ending, and STRIG(n) (n 0 to 7) is 0, no button
// pressed (they read low when pressed). ON PEN, ON STRIG(n) (n 0, 2, 4, 6)
// and ON UEVENT take their handlers and their ON, OFF and STOP, and no
// device ever traps them: nothing raises a user event here (the library
// has no routine that does).
//
// IOCTL and IOCTL$ pass a device's control strings through DOS function
// 44h; no modelled device takes them.
//
// ERDEV and ERDEV$ are the critical-error information of the last device
// error, as DOS's critical-error handler gave it to BASIC: ERDEV's low byte
// the error code (2 not ready, 0Ah write fault, 0Bh read fault), its high
// byte bits 15-13 and 3-0 of the device's attribute word; ERDEV$ the
// device's name, 8 characters. 0 and "" until a device fails.
#include "host/basic/code/device_statements.hpp"

#include <algorithm>

#include "host/basic/code/language.hpp"
#include "machine/dos/functions.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

void TraceStmt::exec(Runtime& rt) {
    rt.events.trace = on;
    rearm_events(rt);
}

void trace_line(Runtime& rt) {
    const auto& lines = rt.program->line_numbers;
    // The last numbered line that starts here: lines before it held no statement.
    auto l = std::upper_bound(
        lines.begin(), lines.end(), rt.pc,
        [](std::size_t at, const std::pair<std::size_t, std::uint32_t>& line) { return at < line.first; });
    if (l == lines.begin() || std::prev(l)->first != rt.pc) return;
    rt.console.print("[" + std::to_string(std::prev(l)->second) + "]");
}

namespace {

constexpr std::uint16_t game_port = 0x201;

std::int32_t argument(Runtime& rt, BuiltinCall& c, std::int32_t last) {
    const std::int32_t n = c.args[0]->whole(rt);
    if (n < 0 || n > last) fail(Error::illegal_function_call);
    return n;
}

void check_button(Runtime& rt, const NodePtr& button) {
    if (!button) return;
    const std::int32_t n = button->whole(rt);
    if (n != 0 && n != 2 && n != 4 && n != 6) fail(Error::illegal_function_call);
}

}  // namespace

const BuiltinCode builtin_PEN{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    (void)argument(rt, c, 9);
    return 0;  // no light pen: never down, no place
}};

const BuiltinCode builtin_STICK{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    (void)argument(rt, c, 3);
    // An axis's timer ends when the joystick's resistance has charged its
    // capacitor; with nothing plugged in it never does, which the run-time
    // reports as 0.
    return 0;
}};

const BuiltinCode builtin_STRIG{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    const std::int32_t n = argument(rt, c, 7);
    // STRIG(0)/(1) button A1, (2)/(3) B1, (4)/(5) A2, (6)/(7) B2: bits 4, 6, 5, 7.
    static constexpr std::uint8_t bit[4] = {0x10, 0x40, 0x20, 0x80};
    const std::uint8_t bits = rt.machine->ports().in(game_port);
    return (bits & bit[n / 2]) == 0 ? -1 : 0;
}};

const BuiltinCode builtin_ERDEV{.whole = [](Runtime& rt, BuiltinCall&) -> std::int32_t {
    return static_cast<std::int16_t>(rt.files.device_error);
}};

const BuiltinCode builtin_ERDEV_S{
    .str = [](Runtime& rt, BuiltinCall&) { return rt.files.device_error_name; }};

void note_device_error(Runtime& rt, std::uint8_t code, std::uint16_t attribute, std::string_view device) {
    const auto high = static_cast<std::uint8_t>(((attribute >> 8) & 0xE0) | (attribute & 0x0F));
    rt.files.device_error = static_cast<std::uint16_t>(high << 8 | code);
    std::string name(device);
    name.resize(8, ' ');
    rt.files.device_error_name = name;
}

void OnQuietEvent::exec(Runtime& rt) {
    check_button(rt, button);
}

void QuietEventSwitch::exec(Runtime& rt) {
    check_button(rt, button);
}

// IOCTL #f, control$ and IOCTL$(#f): the device's control strings through
// DOS function 44h (AL 03h writes, 02h reads up to 255 bytes). A device
// that takes none, as every modelled device, is "Illegal function call" (5),
// and so is a file: only device drivers have control strings.
namespace {

machine::Registers control_call(Runtime& rt, const BasicFile& f, std::uint8_t subfunction,
                                std::uint16_t count) {
    machine::Registers r;
    r.set_al(subfunction);
    r.bx = f.handle;
    r.cx = count;
    r.ds = transfer_segment;
    r.dx = transfer_data_offset;
    r = dos_function(*rt.machine, r, machine::dos::function::ioctl);
    if (r.carry) fail(r.ax == 0x06 ? Error::bad_file_name_or_number : Error::illegal_function_call);
    return r;
}

}  // namespace

void IoctlStmt::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    const std::string s = text->str(rt);
    if (s.size() > 255) fail(Error::illegal_function_call);
    rt.machine->memory().write_block(transfer_segment, transfer_data_offset,
                                     {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
    (void)control_call(rt, f, 0x03, static_cast<std::uint16_t>(s.size()));
}

const BuiltinCode builtin_IOCTL_S{.str = [](Runtime& rt, BuiltinCall& c) {
    BasicFile& f = rt.files.get(c.args[0]->whole(rt));
    const machine::Registers r = control_call(rt, f, 0x02, 255);
    std::string s(std::min<std::uint16_t>(r.ax, 255), '\0');
    rt.machine->memory().read_block(transfer_segment, transfer_data_offset,
                                    {reinterpret_cast<std::uint8_t*>(s.data()), s.size()});
    return s;
}};

void FileWidth::exec(Runtime& rt) {
    BasicFile& f = rt.files.get(number->whole(rt));
    const std::int32_t w = width->whole(rt);
    if (w < 1 || w > 255) fail(Error::illegal_function_call);
    f.width = static_cast<std::uint16_t>(w);
}

}  // namespace qbcall::host::basic
