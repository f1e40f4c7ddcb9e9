// Sharing modes and record locks between machines: two machines on one drive
// stand for two PCs on a network share (and two processes for two runs).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "tests/machine/dos_fixture.hpp"

using namespace qbcall;
using namespace qbcall::testing;

namespace {

constexpr std::uint8_t read_only = 0, write_only = 1, read_write = 2;
constexpr std::uint8_t compat = 0x00, deny_all = 0x10, deny_write = 0x20, deny_read = 0x30, deny_none = 0x40;

// A second PC on the same drive.
class Station {
public:
    explicit Station(const machine::MachineConfig& config) : m_(config) {}

    machine::Registers call(machine::Registers r) {
        m_.interrupt(0x21, r);
        return r;
    }
    // Handle, or -(DOS error).
    int open(std::string_view name, std::uint8_t mode) {
        for (std::size_t i = 0; i < name.size(); ++i)
            m_.memory().write8(data, static_cast<std::uint16_t>(0x100 + i),
                               static_cast<std::uint8_t>(name[i]));
        m_.memory().write8(data, static_cast<std::uint16_t>(0x100 + name.size()), 0);
        machine::Registers r;
        r.set_ah(0x3D);
        r.set_al(mode);
        r.ds = data;
        r.dx = 0x100;
        r = call(r);
        return r.carry ? -static_cast<int>(r.ax) : r.ax;
    }
    void close(int h) {
        machine::Registers r;
        r.set_ah(0x3E);
        r.bx = static_cast<std::uint16_t>(h);
        EXPECT_FALSE(call(r).carry);
    }
    // 0, or the DOS error.
    std::uint16_t lock(int h, std::uint32_t offset, std::uint32_t length, bool unlock = false) {
        machine::Registers r;
        r.set_ah(0x5C);
        r.set_al(unlock ? 1 : 0);
        r.bx = static_cast<std::uint16_t>(h);
        r.cx = static_cast<std::uint16_t>(offset >> 16);
        r.dx = static_cast<std::uint16_t>(offset);
        r.si = static_cast<std::uint16_t>(length >> 16);
        r.di = static_cast<std::uint16_t>(length);
        r = call(r);
        return r.carry ? r.ax : 0;
    }
    std::uint16_t seek(int h, std::uint32_t to) {
        machine::Registers r;
        r.set_ah(0x42);
        r.bx = static_cast<std::uint16_t>(h);
        r.cx = static_cast<std::uint16_t>(to >> 16);
        r.dx = static_cast<std::uint16_t>(to);
        r = call(r);
        return r.carry ? r.ax : 0;
    }
    // 0, or the DOS error.
    std::uint16_t transfer(int h, std::uint8_t ah, std::uint16_t count) {
        machine::Registers r;
        r.set_ah(ah);
        r.bx = static_cast<std::uint16_t>(h);
        r.cx = count;
        r.ds = data;
        r.dx = 0x1000;
        r = call(r);
        return r.carry ? r.ax : 0;
    }
    std::uint16_t read_at(int h, std::uint32_t at, std::uint16_t count) {
        seek(h, at);
        return transfer(h, 0x3F, count);
    }
    std::uint16_t write_at(int h, std::uint32_t at, std::uint16_t count) {
        seek(h, at);
        return transfer(h, 0x40, count);
    }

private:
    static constexpr std::uint16_t data = machine::memory_map::caller_data_segment;
    machine::Machine m_;
};

class DosLocks : public DosTest {
protected:
    void SetUp() override { host_file("SHARED.DAT", std::string(512, 'r')); }
    Station a{config(root)};
    Station b{config(root)};
};

TEST_F(DosLocks, SharingModesBetweenMachinesFollowDosTable) {
    struct Case {
        std::uint8_t first, second;
        bool allowed;
    };
    // The first machine's open, then the second's (access | sharing).
    const Case cases[] = {
        // Compatibility mode keeps every other machine out, and is kept out.
        {read_only | compat, read_only | compat, false},
        {read_only | compat, read_only | deny_none, false},
        {read_only | deny_none, read_only | compat, false},
        // Deny none lets every access in that does not deny the first's.
        {read_write | deny_none, read_write | deny_none, true},
        {read_write | deny_none, read_only | deny_write, false},  // the first writes
        {read_only | deny_none, read_only | deny_write, true},
        {read_only | deny_none, write_only | deny_read, false},  // the first reads
        // Deny write: readers only, who must let the first read.
        {read_only | deny_write, read_only | deny_write, true},
        {read_only | deny_write, read_only | deny_none, true},
        {read_only | deny_write, read_write | deny_none, false},
        {read_only | deny_write, read_only | deny_read, false},
        // Deny read: writers only.
        {write_only | deny_read, write_only | deny_read, true},
        {write_only | deny_read, write_only | deny_none, true},
        {write_only | deny_read, read_only | deny_none, false},
        // Deny all: nobody.
        {read_only | deny_all, read_only | deny_none, false},
        {read_only | deny_none, read_only | deny_all, false},
    };
    for (const auto& c : cases) {
        const int first = a.open("SHARED.DAT", c.first);
        ASSERT_GE(first, 0);
        const int second = b.open("SHARED.DAT", c.second);
        EXPECT_EQ(second >= 0, c.allowed) << std::hex << int(c.first) << " then " << int(c.second);
        if (second < 0) {
            EXPECT_EQ(second, -0x20);  // sharing violation
        }
        if (second >= 0) b.close(second);
        a.close(first);
        // Once the first machine's handle is closed, the file is free again.
        const int after = b.open("SHARED.DAT", c.second);
        EXPECT_GE(after, 0) << std::hex << int(c.second);
        if (after >= 0) b.close(after);
    }
}

TEST_F(DosLocks, OneMachineSharesItsOwnLocksAndAReadOnlyFileIsShared) {
    // Within one machine compatibility mode opens go together, as before.
    const int h1 = a.open("SHARED.DAT", read_write | compat);
    const int h2 = a.open("SHARED.DAT", read_only | compat);
    ASSERT_GE(h1, 0);
    ASSERT_GE(h2, 0);
    EXPECT_EQ(b.open("SHARED.DAT", read_only | deny_none), -0x20);
    // The first handle closes: the second still holds the file against b.
    a.close(h1);
    EXPECT_EQ(b.open("SHARED.DAT", read_only | deny_none), -0x20);
    a.close(h2);

    // A read-only file opened for reading in compatibility mode denies only writing.
    fs::permissions(root / "SHARED.DAT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const int r1 = a.open("SHARED.DAT", read_only | compat);
    const int r2 = b.open("SHARED.DAT", read_only | compat);
    EXPECT_GE(r1, 0);
    EXPECT_GE(r2, 0);
    if (r1 >= 0) a.close(r1);
    if (r2 >= 0) b.close(r2);
}

TEST_F(DosLocks, RecordLocksKeepOtherMachinesOffTheirBytes) {
    const int ha = a.open("SHARED.DAT", read_write | deny_none);
    const int hb = b.open("SHARED.DAT", read_write | deny_none);
    ASSERT_GE(ha, 0);
    ASSERT_GE(hb, 0);

    EXPECT_EQ(a.lock(ha, 100, 50), 0);
    EXPECT_EQ(b.lock(hb, 120, 10), 0x21);  // inside a's range
    EXPECT_EQ(b.lock(hb, 149, 2), 0x21);   // its last byte
    EXPECT_EQ(b.lock(hb, 150, 10), 0);     // just past it
    EXPECT_EQ(a.lock(ha, 140, 20), 0x21);  // overlaps both, its own included

    // b can neither read nor write a's bytes, a can do both; outside, b can.
    EXPECT_EQ(b.read_at(hb, 90, 20), 0x21);
    EXPECT_EQ(b.write_at(hb, 149, 1), 0x21);
    EXPECT_EQ(b.read_at(hb, 0, 100), 0);
    EXPECT_EQ(a.read_at(ha, 100, 50), 0);
    EXPECT_EQ(a.write_at(ha, 100, 50), 0);
    EXPECT_EQ(a.write_at(ha, 150, 1), 0x21);  // b's byte

    // An unlock must name a locked range exactly.
    EXPECT_EQ(a.lock(ha, 100, 49, true), 0x21);
    EXPECT_EQ(b.lock(hb, 100, 50, true), 0x21);  // not b's
    EXPECT_EQ(a.lock(ha, 100, 50, true), 0);
    EXPECT_EQ(b.read_at(hb, 100, 50), 0);
    EXPECT_EQ(a.lock(ha, 100, 50, true), 0x21);  // already unlocked

    // Locks past the end of the file, to the last byte a pointer reaches.
    EXPECT_EQ(a.lock(ha, 0xFFFFFF00u, 0xFF), 0);
    EXPECT_EQ(b.lock(hb, 0xFFFFFFF0u, 1), 0x21);

    // Closing a handle gives its locks back.
    b.close(hb);
    EXPECT_EQ(a.lock(ha, 150, 10), 0);
    EXPECT_EQ(a.transfer(0x7777, 0x3F, 1), 6);  // an invalid handle as ever
    machine::Registers r;
    r.set_ah(0x5C);
    r.set_al(2);
    r.bx = static_cast<std::uint16_t>(ha);
    EXPECT_EQ(a.call(r).ax, 1);  // neither lock nor unlock
    a.close(ha);
}

TEST_F(DosLocks, TheLocksMoveWhenTheHandleHoldingThemCloses) {
    const int first = a.open("SHARED.DAT", read_write | deny_none);
    const int second = a.open("SHARED.DAT", read_write | deny_none);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(a.lock(second, 0, 10), 0);
    a.close(first);
    const int hb = b.open("SHARED.DAT", read_write | deny_write);
    EXPECT_EQ(hb, -0x20);  // a still writes
    const int reader = b.open("SHARED.DAT", read_write | deny_none);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(b.lock(reader, 5, 1), 0x21);  // the lock moved with the holder
    a.close(second);
    EXPECT_EQ(b.lock(reader, 5, 1), 0);
    b.close(reader);
}

TEST_F(DosLocks, AProcessThatIsKilledLetsGoOfEverything) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Station other(config(root));
        const int h = other.open("SHARED.DAT", read_write | deny_write);
        const bool locked = h >= 0 && other.lock(h, 0, 100) == 0;
        const char ok = locked ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    EXPECT_EQ(a.open("SHARED.DAT", read_write | deny_none), -0x20);
    const int reader = a.open("SHARED.DAT", read_only | deny_none);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(a.read_at(reader, 10, 10), 0x21);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(a.read_at(reader, 10, 10), 0);
    a.close(reader);
    const int writer = a.open("SHARED.DAT", read_write | deny_all);
    EXPECT_GE(writer, 0);
    if (writer >= 0) a.close(writer);
}

}  // namespace
