// The host's ends of the serial ports: files, a pseudo-terminal, TCP both
// ways, and a device that goes away.
#include "cli/serial_lines.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/device_options.hpp"
#include "machine/machine.hpp"
#include "tests/basic/read_file.hpp"
#include "tests/cli/test_lines.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;
using testing_support::open_test_line;
using testing_support::read_file;

namespace {

// Exercises the host side of the emulated serial ports, from the text of an option to bytes
// arriving at the other end. A value is parsed into a request, the request is opened as a line,
// and the tests then send, receive, wait and look at the carrier and the failure text. Destroying
// a line is part of what is tested: it puts an output file in place, hangs up a TCP call or takes
// a pseudo-terminal away from its peer. The last test goes through the machine instead, where the
// devices must be configured before the machine is built and attached after it.
std::filesystem::path scratch(const std::string& name) {
    auto dir = test::scratch_root() / "serial_lines";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Everything the line has, waiting up to a second at a time for more, until
// `count` bytes have come.
std::string drain(machine::SerialLine& line, std::size_t count) {
    std::string got;
    // Bytes already there are taken without waiting; wait is called when receive has none. A wait
    // that brings nothing ends the loop with a short result, so callers compare the contents and
    // do not rely on the count.
    while (got.size() < count) {
        if (const auto b = line.receive()) {
            got.push_back(static_cast<char>(*b));
        } else if (!line.wait(1000)) {
            break;
        }
    }
    return got;
}

// A value has three possible outcomes: a request; no request and no error, when it does not name a
// line at all ("carrier"); or no request and a message showing the right form.
TEST(SerialLines, RequestsAndTheirMistakes) {
    struct Case {
        std::string value;
        bool line;        // names a line
        std::string bad;  // part of the message for a malformed one
    };
    // Port 0 is accepted for listen, where the system then picks a free port, but refused for tcp,
    // which needs a port to call. 70000 is over the 65535 that a port can hold.
    const Case cases[] = {
        {"pty", true, ""},
        {"/dev/ttyUSB0", true, ""},
        {"tcp:localhost:2323", true, ""},
        {"tcp:[::1]:2323", true, ""},
        {"listen:2323", true, ""},
        {"listen:0.0.0.0:0", true, ""},
        {"file:in.txt,", true, ""},
        {"file:,out.txt", true, ""},
        {"carrier", false, ""},
        {"ttyS0", false, ""},
        {"tcp:localhost", false, "tcp:HOST:PORT"},
        {"tcp:host:0", false, "tcp:HOST:PORT"},
        {"tcp::23", false, "tcp:HOST:PORT"},
        {"listen:70000", false, "listen:PORT"},
        {"listen:telnet", false, "listen:PORT"},
        {"file:only", false, "file:IN,OUT"},
        {"file:,", false, "file:IN,OUT"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto r = cli::parse_line_request(c.value, error);
        EXPECT_EQ(r.has_value(), c.line) << c.value;
        if (c.bad.empty())
            EXPECT_EQ(error, "") << c.value;
        else
            EXPECT_NE(error.find(c.bad), std::string::npos) << c.value << ": " << error;
    }
    std::string error;
    const auto r = cli::parse_line_request("tcp:[::1]:2323", error);
    // The brackets separate the colons of an IPv6 address from the one before the port, and are
    // not kept in the host.
    EXPECT_EQ(r->host, "::1");
    EXPECT_EQ(r->port, "2323");
    EXPECT_EQ(cli::parse_line_request("listen:5000", error)->host, "127.0.0.1");  // the loopback by default
}

TEST(SerialLines, FilesFeedTheReceiverAndTakeWhatIsSentWhole) {
    const auto in = scratch("in.bin");
    const auto out = scratch("out.bin");
    // The explicit length keeps the NUL and the byte after it; these bytes show that input is
    // passed on unchanged.
    std::ofstream(in, std::ios::binary) << std::string("AT\r\0\xFF", 5);
    std::ofstream(out, std::ios::binary) << "what was there";
    {
        auto line = open_test_line("file:" + in.string() + "," + out.string());
        // Asks for 10 where the file has 5, so drain also shows that nothing follows them.
        EXPECT_EQ(drain(*line, 10), std::string("AT\r\0\xFF", 5));
        EXPECT_EQ(line->receive(), std::nullopt);
        for (const char c : std::string("OK\r\n")) EXPECT_TRUE(line->send(static_cast<std::uint8_t>(c)));
        EXPECT_EQ(read_file(out).value_or(""), "what was there");  // replaced only when the line closes
        EXPECT_EQ(line->failure(), "");
    }
    EXPECT_EQ(read_file(out).value_or(""), "OK\r\n");
    // These are in.bin and out.bin. The count has to come before link.bin is made below, which
    // would be a third entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.parent_path()), {}), 2);  // no leftovers

    const auto link = scratch("link.bin");
    // A link left by an earlier run would make create_symlink throw.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(out, link);
    std::string error;
    const auto request = cli::parse_line_request("file:," + link.string(), error);
    std::string words;
    // The request parses, and it is the opening that refuses an output that is a symbolic link.
    // The file it points to must keep its contents.
    EXPECT_THROW(cli::open_line(*request, words), std::runtime_error);
    EXPECT_EQ(read_file(out).value_or(""), "OK\r\n");
    const auto missing = cli::parse_line_request("file:" + scratch("nothing").string() + ",", error);
    EXPECT_THROW(cli::open_line(*missing, words), std::runtime_error);
}

TEST(SerialLines, TcpCarriesALargeTransferBothWaysAndTheCarrierFollowsThePeer) {
    std::string announce;
    // With port 0 the system chooses a free port, so the number has to be read from the end of the
    // announcement.
    auto answering = open_test_line("listen:0", &announce);
    const auto colon = announce.rfind(':');
    ASSERT_NE(colon, std::string::npos) << announce;
    const std::string port = announce.substr(colon + 1);
    EXPECT_EQ(answering->inputs()->carrier, false);  // nobody has called
    EXPECT_FALSE(answering->send('x'));              // and nothing is sent

    auto calling = open_test_line("tcp:127.0.0.1:" + port);
    // The wait may time out if the call was already noticed, so the carrier is looked at as a
    // second chance.
    EXPECT_TRUE(answering->wait(2000) || answering->inputs()->carrier);
    EXPECT_TRUE(answering->inputs()->carrier);
    EXPECT_TRUE(calling->inputs()->carrier);

    std::string big;
    // i * 7 alone repeats its low byte every 256 bytes; adding i / 256 shifts each block by one.
    // Byte 0 is 0 and byte 256 is 1793, which is 1 in its low byte, so a lost or doubled block of
    // 256 shows up.
    for (int i = 0; i < 100000; ++i) big.push_back(static_cast<char>(i * 7 + i / 256));
    std::string got;
    // Send in pieces, reading as it goes, so neither side's buffers fill.
    for (std::size_t i = 0; i < big.size(); ++i) {
        ASSERT_TRUE(calling->send(static_cast<std::uint8_t>(big[i]))) << i;
        // True at i = 4095, 8191 and so on: the receiver is emptied after every 4096 bytes sent.
        if (i % 4096 == 4095)
            while (const auto b = answering->receive()) got.push_back(static_cast<char>(*b));
    }
    // Collects what was still on its way, asking for just the missing number of bytes.
    got += drain(*answering, big.size() - got.size());
    EXPECT_EQ(got.size(), big.size());
    // A plain truth test, so a mismatch does not print 100000 bytes; the size was compared
    // separately above.
    EXPECT_TRUE(got == big);

    for (const char c : std::string("back")) answering->send(static_cast<std::uint8_t>(c));
    EXPECT_EQ(drain(*calling, 4), "back");

    calling.reset();  // the caller hangs up
    // The hang-up takes a moment to arrive, so the carrier is polled for about a second at most,
    // 100 times 10 ms.
    for (int i = 0; i < 100 && answering->inputs()->carrier; ++i) ::usleep(10000);
    EXPECT_FALSE(answering->inputs()->carrier);
    EXPECT_EQ(answering->failure(), "");  // it waits for the next caller

    // Calls the same port while the first listening line is still open, which shows that one line
    // can serve callers in turn.
    auto again = open_test_line("tcp:127.0.0.1:" + port);
    again->send('2');
    EXPECT_EQ(drain(*answering, 1), "2");
}

TEST(SerialLines, APseudoTerminalTalksToAnotherProgramAndADeviceThatGoesIsAFailure) {
    std::string announce;
    auto line = open_test_line("pty", &announce);
    const std::string prefix = "is the pseudo-terminal ";
    // rfind with position 0 tests for a prefix; what follows it is the device name that the peer
    // opens.
    ASSERT_EQ(announce.rfind(prefix, 0), 0u) << announce;
    const std::string name = announce.substr(prefix.size());

    // Sent before the peer opens its side: it waits for the peer.
    line->send('h');
    line->send('i');
    {
        // The peer, as a device line itself, with the program's settings.
        auto peer = open_test_line(name);
        EXPECT_EQ(drain(*peer, 2), "hi");
        // Bytes that a terminal with ordinary settings would act on: 11h is XON, CR may become LF
        // and 7Fh is the erase key. They arrive intact only if both sides are raw.
        for (const char c : std::string("\x00\x11\r\n\x7F", 5)) peer->send(static_cast<std::uint8_t>(c));
        EXPECT_EQ(drain(*line, 5), std::string("\x00\x11\r\n\x7F", 5));  // raw: nothing translated
        EXPECT_EQ(peer->failure(), "");
        // Closed while the peer is still open, so the peer sees its device vanish.
        line.reset();  // the other side goes away
        std::string rest;
        // The loss may not show at once: up to 50 rounds of wait and receive are allowed for the
        // failure to appear.
        for (int i = 0; i < 50 && peer->failure().empty(); ++i) {
            peer->wait(20);
            peer->receive();
        }
        EXPECT_NE(peer->failure(), "") << "a device that goes away";
        EXPECT_FALSE(peer->send('x'));
        EXPECT_EQ(peer->inputs()->carrier, false);
    }
    std::string error;
    const auto not_a_device = cli::parse_line_request("/dev/null", error);
    std::string words;
    // Any device path parses, but /dev/null is not a terminal, so opening it must fail.
    EXPECT_THROW(cli::open_line(*not_a_device, words), std::runtime_error);
}

TEST(SerialLines, TheOptionAttachesALineToTheUart) {
    const auto in = scratch("uart_in.bin");
    const auto out = scratch("uart_out.bin");
    std::ofstream(in, std::ios::binary) << "ping";
    cli::DeviceOptions options;
    options.serial = {"COM2=file:" + in.string() + "," + out.string()};
    machine::MachineConfig config;
    // Has to run before the machine is built, because the configuration decides which ports it
    // has.
    ASSERT_EQ(cli::configure_devices(options, config), std::nullopt);
    {
        machine::Machine m(config);
        ASSERT_EQ(cli::attach_devices(options, m, true), std::nullopt);
        // Port 2FDh is COM2's line status, whose bit 0 means a byte is ready, and 2F8h is its data
        // register; the loop reads until that bit is clear.
        std::string got;
        while ((m.in(0x2FD) & 1) != 0) got.push_back(static_cast<char>(m.in(0x2F8)));
        EXPECT_EQ(got, "ping");
        for (const char c : std::string("pong")) m.out(0x2F8, static_cast<std::uint8_t>(c));
        // Modem status: B0h is carrier detect (80h), data set ready (20h) and clear to send (10h).
        // The ring bit, 40h, is left out of the mask.
        EXPECT_EQ(m.in(0x2FE) & 0xB0, 0xB0);  // a file is a cable with its lines up
    }
    // Read after the block, since the output file is put in place when the line closes along with
    // the machine.
    EXPECT_EQ(read_file(out).value_or(""), "pong");

    options.serial = {"COM3=tcp:127.0.0.1:1"};
    ASSERT_EQ(cli::configure_devices(options, config), std::nullopt);  // COM3 fitted for the line
    machine::Machine m(config);
    const auto bad = cli::attach_devices(options, m, true);
    ASSERT_TRUE(bad);
    // Only the start is compared, option and request; the reason after it comes from the failed
    // connection and may be worded differently.
    EXPECT_EQ(bad->rfind("--serial COM3: tcp:127.0.0.1:1: ", 0), 0u) << *bad;
}

}  // namespace
