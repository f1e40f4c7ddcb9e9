// The host's ends of the modelled serial ports (`--serial COMn=...`).
//
//   COMn=/dev/ttyS0     a host serial device: the program's speed and framing
//                       (from SETCOMM, INT 14h or BASIC's OPEN) set through
//                       termios, DTR and RTS driven, CTS, DSR, ring and carrier
//                       read from the device
//   COMn=pty            a new pseudo-terminal whose name is printed; another
//                       program talks to the BASIC program through it. Its
//                       modem lines read as a null-modem cable's: all on
//   COMn=tcp:HOST:PORT  a TCP connection made at start; its lines are on while
//                       it lasts, the carrier drops when the peer hangs up
//   COMn=listen:PORT    a TCP port on the loopback (listen:ADDRESS:PORT for
//                       another address; port 0 for any free one, which is
//                       printed) that takes one connection when a peer calls;
//                       the carrier is on while a peer is connected, as a modem
//                       that has answered, and it answers the next caller when
//                       one hangs up
//   COMn=file:IN,OUT    the bytes of file IN arrive, what is sent is written
//                       to OUT (either may be empty); for batch runs
//
// A line never blocks the machine for long: reads take what has arrived,
// writes wait at most a second for a peer that does not take them, and a
// line that fails (a device unplugged, a peer gone) stops carrying bytes and
// keeps the reason, which the run prints at its end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "machine/serial_line.hpp"

namespace qbcall::cli {

// What a `COMn=...` option's right-hand side asks for, or nullopt for a
// value that is not a line (carrier, present, absent).
struct LineRequest {
    enum class Kind { device, pty, tcp_connect, tcp_listen, files } kind = Kind::device;
    std::string path;  // device
    std::string host;  // tcp_connect, tcp_listen
    std::string port;
    std::string in, out;  // files
};

// Parses the right-hand side; nullopt when it names no line. `error` is set
// (and nullopt returned) for a line that is malformed.
std::optional<LineRequest> parse_line_request(const std::string& value, std::string& error);

// Opens the line. Throws std::runtime_error naming what failed. `announce`
// gets the line's own words for the person (the pseudo-terminal's name, the
// listening address), or stays empty.
std::unique_ptr<machine::SerialLine> open_line(const LineRequest& request, std::string& announce);

}  // namespace qbcall::cli
