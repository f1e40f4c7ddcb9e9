// What DOS answers when the host lets it down: interrupted calls, short
// transfers, read and write errors, a full disk, no descriptors left. After
// each, the process holds no host descriptor more than before.
#include <fcntl.h>

#include <functional>

#include "tests/machine/dos_fixture.hpp"
#include "tests/machine/host_faults.hpp"

namespace qbcall::testing {
namespace {

class DosFaults : public DosTest {
protected:
    // The base class is built before this member, so dos() already exists when the faults are
    // installed in it.
    HostFaults& faults = HostFaults::install(dos());

    // Since 7 and 26 share no factor, the text runs a, h, o, v, c and repeats only after 26 bytes.
    // A piece of 7 or 300 bytes that was lost, doubled or put in the wrong place therefore shows
    // up in a comparison.
    std::string pattern(std::size_t size) {
        std::string s(size, '\0');
        for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
        return s;
    }
    void fill_buffer(std::uint8_t byte, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            m.memory().write8(data, static_cast<std::uint16_t>(buffer_at + i), byte);
    }
    std::string buffer(std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += static_cast<char>(m.memory().read8(data, static_cast<std::uint16_t>(buffer_at + i)));
        return out;
    }
    // Moves by zero from the current position (42h, method 1), which reports the pointer without
    // changing it. DX holds the high word: DX = 1 and AX = 2 give 65538.
    std::uint32_t pointer(std::uint16_t handle) {
        const auto r = on_handle(0x42, handle, 0, 1, 0);
        return r.ax | (std::uint32_t{r.dx} << 16);
    }
};

// Interrupted calls and short transfers are the host's business: DOS still
// moves the whole count.
struct Hiccup {
    const char* name;
    // Run twice by the test, before the read half and before the write half, so it sets up the
    // faults for both directions.
    std::function<void(HostFaults&)> arrange;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Hiccup& h, std::ostream* os) {
    *os << h.name;
}

class DosHiccups : public DosFaults, public ::testing::WithParamInterface<Hiccup> {};

TEST_P(DosHiccups, ReadAndWriteStillMoveTheWholeCount) {
    const std::string text = pattern(5000);
    host_file("SOURCE.BIN", text);
    // Arranged before the open, so that the case which interrupts opens has one to interrupt.
    GetParam().arrange(faults);
    const auto in = open("SOURCE.BIN");
    auto r = on_handle(0x3F, in, 5000);
    ASSERT_FALSE(r.carry) << r.ax;
    EXPECT_EQ(r.ax, 5000);
    EXPECT_EQ(buffer(5000), text);
    EXPECT_EQ(pointer(in), 5000u);
    close(in);

    // Arranged anew, since the open and reads above may have used up the faults that the create
    // and write are meant to meet.
    GetParam().arrange(faults);
    const auto out = create("COPY.BIN");
    r = on_handle(0x40, out, 5000);
    ASSERT_FALSE(r.carry) << r.ax;
    EXPECT_EQ(r.ax, 5000);
    close(out);
    EXPECT_EQ(host_content("COPY.BIN"), text);
    // The hiccup did happen: a call was interrupted, or the transfer came in pieces.
    EXPECT_TRUE(faults.failures() > 0 || faults.count(HostOp::read) > 2);
}

INSTANTIATE_TEST_SUITE_P(
    Host, DosHiccups,
    ::testing::Values(Hiccup{"interrupted_once",
                             [](HostFaults& f) {
                                 f.fail(HostOp::read, 1, EINTR);
                                 f.fail(HostOp::write, 1, EINTR);
                             }},
                      Hiccup{"interrupted_three_times",
                             [](HostFaults& f) {
                                 // The last argument is how many calls in a row fail, so a single
                                 // retry is not enough to get through.
                                 f.fail(HostOp::read, 1, EINTR, 3);
                                 f.fail(HostOp::write, 1, EINTR, 3);
                             }},
                      Hiccup{"interrupted_open", [](HostFaults& f) { f.fail(HostOp::open, 1, EINTR, 4); }},
                      Hiccup{"seven_bytes_at_a_time", [](HostFaults& f) { f.limit_transfers(7); }},
                      Hiccup{"one_byte_and_interrupted",
                             [](HostFaults& f) {
                                 // The first host call moves one byte and the second is
                                 // interrupted, so the interruption arrives with part of the count
                                 // already done. Starting over instead of going on would repeat
                                 // that byte.
                                 f.limit_transfers(1);
                                 f.fail(HostOp::read, 2, EINTR);
                                 f.fail(HostOp::write, 2, EINTR);
                             }}),
    [](const ::testing::TestParamInfo<Hiccup>& p) { return std::string(p.param.name); });

TEST_F(DosFaults, ReadErrorFailsTheCallAndKeepsThePointer) {
    const std::string text = pattern(1000);
    host_file("DATA.BIN", text);
    const auto h = open("DATA.BIN");
    // Reading 100 bytes first puts the pointer somewhere other than 0, so a failed call that reset
    // it would be noticed.
    ASSERT_EQ(read(h, 100), text.substr(0, 100));
    // The error comes after part of the count has arrived.
    faults.limit_transfers(300);
    faults.fail(HostOp::read, 2, EIO);
    // The pattern holds only lower-case letters, so a single '#' overwritten by the failed read
    // can be told apart.
    fill_buffer('#', 900);
    // Counted while h is still open, which is why one fewer is expected after the close.
    const auto before = open_descriptors();
    const auto r = on_handle(0x3F, h, 900);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(buffer(900), std::string(900, '#'));  // nothing of the failed call lands
    EXPECT_EQ(pointer(h), 100u);
    // Once the host reads again, the same bytes come.
    faults.clear();
    EXPECT_EQ(read(h, 900), text.substr(100, 900));
    close(h);
    EXPECT_EQ(open_descriptors(), before - 1);
}

struct WriteFault {
    const char* name;
    int err;
    unsigned nth;           // which host write fails
    bool carry;             // what DOS answers
    std::uint16_t ax;       // the count, or the error code
    std::size_t file_size;  // what the file holds after
    std::uint32_t pointer;  // where the handle's pointer is after
};

void PrintTo(const WriteFault& f, std::ostream* os) {
    *os << f.name;
}

class DosWriteFaults : public DosFaults, public ::testing::WithParamInterface<WriteFault> {};

// A full disk or a file grown too big is no error to DOS: carry stays clear and AX holds the bytes
// that fitted, possibly 0. Another host error sets carry with code 5, even when some bytes have
// gone out.
TEST_P(DosWriteFaults, FullDiskIsAShortCountOtherErrorsFail) {
    const auto& c = GetParam();
    const auto h = create("OUT.BIN");
    fill_buffer('w', 1000);
    // At 400 bytes a time the 1000 go out as 400, 400 and 200, so a failure of host write 2 leaves
    // 400 in the file and of write 3 leaves 800.
    faults.limit_transfers(400);
    faults.fail(HostOp::write, c.nth, c.err);
    const auto r = on_handle(0x40, h, 1000);
    EXPECT_EQ(r.carry, c.carry);
    EXPECT_EQ(r.ax, c.ax);
    // The pointer has to be asked for before the close, which makes the handle invalid.
    EXPECT_EQ(pointer(h), c.pointer);
    close(h);
    EXPECT_EQ(fs::file_size(root / "OUT.BIN"), c.file_size);
}

INSTANTIATE_TEST_SUITE_P(
    Host, DosWriteFaults,
    ::testing::Values(WriteFault{"disk_full_at_once", ENOSPC, 1, false, 0, 0, 0},
                      WriteFault{"disk_full_part_way", ENOSPC, 2, false, 400, 400, 400},
                      WriteFault{"file_too_big_part_way", EFBIG, 3, false, 800, 800, 800},
                      WriteFault{"io_error_at_once", EIO, 1, true, 5, 0, 0},
                      // The bytes that went out stay; the pointer does not move
                      // past them, so writing again puts the same bytes there.
                      WriteFault{"io_error_part_way", EIO, 2, true, 5, 400, 0}),
    [](const ::testing::TestParamInfo<WriteFault>& p) { return std::string(p.param.name); });

TEST_F(DosFaults, NoDescriptorLeftIsError4ForEveryFunctionThatOpens) {
    host_file("SUB/FILE.TXT", "x");
    host_file("SUB/long file name.txt", "y");
    fs::create_symlink("FILE.TXT", root / "SUB" / "LINK.TXT");
    struct Call {
        const char* what;
        std::uint8_t ah;
        const char* name;
        std::uint8_t al;
        std::uint16_t cx;
    };
    const Call calls[] = {
        {"open", 0x3D, "C:\\SUB\\FILE.TXT", 0, 0},
        {"open by alias", 0x3D, "C:\\SUB\\LONGFI~1.TXT", 0, 0},
        {"create new", 0x3C, "C:\\SUB\\NEW.TXT", 0, 0},
        {"create existing", 0x3C, "C:\\SUB\\FILE.TXT", 0, 0},
        {"get attribute", 0x43, "C:\\SUB\\FILE.TXT", 0, 0},
        {"change directory", 0x3B, "C:\\SUB", 0, 0},
        {"make directory", 0x39, "C:\\SUB\\NEWDIR", 0, 0},
        {"find first", 0x4E, "C:\\SUB\\*.*", 0, 0},
    };
    for (const auto& c : calls) {
        // Fail the 1st, 2nd, ... host open until the call no longer reaches it.
        for (unsigned nth = 1;; ++nth) {
            SCOPED_TRACE(::testing::Message() << c.what << ", host open " << nth);
            faults.clear();
            faults.fail(HostOp::open, nth, EMFILE);
            // Listing a directory takes a descriptor as well, so it is made to fail with the same
            // error.
            faults.fail(HostOp::list, nth, EMFILE);
            // Taken after the faults are set, so that only a failure during the call itself counts
            // as a hit.
            const unsigned failed_before = faults.failures();
            const auto before = open_descriptors();
            const auto r = named(c.ah, c.name, c.al, c.cx);
            const bool hit = faults.failures() != failed_before;
            if (hit) {
                EXPECT_TRUE(r.carry);
                EXPECT_EQ(r.ax, 4);
            } else {
                EXPECT_FALSE(r.carry) << "error " << r.ax;
            }
            // A success is undone before the descriptors are compared: the new handle is closed,
            // the new directory removed and the current directory set back to the root.
            if (!r.carry && (c.ah == 0x3C || c.ah == 0x3D)) close(r.ax);
            if (!r.carry && c.ah == 0x39) fs::remove(root / "SUB" / "NEWDIR");
            if (!r.carry && c.ah == 0x3B) named(0x3B, "C:\\");
            EXPECT_EQ(open_descriptors(), before);
            if (!hit) break;
            // Stops the test if the fault is hit round after round, as the loop has no other upper
            // bound.
            ASSERT_LT(nth, 20u);
        }
    }
}

TEST_F(DosFaults, TheNthFailingCallOfAnyKindNeverLeaksOrCrashes) {
    // Every host call a function makes is made to fail in turn: whatever DOS
    // answers, it answers, and no descriptor stays open behind it.
    host_file("SUB/FILE.TXT", "file contents");
    host_file("SUB/lower.txt", "lower");
    fs::create_symlink("FILE.TXT", root / "SUB" / "LINK.TXT");
    // The steps go on after most failures and check nothing themselves; the loop below compares
    // descriptors. They tidy up through the host, because the DOS call that would do it may be the
    // one made to fail.
    const std::function<void()> steps[] = {
        [&] {
            const auto r = named(0x3D, "SUB\\FILE.TXT", 2);
            if (r.carry) return;
            on_handle(0x3F, r.ax, 5);
            // Written only if the seek to the end worked. Otherwise "more" would land on the first
            // bytes of the file and spoil the check of its contents at the end.
            if (!on_handle(0x42, r.ax, 0, 2, 0).carry) write(r.ax, "more");
            on_handle(0x57, r.ax, 0x1234, 1, 0x2345);
            on_handle(0x3E, r.ax);
        },
        [&] {
            const auto r = named(0x3C, "SUB\\MADE.TXT", 0, 0x22);
            if (!r.carry) {
                write(r.ax, "made");
                // Writing nothing sets the file's length, so this takes another path through the
                // host than the write before it.
                write(r.ax, "");
                on_handle(0x3E, r.ax);
            }
            named(0x43, "SUB\\MADE.TXT", 1, 0x01);
            named(0x43, "SUB\\MADE.TXT", 1, 0x00);
            // Removing a file that was never made only returns false, so this holds whichever call
            // failed.
            fs::remove(root / "SUB" / "MADE.TXT");
        },
        [&] {
            named(0x39, "SUB\\D");
            named(0x3B, "SUB\\D");
            named(0x3B, "\\");
            named(0x3A, "SUB\\D");
            fs::remove(root / "SUB" / "D");
        },
        [&] {
            // Carry ends the search, whether the names have run out or the host call failed.
            if (!named(0x4E, "SUB\\*.*", 0, 0x16).carry)
                while (!plain(0x4F).carry) {
                }
            named(0x43, "SUB\\LOWER.TXT");
            plain(0x36, 0);
        },
    };
    for (std::size_t s = 0; s < std::size(steps); ++s) {
        // Bounded by count_, so an operation added before it in the enumeration is covered without
        // a change here.
        for (std::size_t op = 0; op < static_cast<std::size_t>(HostOp::count_); ++op) {
            for (unsigned nth = 1; nth <= 6; ++nth) {
                SCOPED_TRACE(::testing::Message()
                             << "step " << s << ", " << host_op_name(HostOp(op)) << " call " << nth);
                faults.clear();
                faults.fail(HostOp(op), nth, op == static_cast<std::size_t>(HostOp::open) ? EMFILE : EIO);
                const auto before = open_descriptors();
                steps[s]();
                EXPECT_EQ(open_descriptors(), before);
            }
        }
    }
    faults.clear();
    // Only the first 13 characters are compared, the length of "file contents", because the first
    // step appends "more" in the rounds where it succeeds.
    EXPECT_EQ(host_content("SUB/FILE.TXT").substr(0, 13), "file contents");
}

TEST_F(DosFaults, ACloseTheHostRefusesStillFreesTheHandle) {
    host_file("C.TXT", "c");
    // Counted before the open, so equality at the end shows that the host descriptor is gone too,
    // although its close reported an error.
    const auto before = open_descriptors();
    const auto h = open("C.TXT");
    faults.fail(HostOp::close, 1, EIO);
    EXPECT_FALSE(on_handle(0x3E, h).carry);
    EXPECT_TRUE(on_handle(0x3E, h).carry);  // gone: invalid handle now
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
}  // namespace qbcall::testing
