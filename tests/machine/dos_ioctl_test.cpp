// Function 44h on the modelled handles: device information, the control
// strings no modelled device takes, and the input and output status.
#include "tests/machine/dos_fixture.hpp"

using namespace qbcall;
using namespace qbcall::testing;

namespace {

class DosIoctl : public DosTest {
protected:
    machine::Registers ioctl(std::uint8_t al, std::uint16_t handle, std::uint16_t cx = 0) {
        return on_handle(0x44, handle, cx, al);
    }
};

TEST_F(DosIoctl, DeviceInformationOfDevicesAndFiles) {
    const std::uint16_t nul = open("NUL", 2);
    const std::uint16_t printer = open("LPT1", 1);
    host_file("DATA.TXT", "old");
    const std::uint16_t file = open("DATA.TXT", 2);
    struct Case {
        std::uint16_t handle;
        std::uint16_t info;
    };
    // The console's standard input and output bits, NUL's, another device;
    // a file on drive C (2) not yet written to (bit 6), then written.
    for (const Case c : {Case{1, 0x80D3}, Case{nul, 0x8084}, Case{printer, 0x80C0}, Case{file, 0x0042}}) {
        const auto r = ioctl(0x00, c.handle);
        EXPECT_FALSE(r.carry) << c.handle;
        EXPECT_EQ(r.dx, c.info) << c.handle;
    }
    write(file, "abc");
    EXPECT_EQ(ioctl(0x00, file).dx, 0x0002);
    EXPECT_FALSE(on_handle(0x44, nul, 0, 0x01, 0x00A0).carry);  // a device's bits may be set
    EXPECT_TRUE(on_handle(0x44, nul, 0, 0x01, 0x01A0).carry);   // with DH 0
    const auto on_file = on_handle(0x44, file, 0, 0x01, 0x0040);
    EXPECT_TRUE(on_file.carry);
    EXPECT_EQ(on_file.ax, 1);
}

TEST_F(DosIoctl, NoModelledDeviceTakesControlStrings) {
    const std::uint16_t nul = open("NUL", 2);
    for (const int al : {0x02, 0x03, 0x04, 0x05, 0x08, 0x0D}) {
        const auto r = ioctl(static_cast<std::uint8_t>(al), nul, 10);
        EXPECT_TRUE(r.carry) << al;
        EXPECT_EQ(r.ax, 1) << al;  // invalid function
    }
    const auto closed = ioctl(0x00, 40);
    EXPECT_TRUE(closed.carry);
    EXPECT_EQ(closed.ax, 6);  // invalid handle
}

TEST_F(DosIoctl, InputStatusIsTheEndOfAFile) {
    host_file("TWO.TXT", "ab");
    const std::uint16_t h = open("TWO.TXT");
    EXPECT_EQ(ioctl(0x06, h).al(), 0xFF);
    EXPECT_EQ(read(h, 1), "a");
    EXPECT_EQ(ioctl(0x06, h).al(), 0xFF);
    EXPECT_EQ(read(h, 1), "b");
    EXPECT_EQ(ioctl(0x06, h).al(), 0x00);
    EXPECT_EQ(read(h, 1), "");  // the pointer stayed where it was
    EXPECT_EQ(ioctl(0x07, h).al(), 0xFF);
}

}  // namespace
