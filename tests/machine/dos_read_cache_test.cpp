// DOS keeps the bytes a handle read last, as its sector buffers do: small
// reads near each other need one host read, and every change DOS makes to
// the file through any handle is seen by the next read of every handle.
#include <cerrno>
#include <random>

#include "tests/machine/dos_fixture.hpp"
#include "tests/machine/host_faults.hpp"

namespace qbcall::testing {
namespace {

class DosReadCache : public DosTest {
protected:
    void seek(std::uint16_t h, std::uint32_t to) {
        const auto r =
            on_handle(0x42, h, static_cast<std::uint16_t>(to >> 16), 0, static_cast<std::uint16_t>(to));
        ASSERT_FALSE(r.carry);
    }
    std::string text(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i * 7 % 26);
        return s;
    }
};

TEST_F(DosReadCache, RecordsReadBackwardsTakeOneHostReadPerWindow) {
    host_file("REC.DAT", text(8000));
    const auto h = open("REC.DAT");
    auto& faults = HostFaults::install(dos());
    for (int k = 399; k >= 0; --k) {  // 400 records of 20 bytes, last first
        seek(h, static_cast<std::uint32_t>(k) * 20);
        ASSERT_EQ(read(h, 20), text(8000).substr(static_cast<std::size_t>(k) * 20, 20)) << k;
    }
    // 8000 bytes are two 4 KiB windows; a record that crosses the first
    // window's end brings both in one read.
    EXPECT_LE(faults.count(HostOp::read), 3u);
    EXPECT_GE(faults.count(HostOp::read), 2u);
}

// Changes through another handle, and through the window's own handle
// (over it, growing the file at its end, past its end with a gap, and
// truncating it), are what the next read finds.
TEST_F(DosReadCache, EveryChangeThroughAnyHandleIsSeen) {
    host_file("F.DAT", "0123456789");
    const auto a = open("F.DAT", 2);
    const auto b = open("F.DAT", 2);
    EXPECT_EQ(read(a, 10), "0123456789");
    seek(b, 2);
    ASSERT_EQ(write(b, "xy").ax, 2);
    seek(a, 0);
    EXPECT_EQ(read(a, 10), "01xy456789");
    seek(a, 4);
    ASSERT_EQ(write(a, "AB").ax, 2);
    ASSERT_EQ(write(a, "cdefgh").ax, 6);  // past the old end
    seek(a, 0);
    EXPECT_EQ(read(a, 100), "01xyABcdefgh");
    seek(a, 20);
    ASSERT_EQ(write(a, "Z").ax, 1);  // a gap of zeros before it
    seek(a, 10);
    EXPECT_EQ(read(a, 100), std::string("gh\0\0\0\0\0\0\0\0Z", 11));
    seek(b, 5);
    ASSERT_EQ(write(b, "").ax, 0);  // the file ends at 5
    seek(a, 0);
    EXPECT_EQ(read(a, 100), "01xyA");
    close(a);
    close(b);
}

// A host read error while the window fills is the error of the read that
// asked; the pointer stays and the next read succeeds.
TEST_F(DosReadCache, AFailedFillIsTheReadsError) {
    host_file("F.DAT", text(100));
    const auto h = open("F.DAT");
    auto& faults = HostFaults::install(dos());
    faults.fail(HostOp::read, 1, EIO);
    const auto r = on_handle(0x3F, h, 10);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);  // access denied
    EXPECT_EQ(read(h, 10), text(10));
}

// Against a plain string, a fixed random run of reads, writes and seeks
// through two handles of one file.
TEST_F(DosReadCache, AgreesWithTheFileOverARandomRun) {
    std::string model = text(9000);
    host_file("R.DAT", model);
    const std::uint16_t h[2] = {open("R.DAT", 2), open("R.DAT", 2)};
    std::uint32_t at[2] = {0, 0};
    std::mt19937 rng(20261220);
    for (int step = 0; step < 3000; ++step) {
        const int k = static_cast<int>(rng() % 2);
        const auto to = static_cast<std::uint32_t>(rng() % 10000);
        seek(h[k], to);
        at[k] = to;
        const auto n = static_cast<std::uint16_t>(1 + rng() % 600);
        if (rng() % 4 == 0) {
            std::string bytes(n, static_cast<char>('A' + step % 26));
            ASSERT_EQ(write(h[k], bytes).ax, n);
            if (model.size() < at[k] + n) model.resize(at[k] + n, '\0');
            model.replace(at[k], n, bytes);
        } else {
            const std::string want = at[k] >= model.size() ? "" : model.substr(at[k], n);
            ASSERT_EQ(read(h[k], n), want) << "step " << step;
        }
    }
    close(h[0]);
    close(h[1]);
    EXPECT_EQ(host_content("R.DAT"), model);
}

}  // namespace
}  // namespace qbcall::testing
