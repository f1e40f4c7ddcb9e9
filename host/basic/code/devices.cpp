// The devices a program opens by name: SCRN: and CONS: (the screen, as
// PRINT writes it), KYBD: (the keyboard, keys read without an echo) and
// LPT1: to LPT3: (the printer ports, through DOS's device of that name), and
// LPRINT, which writes to LPT1: without an OPEN.
//
// Each device file also holds a DOS handle (CON or LPTn), so CLOSE, LOF,
// LOC and FILEATTR work on it as on a file. The printer is the one the host
// attached (`qbcall run --printer FILE`), the same one the print-screen
// service prints on, and it sits on LPT1. A port without a printer answers
// as a port with nothing plugged in: "Device timeout" (24) when the program
// writes to it.
//
// The serial ports' devices (COM1: to COM4:, with their options) are files
// of their own, com_files.cpp.
#include "host/basic/code/devices.hpp"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "host/basic/code/com_files.hpp"
#include "host/basic/code/device_statements.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/files.hpp"
#include "host/basic/run/printer.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/functions.hpp"
#include "machine/dos/names.hpp"
#include "machine/machine.hpp"
#include "machine/serial_ports.hpp"

namespace qbcall::host::basic {

namespace {

namespace fn = machine::dos::function;
namespace dos_error = machine::dos::error;

struct DeviceName {
    std::string_view name;  // as OPEN names it, with its colon
    BasicDevice device;
    std::uint8_t port;
    std::string_view dos_name;  // the DOS device behind it
};

constexpr auto device_names = std::to_array<DeviceName>({
    {"SCRN:", BasicDevice::screen, 0, "CON"},
    {"CONS:", BasicDevice::screen, 0, "CON"},
    {"KYBD:", BasicDevice::keyboard, 0, "CON"},
    {"LPT1:", BasicDevice::printer, 1, "LPT1"},
    {"LPT2:", BasicDevice::printer, 2, "LPT2"},
    {"LPT3:", BasicDevice::printer, 3, "LPT3"},
});

bool printer_on(Runtime& rt, std::uint8_t port) {
    return port == 1 && rt.machine->print_screen().has_printer();
}

// One key as a byte: an extended key's two bytes come one at a time.
char next_key(Runtime& rt) {
    if (rt.key_rest.empty()) rt.key_rest = rt.console.wait_key();
    const char c = rt.key_rest.front();
    rt.key_rest.erase(0, 1);
    return c;
}

}  // namespace

bool open_device(Runtime& rt, const OpenRequest& q, BasicFile& slot) {
    const std::string name = machine::dos::to_upper(trimmed(q.name));
    if (open_com(rt, q, slot)) return true;
    const auto* row = std::find_if(device_names.begin(), device_names.end(),
                                   [&](const DeviceName& d) { return d.name == name; });
    if (row == device_names.end()) return false;
    const bool input = row->device == BasicDevice::keyboard;
    const bool mode_fits =
        input ? q.mode == FileMode::input : q.mode == FileMode::output || q.mode == FileMode::append;
    if (!mode_fits) fail(Error::bad_file_mode);
    machine::Machine& m = *rt.machine;
    machine::Registers r = dos_named(m, std::string(row->dos_name));
    r.set_al(input ? 0 : 1);
    r = dos_function(m, r, fn::open);
    if (r.carry) fail(dos_basic_error(r.ax));
    rt.files.machine = rt.machine;
    slot = BasicFile{};
    slot.open = true;
    slot.device = row->device;
    slot.port = row->port;
    slot.mode = q.mode;
    slot.handle = r.ax;
    return true;
}

bool device_write(Runtime& rt, BasicFile& f, std::string_view& text, std::string& scratch) {
    if (f.device == BasicDevice::serial) {
        com_write(rt, f, text);
        return true;
    }
    if (f.device == BasicDevice::printer) {
        if (!printer_on(rt, f.port)) {
            // Not ready, on a printer port (attribute word A0C0h), for ERDEV.
            note_device_error(rt, 0x02, 0xA0C0, "LPT" + std::to_string(f.port));
            fail(Error::device_timeout);
        }
        text = printer_text(rt, f.port, text, scratch);
        return false;  // through DOS's device to the printer
    }
    // The screen shows what PRINT would: CR starts a new line, and the LF
    // after it is part of that line end.
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
        shown += text[i];
    }
    rt.console.print(shown);
    return true;
}

std::string keyboard_chars(Runtime& rt, std::int32_t count) {
    std::string out;
    while (out.size() < static_cast<std::size_t>(count)) out += next_key(rt);
    return out;
}

// A line is the keys up to Enter (CR), which ends it and is not part of it.
std::string keyboard_line(Runtime& rt) {
    std::string line;
    for (char c = next_key(rt); c != '\r'; c = next_key(rt)) line += c;
    return line;
}

// A field ends at a comma or Enter; blanks before it are skipped, and a
// number also ends at a blank.
std::string keyboard_field(Runtime& rt, bool numeric) {
    char c = next_key(rt);
    while (c == ' ') c = next_key(rt);
    std::string text;
    while (c != ',' && c != '\r' && !(numeric && c == ' ')) {
        text += c;
        c = next_key(rt);
    }
    if (!numeric) text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

BasicFile& file_for(Runtime& rt, Node& number) {
    if (typeid(number) == typeid(PrinterFile)) {
        number.whole(rt);  // opens it at the first LPRINT
        return rt.files.files[FileTable::printer_number];
    }
    return rt.files.get(number.whole(rt));
}

// LPRINT's file: LPT1 in slot 0, opened by the first LPRINT and kept open
// to the end of the run, as QuickBASIC keeps its printer open.
std::int32_t PrinterFile::whole(Runtime& rt) {
    BasicFile& slot = rt.files.files[FileTable::printer_number];
    if (!slot.open) {
        OpenRequest q;
        q.name = "LPT1:";
        q.mode = FileMode::output;
        if (!open_device(rt, q, slot)) fail(Error::device_unavailable);
    }
    return FileTable::printer_number;
}

// LPOS(n): n 0 or 1 LPT1, 2 LPT2, 3 LPT3; the head's column, from 1.
const BuiltinCode builtin_LPOS{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    const std::int32_t n = c.args[0]->whole(rt);
    if (n < 0 || n > 3) fail(Error::illegal_function_call);
    return static_cast<std::int32_t>(port_of(rt, n).head + 1);
}};

// WIDTH "SCRN:" (or "CONS:"), n is the screen's WIDTH n; WIDTH "COMn:", n
// the line width of the files OPENed on COMn after it.
void PrinterWidth::exec(Runtime& rt) {
    std::int32_t port = 1;
    std::string name;
    if (device) {
        name = machine::dos::to_upper(trimmed(device->str(rt)));
        const bool numbered = name.size() == 5 && name[4] == ':' && name[3] >= '1';
        if (name == "SCRN:" || name == "CONS:") {
            std::vector<NodePtr> args;
            args.push_back(std::make_unique<ConstWhole>(Type::long_, width->whole(rt)));
            command_WIDTH(rt, args);
            return;
        }
        if (numbered && name.compare(0, 3, "COM") == 0 && name[3] <= '4') {
            const std::int32_t w = width->whole(rt);
            if (w < 1 || w > 255) fail(Error::illegal_function_call);
            rt.files.com_width[static_cast<std::size_t>(name[3] - '0')] = static_cast<std::uint16_t>(w);
            return;
        }
        if (!numbered || name.compare(0, 3, "LPT") != 0 || name[3] > '3') fail(Error::bad_file_name);
        port = name[3] - '0';
    }
    const std::int32_t w = width->whole(rt);
    if (w < 1 || w > 255) fail(Error::illegal_function_call);
    port_of(rt, port).width = static_cast<std::uint16_t>(w);
}

}  // namespace qbcall::host::basic
