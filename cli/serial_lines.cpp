/*
 * Turns the text of a serial option into a LineRequest, and that into an open machine::SerialLine;
 * the two functions at the end are the way in. StreamLine carries the bytes for the lines that
 * live on a descriptor: send writes straight through, while receive and wait draw on pending_,
 * which is refilled only when it is empty. Its subclasses open fd_, make it non-blocking and
 * answer for the modem lines. Opening trouble is thrown; later trouble empties fd_ and, except on
 * a listening line, is reported by failure(). FileLine stands apart, with its input in memory and
 * its output in a temporary file.
 */
#include "cli/serial_lines.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qbcall::cli {

namespace {

// How long a send waits for a peer that does not take the byte.
constexpr int send_wait_ms = 1000;

std::string errno_text(int e) {
    return std::strerror(e);
}

// A file descriptor closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    // Gives up ownership without closing: the caller must close the descriptor or hand it to
    // another Fd. Moves are built on it, so the source is left at -1 and its destructor closes
    // nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes what is held before taking the new descriptor; without an argument it leaves the Fd
    // empty, so a second reset does nothing.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Adds O_NONBLOCK to the flags already there, because F_SETFL replaces the whole set.
void set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Waits up to `ms` for `events` on fd; true when they came.
bool wait_for(int fd, short events, int ms) {
    // poll reports a hang-up or an error even when it was not asked for, so a true answer can also
    // mean that the peer has gone. The callers find out which from the read, write or accept that
    // follows.
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// A line over one non-blocking descriptor: a device, a pseudo-terminal's
// master side or a socket. What has arrived is read in blocks and handed
// out a byte at a time.
class StreamLine : public machine::SerialLine {
public:
    // False means this byte was not carried, but not that the line is finished: after a timeout
    // the descriptor stays open and the next byte is tried afresh. Other errors go through fail,
    // after which sends return at once.
    bool send(std::uint8_t byte) override {
        if (!failure_.empty() || !fd_) return false;
        for (;;) {
            const auto n = ::write(fd_.get(), &byte, 1);
            if (n == 1) return true;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Writable again: go round and write the same byte, which the failed attempt did
                // not consume.
                if (wait_for(fd_.get(), POLLOUT, send_wait_ms)) continue;
                return false;  // the peer is not taking bytes; this one is lost
            }
            // A write that takes nothing sets no errno, so EIO stands in for the reason.
            fail(n < 0 ? errno : EIO);
            return false;
        }
    }

    // An empty answer means that nothing has arrived yet or that the line is down; failure() tells
    // the two apart. Bytes read before a send failed are still handed out, since pending_ is
    // looked at before the descriptor.
    std::optional<std::uint8_t> receive() override {
        if (pending_.empty()) fill();
        if (pending_.empty()) return std::nullopt;
        const auto b = pending_.front();
        pending_.pop_front();
        return b;
    }

    bool wait(unsigned milliseconds) override {
        if (!pending_.empty()) return true;
        if (!failure_.empty() || !fd_) return false;
        // The bytes are fetched here and not just announced, so that true means a byte is ready
        // for receive. A hang-up also ends the poll, but then fill adds nothing and the answer is
        // false.
        if (wait_for(fd_.get(), POLLIN, static_cast<int>(milliseconds))) fill();
        return !pending_.empty();
    }

    std::string failure() const override { return failure_; }

protected:
    explicit StreamLine(std::string name) : name_(std::move(name)) {}

    // Reads what has arrived. A read of nothing at the end is the peer
    // hanging up.
    void fill() {
        if (!failure_.empty() || !fd_) return;
        // One successful read ends the call, so a busy peer cannot keep the loop going; what is
        // beyond 4096 bytes stays with the kernel until pending_ has been used up.
        std::uint8_t block[4096];
        for (;;) {
            const auto n = ::read(fd_.get(), block, sizeof block);
            if (n > 0) {
                pending_.insert(pending_.end(), block, block + n);
                return;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // The master side of a pseudo-terminal reads EIO when nobody has the other side open,
            // which is not the end of that line. PtyLine alone sets the flag; on a device EIO
            // counts as a hang-up.
            if (n < 0 && errno == EIO && quiet_eio_) return;
            // End of file has no errno and is passed on as 0, which fail words as a closed
            // connection. This goes through the virtual hung_up so that a listening socket can
            // outlive its peer.
            hung_up(n < 0 ? errno : 0);
            return;
        }
    }

    // The peer or the device went away.
    virtual void hung_up(int e) { fail(e); }

    // The reason is kept and the descriptor closed together; send, fill and wait test both, so the
    // line stays quiet from here on.
    void fail(int e) {
        failure_ =
            name_ + ": " + (e == 0 ? std::string("the other end closed the connection") : errno_text(e));
        fd_.reset();
    }

    std::string name_;
    Fd fd_;
    std::deque<std::uint8_t> pending_;
    std::string failure_;
    // Set when EIO on a read means "no peer now" rather than a lost device.
    bool quiet_eio_ = false;
};

// Only rates that termios has a constant for are known; 0 for others tells apply_settings to leave
// the speed alone. That 0 must not be set as a speed, since B0 asks the terminal to hang up.
speed_t speed_of(unsigned baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return 0;
    }
}

// The UART's framing as termios says it (raw bytes both ways).
void apply_settings(int fd, const machine::LineSettings& s) {
    // Starts from the terminal's present modes and changes only what is needed; if they cannot be
    // read, nothing is set.
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line, so a device without carrier can still be read and written;
    // CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // CSIZE is a field of several bits, so the old size must be cleared before a new one is or-ed
    // in.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    switch (s.data_bits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    default:
        t.c_cflag |= CS8;
        break;
    }
    using P = machine::LineSettings::Parity;
    if (s.parity != P::none) t.c_cflag |= PARENB;
    // With CMSPAR the parity bit is fixed and PARODD picks its value: set for mark, clear for
    // space. That is why mark goes with odd here, while space, like even, leaves PARODD off.
    if (s.parity == P::odd || s.parity == P::mark) t.c_cflag |= PARODD;
#ifdef CMSPAR
    if (s.parity == P::mark || s.parity == P::space) t.c_cflag |= CMSPAR;
#endif
    if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
    if (const speed_t speed = speed_of(s.baud); speed != 0) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    // One byte is enough for a read, which the descriptor's O_NONBLOCK
    // makes answer at once: "nothing yet" is then EAGAIN, and a read of 0
    // bytes is the device hanging up (VMIN 0 would give 0 for "nothing yet").
    t.c_cc[VMIN] = 1;
    // No timer: with VMIN at 1 a read depends only on whether a byte is there.
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

class DeviceLine final : public StreamLine {
public:
    explicit DeviceLine(const std::string& path) : StreamLine(path) {
        // O_NONBLOCK keeps the open itself from waiting for a carrier, and O_NOCTTY keeps the
        // device from becoming the process's controlling terminal.
        fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!fd_) throw std::runtime_error(path + ": " + errno_text(errno));
        if (!::isatty(fd_.get()))
            throw std::runtime_error(path + ": not a serial device (a terminal device)");
        // 9600 baud, 8 data bits, no parity and one stop bit hold until configure is called.
        apply_settings(fd_.get(), machine::LineSettings{9600, 8, machine::LineSettings::Parity::none, 1});
    }

    void configure(const machine::LineSettings& s) override {
        if (fd_) apply_settings(fd_.get(), s);
    }

    void outputs(bool dtr, bool rts) override {
        if (!fd_) return;
        int bits = 0;
        if (::ioctl(fd_.get(), TIOCMGET, &bits) != 0) return;
        // Only DTR and RTS are replaced; the other bits go back as they were read. With dtr true
        // and rts false, for instance, both are cleared first and TIOCM_DTR alone is put back.
        bits = (bits & ~(TIOCM_DTR | TIOCM_RTS)) | (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
        ::ioctl(fd_.get(), TIOCMSET, &bits);
    }

    std::optional<machine::ModemInputs> inputs() override {
        if (!fd_) return machine::ModemInputs{};  // unplugged: every line is down
        int bits = 0;
        if (::ioctl(fd_.get(), TIOCMGET, &bits) != 0) return std::nullopt;  // no modem lines (a USB adapter)
        // The order is CTS, DSR, ring, carrier, which the fixed answers of the other lines follow
        // too: {true, true, false, true} is everything on but the ring.
        return machine::ModemInputs{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_RI) != 0,
                                    (bits & TIOCM_CD) != 0};
    }
};

class PtyLine final : public StreamLine {
public:
    PtyLine() : StreamLine("pty") {
        fd_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!fd_ || ::grantpt(fd_.get()) != 0 || ::unlockpt(fd_.get()) != 0)
            throw std::runtime_error(std::string("cannot make a pseudo-terminal: ") + errno_text(errno));
        const char* name = ::ptsname(fd_.get());
        if (name == nullptr) throw std::runtime_error("cannot name the pseudo-terminal");
        // Copied because ptsname returns a buffer that a later call may overwrite; from here on
        // error messages carry the real name instead of "pty".
        name_ = name;
        // The program's side is held open too, so that bytes sent before a
        // peer opens it wait for the peer, and reads between peers find
        // nothing instead of an error.
        held_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!held_) throw std::runtime_error(name_ + ": " + errno_text(errno));
        // Raw modes on the program's side: otherwise the terminal layer would echo what is sent
        // back as input, and hold it from the peer until a line was complete. Failure to set them
        // is not an error.
        termios t{};
        if (::tcgetattr(held_.get(), &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(held_.get(), TCSANOW, &t);
        }
        // The flag is put on afterwards, as posix_openpt is only specified to take O_RDWR and
        // O_NOCTTY. Without it fill would block when there is nothing to read.
        set_nonblocking(fd_.get());
        quiet_eio_ = true;
    }

    const std::string& name() const { return name_; }

    std::optional<machine::ModemInputs> inputs() override {
        // A null-modem cable: the peer's DTR and RTS wired to DSR, CTS and
        // carrier.
        return machine::ModemInputs{true, true, false, true};
    }

private:
    // Not read or written; it only has to stay open as long as the line does.
    Fd held_;
};

class SocketLine final : public StreamLine {
public:
    // Connects at once.
    SocketLine(const std::string& host, const std::string& port) : StreamLine("tcp:" + host + ":" + port) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0)
            throw std::runtime_error(name_ + ": " + ::gai_strerror(rc));
        // Reported only if the address list gives no error of its own; otherwise the last address
        // tried supplies the reason.
        int last = ECONNREFUSED;
        // The addresses are tried in the resolver's order and the first that connects ends the
        // loop. A socket that fails is closed by its Fd at the end of its round.
        for (const addrinfo* a = found; a != nullptr && !fd_; a = a->ai_next) {
            Fd s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
            if (!s) {
                last = errno;
                continue;
            }
            if (::connect(s.get(), a->ai_addr, a->ai_addrlen) == 0)
                fd_ = std::move(s);
            else
                last = errno;
        }
        ::freeaddrinfo(found);
        if (!fd_) throw std::runtime_error(name_ + ": " + errno_text(last));
        // Only now made non-blocking, so that connect above waits for its outcome instead of
        // returning with the connection still under way.
        prepare();
    }

    // Listens; a peer is taken when it calls.
    SocketLine(const std::string& address, const std::string& port, bool)
        : StreamLine("listen:" + address + ":" + port) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        // AI_NUMERICHOST takes a numeric address only, so a host name is refused here without a
        // lookup.
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (const int rc = ::getaddrinfo(address.c_str(), port.c_str(), &hints, &found); rc != 0)
            throw std::runtime_error(name_ + ": " + ::gai_strerror(rc));
        int last = EADDRNOTAVAIL;
        for (const addrinfo* a = found; a != nullptr && !listener_; a = a->ai_next) {
            Fd s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
            const int on = 1;
            // Lets a new run bind the port while connections of the last one are still in
            // TIME_WAIT.
            if (s) ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (s && ::bind(s.get(), a->ai_addr, a->ai_addrlen) == 0 && ::listen(s.get(), 1) == 0)
                listener_ = std::move(s);
            else
                last = errno;
        }
        ::freeaddrinfo(found);
        if (!listener_) throw std::runtime_error(name_ + ": " + errno_text(last));
        // answer is called on each send, receive and inputs, so accept must return at once when
        // nobody is calling.
        set_nonblocking(listener_.get());
    }

    bool send(std::uint8_t byte) override {
        answer();
        if (!fd_) return false;  // nobody on the line: the byte is lost, as on a modem without carrier
        return StreamLine::send(byte);
    }
    std::optional<std::uint8_t> receive() override {
        answer();
        return StreamLine::receive();
    }
    bool wait(unsigned milliseconds) override {
        // With no peer yet, the time is spent waiting for a caller. Once one is taken only bytes
        // already there count, so the two waits do not add up: a caller arriving after 80 of 100
        // ms gets a poll of 0, not another 100.
        if (listener_ && !fd_) {
            if (!wait_for(listener_.get(), POLLIN, static_cast<int>(milliseconds))) return false;
            answer();
            milliseconds = 0;
        }
        return StreamLine::wait(milliseconds);
    }
    std::optional<machine::ModemInputs> inputs() override {
        answer();
        // A closed connection shows only when it is read. Reading just when pending_ is empty
        // keeps the carrier up until the program has taken the peer's last bytes, and keeps the
        // buffer to one block.
        if (fd_ && pending_.empty()) fill();  // notices a hang-up
        const bool up = static_cast<bool>(fd_);
        return machine::ModemInputs{up, up, false, up};
    }
    // On a listening line a lost peer is ordinary and the next one may call, so it has no failure
    // to report.
    std::string failure() const override { return listener_ ? std::string() : failure_; }

    // The port a listening line is bound to.
    unsigned bound_port() const {
        // Asks the socket rather than the request, since a request for port 0 gets its number from
        // the system. The result is in host byte order, or 0 when the line does not listen.
        sockaddr_storage a{};
        socklen_t size = sizeof a;
        if (!listener_ || ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return 0;
        if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
        if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
        return 0;
    }

private:
    void prepare() {
        set_nonblocking(fd_.get());
        // Bytes go out one write at a time; without TCP_NODELAY small writes could be held back
        // until earlier ones were acknowledged.
        const int on = 1;
        ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    // Takes a calling peer when nobody is connected.
    void answer() {
        if (!listener_ || fd_) return;
        Fd s(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Nobody is calling, or the caller has already gone: the line stays as it is and the next
        // call tries again.
        if (!s) return;
        fd_ = std::move(s);
        // A failed send to the last peer goes through fail and leaves a reason behind; send and
        // fill would refuse the new peer while it stood.
        failure_.clear();
        prepare();
    }

    // A listening line waits for the next caller when one hangs up.
    void hung_up(int e) override {
        // Only the connection is dropped: with fd_ empty and listener_ still open, answer can take
        // the next caller.
        if (listener_) {
            fd_.reset();
            pending_.clear();
            return;
        }
        fail(e);
    }

    Fd listener_;
};

// IN is read whole at the start; OUT is written through a file beside it
// that replaces OUT when the line is closed, so an existing OUT is never
// left half written.
class FileLine final : public machine::SerialLine {
public:
    FileLine(const std::string& in, const std::string& out) : out_(out) {
        if (!in.empty()) {
            std::ifstream f(in, std::ios::binary);
            if (!f) throw std::runtime_error("file:" + in + ": cannot read it");
            incoming_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        if (!out.empty()) {
            std::error_code ec;
            // symlink_status does not follow links, so a link is seen as one. Renaming over it
            // would replace the link and not the file it points to. A missing OUT passes, as there
            // is nothing to replace.
            const auto status = std::filesystem::symlink_status(out, ec);
            if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
                throw std::runtime_error("file:" + out + ": not a plain file (a link, a device or a folder)");
            // The temporary file is in the same folder as OUT because a rename works only within
            // one file system. mkstemp writes the name it picked over the X's.
            std::string pattern = out + ".XXXXXX";
            Fd made(::mkstemp(pattern.data()));
            if (!made)
                throw std::runtime_error("file:" + out + ": cannot write beside it: " + errno_text(errno));
            temporary_ = pattern;
            // Opened again by name for the stream; the descriptor from mkstemp served to create
            // the file under a name nobody else has, and is closed at the end of this block.
            outgoing_.open(temporary_, std::ios::binary | std::ios::trunc);
            if (!outgoing_) throw std::runtime_error("file:" + out + ": cannot write beside it");
        }
    }
    ~FileLine() override {
        if (!outgoing_.is_open()) return;
        // Closed before the check, since the last buffered bytes are written only now. If that or
        // an earlier write failed, the temporary file is removed and OUT keeps its old contents.
        outgoing_.close();
        std::error_code ec;
        if (outgoing_.fail())
            std::filesystem::remove(temporary_, ec);
        else
            std::filesystem::rename(temporary_, out_, ec);
    }
    // Two copies would both try to put the same temporary file in place.
    FileLine(const FileLine&) = delete;
    FileLine& operator=(const FileLine&) = delete;

    bool send(std::uint8_t byte) override {
        if (!outgoing_.is_open()) return true;  // no OUT: the bytes go nowhere
        outgoing_.put(static_cast<char>(byte));
        // The stream buffers, so a full disk may show only some bytes later or at the close.
        return outgoing_.good();
    }
    std::optional<std::uint8_t> receive() override {
        if (next_ >= incoming_.size()) return std::nullopt;
        return static_cast<std::uint8_t>(incoming_[next_++]);
    }
    // True from the start when IN is empty or was not given.
    bool exhausted() const override { return next_ >= incoming_.size(); }
    std::optional<machine::ModemInputs> inputs() override {
        return machine::ModemInputs{true, true, false, true};
    }
    std::string failure() const override {
        return outgoing_.is_open() && !outgoing_.good() ? "file:" + out_ + ": cannot write it"
                                                        : std::string();
    }

private:
    std::string incoming_;
    std::size_t next_ = 0;
    std::string out_;
    std::string temporary_;
    std::ofstream outgoing_;
};

// Port 0 (listening only) takes any free port, which the announcement names.
bool valid_port(const std::string& port, bool listen) {
    // At most five digits keeps stoul far from overflow: the largest it can see is 99999, which
    // the range below refuses.
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
        if (c < '0' || c > '9') return false;
    const auto n = std::stoul(port);
    return n >= (listen ? 0u : 1u) && n <= 65535;
}

}  // namespace

std::optional<LineRequest> parse_line_request(const std::string& value, std::string& error) {
    LineRequest r;
    // rfind with position 0 looks for the prefix at the start alone and does not search the rest
    // of the value.
    const auto starts = [&](const char* prefix) { return value.rfind(prefix, 0) == 0; };
    if (value == "pty") {
        r.kind = LineRequest::Kind::pty;
        return r;
    }
    if (starts("/")) {
        r.kind = LineRequest::Kind::device;
        r.path = value;
        return r;
    }
    if (starts("tcp:") || starts("listen:")) {
        const bool listen = starts("listen:");
        const std::string rest = value.substr(listen ? 7 : 4);
        // The last colon divides host from port, since an IPv6 address has colons of its own:
        // "[::1]:5000" gives "[::1]" and "5000", and the brackets are then taken off for
        // getaddrinfo.
        const auto colon = rest.rfind(':');
        if (listen && colon == std::string::npos) {
            // A bare port listens on the loopback only, out of reach of other hosts.
            r.host = "127.0.0.1";
            r.port = rest;
        } else if (colon != std::string::npos) {
            r.host = rest.substr(0, colon);
            r.port = rest.substr(colon + 1);
            if (r.host.size() > 2 && r.host.front() == '[' && r.host.back() == ']')
                r.host = r.host.substr(1, r.host.size() - 2);
        }
        // A tcp: value without a second colon comes here with an empty host and is refused, as is
        // an address left empty before the colon.
        if (r.host.empty() || !valid_port(r.port, listen)) {
            error = listen ? "wants listen:PORT or listen:ADDRESS:PORT with a port from 1 to 65535, not \"" +
                                 value + "\""
                           : "wants tcp:HOST:PORT with a port from 1 to 65535, not \"" + value + "\"";
            return std::nullopt;
        }
        r.kind = listen ? LineRequest::Kind::tcp_listen : LineRequest::Kind::tcp_connect;
        return r;
    }
    if (starts("file:")) {
        const std::string rest = value.substr(5);
        // The first comma divides, so IN cannot contain one: "a,b,c" reads a and writes "b,c". In
        // "a," the output is empty, and in ",b" the input.
        const auto comma = rest.find(',');
        if (comma == std::string::npos || (comma == 0 && rest.size() == 1)) {
            error = "wants file:IN,OUT (either may be empty, not both), not \"" + value + "\"";
            return std::nullopt;
        }
        r.kind = LineRequest::Kind::files;
        r.in = rest.substr(0, comma);
        r.out = rest.substr(comma + 1);
        return r;
    }
    // No known form: `error` is left as it was, so a caller must pass it in empty to tell "not a
    // line" from a malformed one.
    return std::nullopt;
}

std::unique_ptr<machine::SerialLine> open_line(const LineRequest& request, std::string& announce) {
    switch (request.kind) {
    case LineRequest::Kind::device:
        return std::make_unique<DeviceLine>(request.path);
    case LineRequest::Kind::pty: {
        auto line = std::make_unique<PtyLine>();
        announce = "is the pseudo-terminal " + line->name();
        return line;
    }
    case LineRequest::Kind::tcp_connect:
        return std::make_unique<SocketLine>(request.host, request.port);
    case LineRequest::Kind::tcp_listen: {
        auto line = std::make_unique<SocketLine>(request.host, request.port, true);
        // The address is as requested, but the port is the one really bound, so that a request for
        // port 0 shows a number a peer can call.
        announce = "listens on " + request.host + ":" + std::to_string(line->bound_port());
        return line;
    }
    case LineRequest::Kind::files:
        return std::make_unique<FileLine>(request.in, request.out);
    }
    // Reached only by a kind outside the enumeration.
    throw std::runtime_error("unknown line");
}

}  // namespace qbcall::cli
