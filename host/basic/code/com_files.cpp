// Files on the serial ports: OPEN "COMn:speed,parity,data,stop,options" AS #f,
// and ON COM(n) GOSUB with COM(n) ON|OFF|STOP.
//
// The file drives the port's UART as BASIC's run-time does: OPEN programs
// its divisor and line control (which the host's line takes as its speed
// and framing, through termios for a device) and raises DTR, and RTS unless
// RS is given; it then waits for the modem's lines the options ask for,
// CTS (CS, 1000 ms unless given), DSR (DS, 1000 ms) and the carrier (CD,
// not unless given), and gives "Device timeout" (24) if one does not come.
// The bytes the UART receives are taken into the file's receive buffer (RB,
// 512 bytes unless given) whenever the program looks at the file and
// between statements while ON COM is on; what does not fit waits on the
// line, so nothing is lost. INPUT$, INPUT # and LINE INPUT # wait for bytes
// to arrive; LOC is the bytes waiting in the buffer, LOF its free room, EOF
// true while it is empty. PRINT #, WRITE # and PUT hand each byte to the
// line (LF adds a line feed after each CR); GET #f, n and PUT #f, n move n
// bytes (the file's LEN unless given) to and from its FIELD buffer or the
// variable named. ASC makes Ctrl-Z the end of what is read, and sends one at
// CLOSE; CLOSE drops DTR and RTS.
//
// A port the machine does not have, or one with no line attached (`qbcall
// run --serial COMn=...`), is "Device unavailable" (68), as before a line
// could be attached. A line that stops working (a device unplugged, a peer
// that hung up) is "Device I/O error" (57) with the line's own reason,
// never a hang; a read from a line that has nothing more to give (the end
// of a file:IN) would wait for ever, and the run ends saying so. A malformed
// option is "Bad file name" (64), a size or time out of range "Illegal
// function call" (5).
#include "host/basic/code/com_files.hpp"

#include <charconv>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/basic/code/device_statements.hpp"
#include "host/basic/code/devices.hpp"
#include "machine/dos/functions.hpp"
#include "machine/dos/names.hpp"
#include "machine/endless_wait.hpp"
#include "machine/machine.hpp"
#include "machine/serial_ports.hpp"

namespace qbcall::host::basic {

namespace {

namespace fn = machine::dos::function;

constexpr std::uint8_t msr_cts = 0x10, msr_dsr = 0x20, msr_dcd = 0x80;
constexpr std::uint8_t mcr_out2 = 0x08;
constexpr unsigned uart_clock_baud = 115200;

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        std::string part =
            trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        parts.push_back(part);
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// digits alone, as a number; nullopt for anything else.
std::optional<unsigned long> number_of(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    unsigned long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

struct Framing {
    unsigned baud = 300;
    char parity = 'E';
    unsigned data = 7;
    unsigned stop = 1;  // 1, 2; 15 for 1.5
};

// The options after "COMn:", into the line and the framing.
void parse_options(const std::string& options, ComLine& c, Framing& frame) {
    if (trimmed(options).empty()) return;
    const auto parts = split(options);
    std::size_t k = 0;
    if (k < parts.size() && k == 0) {
        if (!parts[0].empty()) {
            static constexpr unsigned speeds[] = {75,   110,  150,  300,  600,  1200,
                                                  1800, 2400, 4800, 9600, 19200};
            const auto v = number_of(parts[0]);
            if (!v || std::find(std::begin(speeds), std::end(speeds), *v) == std::end(speeds))
                fail(Error::bad_file_name);
            frame.baud = static_cast<unsigned>(*v);
        }
        ++k;
    }
    if (k < parts.size() &&
        (parts[k].empty() ||
         (parts[k].size() == 1 && std::string_view("NEOSM").find(parts[k][0]) != std::string_view::npos))) {
        if (!parts[k].empty()) frame.parity = parts[k][0];
        ++k;
        if (k < parts.size() &&
            (parts[k].empty() || (parts[k].size() == 1 && parts[k][0] >= '5' && parts[k][0] <= '8'))) {
            if (!parts[k].empty()) frame.data = static_cast<unsigned>(parts[k][0] - '0');
            ++k;
            if (k < parts.size() &&
                (parts[k].empty() || parts[k] == "1" || parts[k] == "2" || parts[k] == "1.5")) {
                if (!parts[k].empty())
                    frame.stop = parts[k] == "1.5" ? 15u : static_cast<unsigned>(parts[k][0] - '0');
                ++k;
            }
        }
    }
    for (; k < parts.size(); ++k) {
        const std::string& p = parts[k];
        auto timed = [&](std::string_view word, unsigned& ms) {
            if (p.compare(0, word.size(), word) != 0) return false;
            const std::string_view rest = std::string_view(p).substr(word.size());
            if (rest.empty()) {
                ms = 0;
                return true;
            }
            const auto v = number_of(rest);
            if (!v) fail(Error::bad_file_name);
            if (*v > 65535) fail(Error::illegal_function_call);
            ms = static_cast<unsigned>(*v);
            return true;
        };
        auto sized = [&](std::string_view word, std::size_t& bytes) {
            if (p.compare(0, word.size(), word) != 0) return false;
            const auto v = number_of(std::string_view(p).substr(word.size()));
            if (!v) fail(Error::bad_file_name);
            if (*v < 1 || *v > 32767) fail(Error::illegal_function_call);
            bytes = static_cast<std::size_t>(*v);
            return true;
        };
        unsigned open_ms = 0;
        if (p == "RS") {
            c.rts = false;
        } else if (p == "LF") {
            c.line_feeds = true;
        } else if (p == "BIN") {
            c.ascii = false;
        } else if (p == "ASC") {
            c.ascii = true;
        } else if (p == "PE") {
            // parity checking: the model's lines never garble a byte
        } else if (timed("CS", c.cts_ms) || timed("DS", c.dsr_ms) || timed("CD", c.carrier_ms) ||
                   timed("OP", open_ms) || sized("RB", c.receive_size) || sized("TB", c.transmit_size)) {
        } else {
            fail(Error::bad_file_name);
        }
    }
}

machine::Uart8250& uart_of(Runtime& rt, const ComLine& c) {
    machine::Uart8250* u = rt.machine->serial().port(c.port);
    if (u == nullptr) fail(Error::device_unavailable);
    return *u;
}

machine::SerialLine& line_of(Runtime& rt, const ComLine& c) {
    machine::SerialLine* line = uart_of(rt, c).line();
    if (line == nullptr) fail(Error::device_unavailable);
    return *line;
}

std::string device_name(const ComLine& c) {
    return "COM" + std::to_string(c.port);
}

// A failure of the port, as DOS's critical-error handler reports it (the
// serial ports' attribute word 8000h: a character device) for ERDEV.
[[noreturn]] void port_failed(Runtime& rt, const ComLine& c, std::uint8_t code, Error error,
                              const std::string& why = {}) {
    note_device_error(rt, code, 0x8000, device_name(c));
    if (why.empty()) fail(error);
    throw BasicError(error, "Device I/O error: " + device_name(c) + ": " + why);
}

constexpr std::uint8_t not_ready = 0x02, write_fault = 0x0A, read_fault = 0x0B;

// The bytes the UART has, into the receive buffer while it has room.
void take_in(Runtime& rt, ComLine& c) {
    machine::Uart8250& u = uart_of(rt, c);
    while (c.received.size() < c.receive_size && u.data_ready()) {
        c.received.push_back(u.read(u.base()));
        ++c.arrived;
    }
}

// The modem's lines the options wait for, each up to its time.
bool wait_for_lines(Runtime& rt, ComLine& c) {
    machine::Uart8250& u = uart_of(rt, c);
    const auto wanted_by = [&](unsigned ms) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    };
    struct Want {
        std::uint8_t bit;
        unsigned ms;
    };
    for (const Want w : {Want{msr_cts, c.cts_ms}, Want{msr_dsr, c.dsr_ms}, Want{msr_dcd, c.carrier_ms}}) {
        if (w.ms == 0) continue;
        const auto until = wanted_by(w.ms);
        while ((u.read(static_cast<std::uint16_t>(u.base() + machine::serial::modem_status)) & w.bit) == 0) {
            if (std::chrono::steady_clock::now() >= until) return false;
            if (rt.machine->stop_requested()) throw machine::RunStopped();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

ComLine& com(BasicFile& f) {
    return *f.com;
}

// The next byte that arrives, waiting for it.
std::uint8_t next_byte(Runtime& rt, ComLine& c) {
    for (;;) {
        take_in(rt, c);
        if (!c.received.empty()) {
            const std::uint8_t b = c.received.front();
            c.received.pop_front();
            return b;
        }
        machine::SerialLine& line = line_of(rt, c);
        if (const std::string why = line.failure(); !why.empty())
            port_failed(rt, c, read_fault, Error::device_io_error, why);
        if (rt.machine->stop_requested()) throw machine::RunStopped();
        if (!line.wait(50) && line.exhausted())
            throw machine::EndlessWait("a read of COM" + std::to_string(c.port) +
                                       " waits for bytes its line will never send");
    }
}

// The next byte of the input, Ctrl-Z the end in ASC mode; -1 there.
int next_input(Runtime& rt, ComLine& c) {
    for (;;) {
        const std::uint8_t b = next_byte(rt, c);
        const bool after_cr = std::exchange(c.after_cr, false);
        if (after_cr && b == '\n') continue;  // the LF of a CR LF
        if (c.ascii && b == 0x1A) {
            c.received.push_front(b);  // it stays the end
            return -1;
        }
        return b;
    }
}

// A line ended at a CR: its LF is taken with it if it is there already,
// else the next read drops it.
void after_cr(Runtime& rt, ComLine& c) {
    take_in(rt, c);
    if (!c.received.empty() && c.received.front() == '\n')
        c.received.pop_front();
    else
        c.after_cr = true;
}

void send(Runtime& rt, ComLine& c, std::uint8_t b) {
    machine::SerialLine& line = line_of(rt, c);
    if (line.send(b)) return;
    if (const std::string why = line.failure(); !why.empty())
        port_failed(rt, c, write_fault, Error::device_io_error, why);
    port_failed(rt, c, not_ready, Error::device_timeout);  // the peer took nothing for a second
}

}  // namespace

bool open_com(Runtime& rt, const OpenRequest& q, BasicFile& slot) {
    const std::string name = machine::dos::to_upper(trimmed(q.name));
    if (name.size() < 5 || name.compare(0, 3, "COM") != 0 || name[3] < '1' || name[3] > '4' || name[4] != ':')
        return false;
    auto c = std::make_shared<ComLine>();
    c->port = static_cast<unsigned>(name[3] - '0');
    Framing frame;
    parse_options(name.substr(5), *c, frame);
    if (q.mode == FileMode::append) fail(Error::bad_file_mode);
    machine::Machine& m = *rt.machine;
    machine::Uart8250* u = m.serial().port(c->port);
    const std::string device = name.substr(0, 5);
    if (u == nullptr)
        throw BasicError(Error::device_unavailable,
                         "Device unavailable: " + device + " (this machine has no such serial port)");
    if (u->line() == nullptr)
        throw BasicError(Error::device_unavailable, "Device unavailable: " + device +
                                                        " (no line is attached to it: qbcall run --serial " +
                                                        device.substr(0, 4) + "=...)");
    if (!c->rts && c->cts_ms == 1000) c->cts_ms = 0;  // RS: CTS is not looked at unless CS says
    // The UART: speed and framing, then DTR, RTS and OUT2 (its interrupt line).
    namespace reg = machine::serial;
    const auto out = [&](std::uint16_t r, std::uint8_t v) {
        u->write(static_cast<std::uint16_t>(u->base() + r), v);
    };
    std::uint8_t lcr = static_cast<std::uint8_t>(frame.data - 5);
    if (frame.stop != 1) lcr |= 0x04;
    switch (frame.parity) {
    case 'O':
        lcr |= 0x08;
        break;
    case 'E':
        lcr |= 0x18;
        break;
    case 'M':
        lcr |= 0x28;
        break;
    case 'S':
        lcr |= 0x38;
        break;
    default:
        break;
    }
    const auto divisor = static_cast<std::uint16_t>(uart_clock_baud / frame.baud);
    out(reg::line_control, reg::lcr_divisor_latch);
    out(reg::data, static_cast<std::uint8_t>(divisor));
    out(reg::interrupt_enable, static_cast<std::uint8_t>(divisor >> 8));
    out(reg::line_control, lcr);
    out(reg::interrupt_enable, 0x01);
    out(reg::modem_control, static_cast<std::uint8_t>(reg::mcr_dtr | (c->rts ? reg::mcr_rts : 0) | mcr_out2));
    if (!wait_for_lines(rt, *c)) {
        out(reg::modem_control, 0);
        port_failed(rt, *c, not_ready, Error::device_timeout);
    }
    // A DOS handle on NUL, so CLOSE and FILEATTR find one as for every file.
    machine::Registers r = dos_named(m, "NUL");
    r.set_al(2);
    r = dos_function(m, r, fn::open);
    if (r.carry) fail(dos_basic_error(r.ax));
    rt.files.machine = rt.machine;
    slot = BasicFile{};
    slot.open = true;
    slot.device = BasicDevice::serial;
    slot.port = static_cast<std::uint8_t>(c->port);
    slot.mode = q.mode;
    slot.handle = r.ax;
    slot.record_length = q.record_length > 0 ? static_cast<std::uint16_t>(q.record_length) : 128;
    slot.width = rt.files.com_width[c->port];
    slot.com = std::move(c);
    return true;
}

void close_com(Runtime& rt, BasicFile& f) {
    if (!f.com) return;
    ComLine& c = com(f);
    machine::Uart8250* u = rt.machine->serial().port(c.port);
    std::shared_ptr<ComLine> keep = std::move(f.com);
    if (u == nullptr) return;
    if (c.ascii && u->line() != nullptr && f.mode != FileMode::input) (void)u->line()->send(0x1A);
    u->write(static_cast<std::uint16_t>(u->base() + machine::serial::modem_control), 0);
}

void com_write(Runtime& rt, BasicFile& f, std::string_view text) {
    ComLine& c = com(f);
    take_in(rt, c);
    if ((c.cts_ms != 0 || c.dsr_ms != 0) && !wait_for_lines(rt, c))
        port_failed(rt, c, not_ready, Error::device_timeout);
    for (const char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        send(rt, c, b);
        if (b == '\r' && c.line_feeds) send(rt, c, '\n');
    }
    const auto line_end = text.find_last_of("\r\n");
    f.column = line_end == std::string_view::npos ? f.column + static_cast<std::uint32_t>(text.size())
                                                  : static_cast<std::uint32_t>(text.size() - line_end);
}

std::string com_chars(Runtime& rt, BasicFile& f, std::int32_t count) {
    ComLine& c = com(f);
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    while (out.size() < static_cast<std::size_t>(count)) {
        const int b = c.ascii ? next_input(rt, c) : next_byte(rt, c);
        if (b < 0) fail(Error::input_past_end_of_file);
        out += static_cast<char>(b);
    }
    return out;
}

std::string com_line(Runtime& rt, BasicFile& f) {
    ComLine& c = com(f);
    std::string line;
    int b = next_input(rt, c);
    if (b < 0) fail(Error::input_past_end_of_file);
    for (; b >= 0 && b != '\r' && b != '\n'; b = next_input(rt, c)) line += static_cast<char>(b);
    if (b == '\r') after_cr(rt, c);
    return line;
}

std::string com_field(Runtime& rt, BasicFile& f, bool numeric) {
    ComLine& c = com(f);
    int b = next_input(rt, c);
    while (b == ' ' || b == '\r' || b == '\n' || b == '\t') b = next_input(rt, c);
    if (b < 0) fail(Error::input_past_end_of_file);
    std::string text;
    const auto ends = [&](int k) {
        return k < 0 || k == ',' || k == '\r' || k == '\n' || (numeric && k == ' ');
    };
    if (b == '"' && !numeric) {
        for (b = next_input(rt, c); b >= 0 && b != '"'; b = next_input(rt, c)) text += static_cast<char>(b);
        if (b == '"') b = next_input(rt, c);
        while (b >= 0 && b != ',' && b != '\r' && b != '\n') b = next_input(rt, c);
    } else {
        for (; !ends(b); b = next_input(rt, c)) text += static_cast<char>(b);
        if (!numeric) text.erase(text.find_last_not_of(' ') + 1);
        while (b == ' ') b = next_input(rt, c);
        // Blanks alone end a number: what follows them is the next field.
        if (numeric && b >= 0 && b != ',' && b != '\r' && b != '\n') {
            c.received.push_front(static_cast<std::uint8_t>(b));
            return text;
        }
        while (b >= 0 && b != ',' && b != '\r' && b != '\n') b = next_input(rt, c);
    }
    if (b == '\r') after_cr(rt, c);
    return text;
}

std::int32_t com_eof(Runtime& rt, BasicFile& f) {
    ComLine& c = com(f);
    take_in(rt, c);
    if (c.after_cr && !c.received.empty() && c.received.front() == '\n') {
        c.received.pop_front();
        c.after_cr = false;
        take_in(rt, c);
    }
    if (c.received.empty()) return -1;
    return c.ascii && c.received.front() == 0x1A ? -1 : 0;
}

std::int32_t com_loc(Runtime& rt, BasicFile& f) {
    ComLine& c = com(f);
    take_in(rt, c);
    return static_cast<std::int32_t>(c.received.size());
}

std::int32_t com_lof(Runtime& rt, BasicFile& f) {
    ComLine& c = com(f);
    take_in(rt, c);
    return static_cast<std::int32_t>(c.receive_size - c.received.size());
}

void com_record(Runtime& rt, BasicFile& f, const RecordStmt& s) {
    ComLine& c = com(f);
    std::int32_t count = f.record_length;
    if (s.record) {
        count = s.record->whole(rt);
        if (count < 1 || count > f.record_length) fail(Error::bad_record_number);
    }
    FarAddress where{rt.segment, f.field_buffer};
    std::uint32_t room = f.field_size;
    if (s.target) {
        if (s.text) {
            const std::uint16_t d = s.target->address(rt);
            if (s.put) {
                const std::string t = rt.load_string(d);
                com_write(rt, f, std::string_view(t).substr(0, static_cast<std::size_t>(count)));
            } else {
                rt.store_string(d, com_chars(rt, f, count));
            }
            return;
        }
        where = s.target->far_address(rt);
        room = s.size;
    } else if (f.field_size == 0) {
        fail(Error::field_overflow);
    }
    const auto n =
        static_cast<std::uint32_t>(std::min<std::uint32_t>(room, static_cast<std::uint32_t>(count)));
    const host::SegmentView view = rt.view_of(where.segment);
    if (s.put) {
        std::string bytes(n, '\0');
        for (std::uint32_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(
                view.memory().read8(where.segment, static_cast<std::uint16_t>(where.offset + i)));
        com_write(rt, f, bytes);
        return;
    }
    const std::string got = com_chars(rt, f, static_cast<std::int32_t>(n));
    for (std::uint32_t i = 0; i < n; ++i)
        view.memory().write8(where.segment, static_cast<std::uint16_t>(where.offset + i),
                             static_cast<std::uint8_t>(got[i]));
    (void)c;
}

bool check_com_events(Runtime& rt) {
    for (unsigned n = 1; n <= 4; ++n) {
        KeyTrap& t = rt.events.com[n];
        if (!t.has_handler || t.state == KeyTrap::State::off) continue;
        if (t.running_depth != 0 && rt.gosubs.size() < t.running_depth) t.running_depth = 0;
        for (BasicFile& f : rt.files.files) {
            if (!f.open || f.device != BasicDevice::serial || !f.com || f.com->port != n) continue;
            take_in(rt, *f.com);
            if (f.com->arrived != f.com->trapped) {
                f.com->trapped = f.com->arrived;
                t.pending = true;
            }
        }
        if (!t.pending || t.state != KeyTrap::State::on || t.running_depth != 0) continue;
        t.pending = false;
        run_handler(rt, t.handler, t.running_depth);
        return true;
    }
    return false;
}

namespace {

unsigned port_number(Runtime& rt, Node& port) {
    const std::int32_t n = port.whole(rt);
    if (n < 1 || n > 4) fail(Error::illegal_function_call);
    return static_cast<unsigned>(n);
}

}  // namespace

void OnCom::exec(Runtime& rt) {
    KeyTrap& t = rt.events.com[port_number(rt, *port)];
    t.has_handler = true;
    t.handler = target;
    rearm_events(rt);
}

void ComSwitch::exec(Runtime& rt) {
    KeyTrap& t = rt.events.com[port_number(rt, *port)];
    if (state == KeyTrap::State::off) t.pending = false;
    t.state = state;
    rearm_events(rt);
}

}  // namespace qbcall::host::basic
