/*
 * Exercises the INT 21h file functions: create, open, read, write, seek, close and time stamps,
 * with their error codes and sharing rules. Most tests put a file on the host, work on it through
 * the fixture's register helpers and look at the host file again, so both sides of the mapping are
 * compared. An open handle takes a place in a limited table and restricts later opens of the same
 * file, so closing in time is part of the logic. Three tests build a machine of their own, for
 * another table size or to watch it being destroyed.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

using DosFiles = DosTest;

TEST_F(DosFiles, CreateWriteSeekReadClose) {
    const auto h = create("c:\\data.txt");
    EXPECT_EQ(h, 5);  // the first handle after the five standard devices
    auto w = write(h, "HELLO WORLD");
    EXPECT_FALSE(w.carry);
    EXPECT_EQ(w.ax, 11);
    // 42h method 0 to offset 6, then read what follows.
    auto s = on_handle(0x42, h, 0, 0, 6);
    EXPECT_FALSE(s.carry);
    EXPECT_EQ(s.ax, 6);
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(read(h, 100), "WORLD");
    // Method 1 with -3 (CX:DX = FFFF:FFFD), method 2 with 0.
    s = on_handle(0x42, h, 0xFFFF, 1, 0xFFFD);
    EXPECT_EQ(s.ax, 8);
    s = on_handle(0x42, h, 0, 2, 0);
    EXPECT_EQ(s.ax, 11);
    close(h);
    // Created by DOS: an upper-case host name.
    EXPECT_TRUE(fs::exists(root / "DATA.TXT"));
    EXPECT_EQ(host_content("DATA.TXT"), "HELLO WORLD");
}

TEST_F(DosFiles, ReadPastTheEndGivesTheRestThenNothing) {
    host_file("FORTY.BIN", std::string(40, 'x'));
    const auto h = open("FORTY.BIN");
    // Reaching the end is not an error: carry stays clear and the count tells, first 40 of the 100
    // asked for, then 0.
    auto r = on_handle(0x3F, h, 100);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 40);
    r = on_handle(0x3F, h, 100);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0);
    close(h);
}

TEST_F(DosFiles, WriteOfNothingSetsTheLengthToThePointer) {
    host_file("REC.DAT", std::string(1000, 'r'));
    const auto h = open("REC.DAT", 2);
    on_handle(0x42, h, 0, 0, 256);
    // A write with a count of 0 is how DOS cuts a file: the 744 bytes after offset 256 go,
    // although no data is passed.
    auto r = write(h, "");
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(fs::file_size(root / "REC.DAT"), 256u);
    // Past the end it extends the file.
    on_handle(0x42, h, 0, 0, 300);
    write(h, "");
    EXPECT_EQ(fs::file_size(root / "REC.DAT"), 300u);
    close(h);
}

TEST_F(DosFiles, CreateEmptiesAnExistingFile) {
    host_file("OLD.TXT", "previous contents");
    const auto h = create("OLD.TXT");
    // Looked at before the close, so it is the create itself that has to empty the file.
    EXPECT_EQ(fs::file_size(root / "OLD.TXT"), 0u);
    close(h);
}

TEST_F(DosFiles, BufferWrapsWithinTheSegment) {
    const auto h = create("WRAP.BIN");
    // The two bytes lie at the opposite ends of one segment. Reading the second from the linear
    // address after DS:FFFF would fetch a byte of another segment instead of 'B'.
    m.memory().write8(data, 0xFFFF, 'A');
    m.memory().write8(data, 0x0000, 'B');
    auto r = on_handle(0x40, h, 2, 0, 0xFFFF);
    EXPECT_EQ(r.ax, 2);
    close(h);
    EXPECT_EQ(host_content("WRAP.BIN"), "AB");
}

TEST_F(DosFiles, ErrorCodes) {
    host_file("RO.TXT", "x");
    fs::permissions(root / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory(root / "SUB");
    struct Case {
        const char* what;
        std::uint8_t ah;
        const char* name;
        std::uint8_t al;
        std::uint16_t cx;
        std::uint16_t error;
    };
    // For 3Dh, AL holds the access mode in its low bits and the sharing mode from bit 4 up, so
    // 0x50 is sharing mode 5; for 3Ch, CX holds the attributes. A fault in the last part of a name
    // answers 2, one in the drive or directory before it answers 3.
    const Case cases[] = {
        {"open missing file", 0x3D, "NOPE.TXT", 0, 0, 2},
        {"open in missing directory", 0x3D, "NODIR\\A.TXT", 0, 0, 3},
        {"open through a file as directory", 0x3D, "RO.TXT\\A", 0, 0, 3},
        {"open a directory", 0x3D, "SUB", 0, 0, 5},
        {"open read-only file for writing", 0x3D, "RO.TXT", 1, 0, 5},
        {"open read-only file read/write", 0x3D, "RO.TXT", 2, 0, 5},
        {"access mode 3", 0x3D, "RO.TXT", 3, 0, 0x0C},
        {"sharing mode 5", 0x3D, "RO.TXT", 0x50, 0, 0x0C},
        {"create over read-only file", 0x3C, "RO.TXT", 0, 0, 5},
        {"create over a directory", 0x3C, "SUB", 0, 0, 5},
        {"create in missing directory", 0x3C, "NODIR\\A.TXT", 0, 0, 3},
        {"create with directory attribute", 0x3C, "NEW.TXT", 0, 0x10, 5},
        {"unmapped drive", 0x3D, "Q:\\A.TXT", 0, 0, 3},
        {"wildcard in a name", 0x3D, "A?.TXT", 0, 0, 2},
        {"two dots", 0x3D, "A.B.C", 0, 0, 2},
        {"open a file written as a directory", 0x3D, "RO.TXT\\", 0, 0, 3},
    };
    for (const auto& c : cases) {
        const auto r = named(c.ah, c.name, c.al, c.cx);
        EXPECT_TRUE(r.carry) << c.what;
        EXPECT_EQ(r.ax, c.error) << c.what;
    }
    // The refused creates must leave no trace: the read-only file keeps its byte and the one with
    // the directory attribute is not made.
    EXPECT_EQ(host_content("RO.TXT"), "x");
    EXPECT_FALSE(fs::exists(root / "NEW.TXT"));
}

TEST_F(DosFiles, InvalidHandlesAndWrongAccess) {
    EXPECT_EQ(on_handle(0x3E, 12).ax, 6);
    EXPECT_EQ(on_handle(0x3F, 12, 1).ax, 6);
    // 12 is a place in the table that is not open, 999 lies beyond the table; both are error 6.
    EXPECT_EQ(on_handle(0x40, 999, 1).ax, 6);
    EXPECT_EQ(on_handle(0x42, 12).ax, 6);
    EXPECT_EQ(on_handle(0x57, 12).ax, 6);
    host_file("A.TXT", "abc");
    const auto ro = open("A.TXT", 0);
    auto r = write(ro, "zz");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    const auto wo = open("A.TXT", 1);
    r = on_handle(0x3F, wo, 1);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 5);
    close(ro);
    close(wo);
    // A closed handle is invalid.
    EXPECT_EQ(on_handle(0x3E, ro).ax, 6);
    EXPECT_EQ(host_content("A.TXT"), "abc");
}

TEST_F(DosFiles, HandleTableFillsAtTwentyWithError4) {
    host_file("F.TXT");
    std::vector<std::uint16_t> handles;
    // The table has 20 places and the standard devices hold 0 to 4, which leaves 15 handles, 5 to
    // 19.
    for (int i = 0; i < 15; ++i) handles.push_back(open("F.TXT"));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    auto r = named(0x3D, "F.TXT");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 4);
    r = named(0x3C, "G.TXT");
    EXPECT_EQ(r.ax, 4);
    // A create that finds no free handle must not leave an empty file on the host.
    EXPECT_FALSE(fs::exists(root / "G.TXT"));
    // A freed handle is the next one given out.
    close(handles[3]);
    // handles[3] is 8, the only free place in a table that is otherwise full.
    EXPECT_EQ(open("F.TXT"), handles[3]);
}

TEST(DosHandleLimit, FollowsTheConfiguredTableSize) {
    TempDir t;
    std::ofstream(t.path / "F.TXT") << "";
    machine::MachineConfig c;
    c.drives = {{'C', t.path.string(), ""}};
    c.dos_files = 8;
    machine::Machine m(c);
    // The array takes in the literal's closing zero, which DOS needs to find the end of the name.
    const std::uint8_t name[] = "F.TXT";
    m.memory().write_block(machine::memory_map::caller_data_segment, 0, name);
    int opened = 0;
    for (;;) {
        machine::Registers r;
        r.ax = 0x3D00;
        r.ds = machine::memory_map::caller_data_segment;
        r.dx = 0;
        m.interrupt(0x21, r);
        if (r.carry) {
            EXPECT_EQ(r.ax, 4);
            break;
        }
        ++opened;
    }
    // Of the 8 places, 5 belong to the standard devices, so 3 opens succeed.
    EXPECT_EQ(opened, 3);
}

TEST_F(DosFiles, HostRefusingADescriptorIsError4) {
    host_file("F.TXT");
    machine::MachineConfig c;
    c.drives = {{'C', root.string(), ""}};
    // Far more than the host will allow below, so that the host's limit is met before DOS's own
    // table is full.
    c.dos_files = 200;
    machine::Machine big(c);
    const std::uint8_t name[] = "F.TXT";
    big.memory().write_block(data, name_at, name);
    std::size_t in_use = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++in_use;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the soft limit is lowered, which a process may raise again up to the hard one. It holds
    // for the whole process, so it is put back before the results are checked.
    rlimit low = saved;
    low.rlim_cur = in_use + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::uint16_t> handles;
    machine::Registers r;
    // The bound ends the loop even if the lowered limit never takes effect; the check of carry
    // then fails.
    for (int i = 0; i < 50; ++i) {
        r = {};
        r.ax = 0x3D00;
        r.ds = data;
        r.dx = name_at;
        big.interrupt(0x21, r);
        if (r.carry) break;
        handles.push_back(r.ax);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 4);
    EXPECT_GT(handles.size(), 3u);
    EXPECT_LT(handles.size(), 12u);
}

TEST_F(DosFiles, SharingModesBetweenHandles) {
    host_file("S.DAT", "s");
    host_file("sub/other.dat", "o");
    struct Case {
        std::uint8_t first;  // sharing * 16 + access
        std::uint8_t second;
        bool allowed;
    };
    constexpr std::uint8_t compat = 0x00, deny_all = 0x10, deny_write = 0x20, deny_read = 0x30,
                           deny_none = 0x40;
    constexpr std::uint8_t rd = 0, wr = 1, rw = 2;
    // The rule works both ways. 20h then 41h is refused because the first denies writing, and 41h
    // then 20h because the second denies what the first already does. Compatibility mode goes
    // together only with itself.
    const Case cases[] = {
        {compat | rd, compat | rw, true},         {compat | rw, deny_none | rd, false},
        {deny_none | rd, compat | rd, false},     {deny_all | rd, deny_none | rd, false},
        {deny_none | rd, deny_all | rd, false},   {deny_write | rd, deny_none | rd, true},
        {deny_write | rd, deny_none | wr, false}, {deny_none | wr, deny_write | rd, false},
        {deny_read | wr, deny_none | rd, false},  {deny_read | wr, deny_none | wr, true},
        {deny_none | rw, deny_none | rw, true},   {deny_none | rd, deny_read | rd, false},
        {deny_none | wr, deny_read | rd, true},
    };
    for (const auto& c : cases) {
        const auto first = open("S.DAT", c.first);
        // The second open uses another spelling of the same file.
        const auto r = named(0x3D, "c:\\sub\\..\\s.dat", c.second);
        EXPECT_EQ(!r.carry, c.allowed) << std::hex << int(c.first) << " then " << int(c.second);
        if (r.carry)
            EXPECT_EQ(r.ax, 0x20);
        else
            close(r.ax);
        // Another file is never affected.
        close(open("SUB\\OTHER.DAT", c.second));
        // Closed before the next case, or its mode would still count against the opens that
        // follow.
        close(first);
    }
    // Create cannot empty a file another handle denies writing to.
    const auto guard = open("S.DAT", deny_write | rd);
    const auto r = named(0x3C, "S.DAT");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x20);
    EXPECT_EQ(host_content("S.DAT"), "s");
    close(guard);
}

TEST_F(DosFiles, SharingFollowsTheFileNotTheName) {
    host_file("ORIGINAL.TXT", "x");
    fs::create_hard_link(root / "ORIGINAL.TXT", root / "HARDLINK.TXT");
    const auto h = open("ORIGINAL.TXT", 0x10);
    // The paths differ and neither is a spelling of the other, so the conflict is found only by
    // comparing the files themselves.
    const auto r = named(0x3D, "HARDLINK.TXT", 0x40);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x20);
    close(h);
}

TEST_F(DosFiles, StampGetSetSurvivesCloseAndWrites) {
    host_file("T.TXT", "t");
    const auto h = open("T.TXT", 2);
    // 25 December 1995, 13:45:30.
    const std::uint16_t time = (13 << 11) | (45 << 5) | 15;
    // The year counts from 1980, so 15 is 1995, and seconds are kept in steps of two, so the 15 in
    // the time means 30.
    const std::uint16_t date = (15 << 9) | (12 << 5) | 25;
    machine::Registers r;
    r.ax = 0x5701;
    r.bx = h;
    r.cx = time;
    r.dx = date;
    r = int21(r);
    EXPECT_FALSE(r.carry);
    write(h, "more");  // a later write does not undo the stamp
    close(h);
    const auto h2 = open("T.TXT");
    r = on_handle(0x57, h2, 0, 0);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.cx, time);
    EXPECT_EQ(r.dx, date);
    close(h2);
    struct stat st {};
    ASSERT_EQ(::stat((root / "T.TXT").c_str(), &st), 0);
    std::tm tm{};
    ::localtime_r(&st.st_mtime, &tm);
    EXPECT_EQ(tm.tm_year, 95);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 25);
    EXPECT_EQ(tm.tm_hour, 13);
    EXPECT_EQ(tm.tm_sec, 30);
    // The handle is closed by now, yet the answer is 1 and not 6: the unknown subfunction is
    // noticed before the handle.
    EXPECT_EQ(on_handle(0x57, h2, 0, 2).ax, 1);
}

TEST_F(DosFiles, StampWithFieldsOutOfRangeReadsBackAsGiven) {
    host_file("ODD.TXT");
    const auto h = open("ODD.TXT", 1);
    // Month 15 and minute 63, as a caller that packs without checking can give.
    const std::uint16_t time = (10 << 11) | (63 << 5) | 3;
    // 15 and 63 are the most the four-bit month and six-bit minute can hold. A host time would
    // turn 10:63 into 11:03, so the packed words themselves must be what comes back.
    const std::uint16_t date = (20 << 9) | (15 << 5) | 1;
    machine::Registers r;
    r.ax = 0x5701;
    r.bx = h;
    r.cx = time;
    r.dx = date;
    int21(r);
    close(h);
    const auto h2 = open("ODD.TXT");
    r = on_handle(0x57, h2, 0, 0);
    EXPECT_EQ(r.cx, time);
    EXPECT_EQ(r.dx, date);
    close(h2);
}

TEST_F(DosFiles, DescriptorsAreClosedWithTheMachine) {
    // The iterator holds a descriptor of its own while it counts. That adds the same one to each
    // count, so comparisons still hold.
    auto count_fds = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    host_file("A.TXT");
    const auto before = count_fds();
    {
        // The machine lives only in this block and its three handles are never closed through DOS,
        // so its destructor has to give the descriptors back.
        machine::MachineConfig c;
        c.drives = {{'C', root.string(), ""}};
        machine::Machine other(c);
        machine::Registers r;
        for (int i = 0; i < 3; ++i) {
            // Six bytes are the five characters of the name and its closing zero.
            other.memory().write_block(
                data, name_at,
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("A.TXT"), 6));
            r = {};
            r.ax = 0x3D00;
            r.ds = data;
            r.dx = name_at;
            other.interrupt(0x21, r);
            EXPECT_FALSE(r.carry);
        }
        EXPECT_GT(count_fds(), before);
    }
    EXPECT_EQ(count_fds(), before);
}

}  // namespace
}  // namespace qbcall::testing
