/*
 * Runs the DOS directory searches, INT 21h functions 4Eh (find first) and 4Fh (find next), against
 * real files made in a host directory. Find first takes a pattern and an attribute mask and leaves
 * its result in the current transfer area, together with the state from which find next goes on.
 * Tests therefore set the area before they search and read names and records back out of it. The
 * expected lists are in order of DOS name, whatever order the files were made in. The last test
 * uses the drive and search counters to show what each step costs.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <vector>

#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

class DosSearch : public DosTest {
protected:
    static constexpr std::uint16_t dta = 0x2000;

    // Function 1Ah takes the area from DS:DX. Every later 4Eh and 4Fh works on the area set last,
    // so switching areas also switches which search goes on.
    void set_dta(std::uint16_t off) {
        machine::Registers r;
        r.ax = 0x1A00;
        r.ds = data;
        r.dx = off;
        int21(r);
    }
    // The name starts at offset 1Eh of the area and ends with a zero. Thirteen bytes hold the
    // longest form, 8 + 1 + 3 characters and the zero, so the loop stays inside the record even if
    // no zero comes.
    std::string found_name(std::uint16_t area = dta) {
        std::string name;
        for (std::uint16_t i = 0; i < 13; ++i) {
            const auto c = m.memory().read8(data, static_cast<std::uint16_t>(area + 0x1E + i));
            if (!c) break;
            name += static_cast<char>(c);
        }
        return name;
    }
    // Every name a search gives, in order; the last status in `end`.
    std::vector<std::string> list(std::string_view pattern, std::uint16_t mask,
                                  std::uint16_t* end = nullptr) {
        // Sets the area itself because found_name() reads this one by default; a test may have
        // moved it elsewhere.
        set_dta(dta);
        std::vector<std::string> names;
        auto r = named(0x4E, pattern, 0, mask);
        while (!r.carry) {
            EXPECT_EQ(r.ax, 0);
            names.push_back(found_name());
            r = plain(0x4F);
        }
        // AX of the call that set carry: 12h when at least one name came first, but find first's
        // own error, such as 2, when nothing matched.
        if (end) *end = r.ax;
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(DosSearch, ThreeFilesThenNoMoreFiles) {
    host_file("A.TXT");
    host_file("B.TXT");
    host_file("C.TXT");
    host_file("D.DOC");
    std::uint16_t end = 0;
    EXPECT_EQ(list("*.TXT", 0, &end), (Names{"A.TXT", "B.TXT", "C.TXT"}));
    EXPECT_EQ(end, 0x12);
    // And once more: the search that ended stays ended.
    EXPECT_EQ(plain(0x4F).ax, 0x12);
}

TEST_F(DosSearch, NoMatchNoPath) {
    host_file("A.TXT");
    auto r = named(0x4E, "*.BAS");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    // A missing directory is error 3, path not found; above, the directory was there and only the
    // match was missing, which is error 2.
    r = named(0x4E, "NODIR\\*.*");
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(plain(0x4F).ax, 0x12);  // a failed find first leaves nothing to continue
}

TEST_F(DosSearch, TemplatesFollowTheElevenByteForm) {
    for (const char* n : {"AXB.TXT", "ABC.TXT", "A.TXT", "ANOEXT", "B.TXT", "README", "READ.ME"})
        host_file(n);
    struct Case {
        const char* pattern;
        Names names;
    };
    const Case cases[] = {
        {"A*B.TXT", {"A.TXT", "ABC.TXT", "AXB.TXT"}},  // the star fills the field; B is ignored
        {"*", {"ANOEXT", "README"}},                   // no dot: only names without extension
        {"*.", {"ANOEXT", "README"}},
        {"*.*", {"A.TXT", "ABC.TXT", "ANOEXT", "AXB.TXT", "B.TXT", "READ.ME", "README"}},
        {"?.TXT", {"A.TXT", "B.TXT"}},
        {"A??.*", {"A.TXT", "ABC.TXT", "AXB.TXT"}},
        {"read*.m?", {"READ.ME"}},
        {"R*", {"README"}},
    };
    for (const auto& c : cases) EXPECT_EQ(list(c.pattern, 0), c.names) << c.pattern;
}

TEST_F(DosSearch, AttributeRules) {
    host_file("PLAIN.TXT");
    host_file("HIDDEN.TXT");
    host_file("SYSTEM.TXT");
    host_file("RO.TXT");
    fs::create_directory(root / "DIR");
    // Function 43h with AL = 1 sets attributes: 20h is archive, to which 02h adds hidden, 04h
    // system and 01h read-only.
    EXPECT_FALSE(named(0x43, "HIDDEN.TXT", 1, 0x22).carry);
    EXPECT_FALSE(named(0x43, "SYSTEM.TXT", 1, 0x24).carry);
    EXPECT_FALSE(named(0x43, "RO.TXT", 1, 0x21).carry);
    struct Case {
        std::uint16_t mask;
        Names names;
    };
    // Hidden, system and directory entries appear only when the mask has their bit, and ordinary
    // files come along with them. Mask 16h is 10h + 04h + 02h, so it lists all five entries.
    const Case cases[] = {
        {0x00, {"PLAIN.TXT", "RO.TXT"}},
        {0x21, {"PLAIN.TXT", "RO.TXT"}},  // read-only and archive bits of the mask change nothing
        {0x02, {"HIDDEN.TXT", "PLAIN.TXT", "RO.TXT"}},
        {0x04, {"PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}},
        {0x10, {"DIR", "PLAIN.TXT", "RO.TXT"}},  // no . and .. in the root
        {0x16, {"DIR", "HIDDEN.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}},
        {0x08, {}},                              // no volume label on this drive
        {0x18, {"DIR", "PLAIN.TXT", "RO.TXT"}},  // the label only for exactly 08h
    };
    for (const auto& c : cases) EXPECT_EQ(list("*.*", c.mask), c.names) << std::hex << c.mask;
    // In a subdirectory . and .. come first when directories are asked for.
    host_file("DIR/X.TXT");
    EXPECT_EQ(list("DIR\\*.*", 0x10), (Names{".", "..", "X.TXT"}));
    EXPECT_EQ(list("DIR\\*.*", 0), (Names{"X.TXT"}));
}

TEST(DosVolumeLabel, OnlyForMaskEight) {
    TempDir t;
    std::ofstream(t.path / "A.TXT") << "";
    machine::MachineConfig c;
    c.drives = {{'C', t.path.string(), "WORKDISK01"}};
    machine::Machine m(c);
    // The array includes the literal's closing zero, which ends the name for DOS.
    const std::uint8_t pattern[] = "*.*";
    m.memory().write_block(machine::memory_map::caller_data_segment, 0, pattern);
    machine::Registers r;
    r.ax = 0x4E00;
    r.cx = 0x08;
    r.ds = machine::memory_map::caller_data_segment;
    m.interrupt(0x21, r);
    ASSERT_FALSE(r.carry);
    // No 1Ah call was made here, so the record goes to the default area at offset 80h of the PSP.
    const auto dta = machine::memory_map::psp_segment;
    EXPECT_EQ(m.memory().read8(dta, 0x80 + 0x15), 0x08);
    EXPECT_EQ(m.memory().read8(dta, 0x80 + 0x1E), 'W');
    EXPECT_EQ(m.memory().read8(dta, 0x80 + 0x26), '.');  // WORKDISK.01
}

TEST_F(DosSearch, FindRecordLayout) {
    host_file("README.TXT", std::string(70000, 'r'));
    // The descriptor serves only to set the modification time; UTIME_OMIT leaves the access time
    // alone. The size of 70000 does not fit in 16 bits, so both words of the size field are
    // tested.
    const int fd = ::open((root / "README.TXT").c_str(), O_WRONLY);
    // 25 December 1995, 13:45:30 local time.
    std::tm tm{};
    tm.tm_year = 95;
    tm.tm_mon = 11;
    tm.tm_mday = 25;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&tm), 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    set_dta(dta);
    // The filler shows which bytes the search writes: the zeros after the name must be stored by
    // it, and the byte at 2Bh must survive.
    for (std::uint16_t i = 0; i < 64; ++i) m.memory().write8(data, static_cast<std::uint16_t>(dta + i), 0xEE);
    const auto r = named(0x4E, "readme.txt");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0);
    // The 15h bytes before this are the search's own state and are not compared. The rest is 22
    // bytes: attribute 1, time 2, date 2, size 4 and name 13.
    std::array<std::uint8_t, 0x2B - 0x15> record{};
    m.memory().read_block(data, dta + 0x15, record);
    const std::array<std::uint8_t, 0x2B - 0x15> expected = {
        0x20,                    // archive
        0xAF, 0x6D,              // 13:45:30 = (13 << 11) | (45 << 5) | 15
        0x99, 0x1F,              // 1995-12-25 = (15 << 9) | (12 << 5) | 25
        0x70, 0x11, 0x01, 0x00,  // 70000
        'R',  'E',  'A',  'D',  'M', 'E', '.', 'T', 'X', 'T', 0, 0, 0};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(m.memory().read8(data, dta + 0x2B), 0xEE);  // nothing past the record
}

// Two unfinished searches take turns. Each find next must go on from the state in the current
// area, so the second one's end at Y.DOC must not stop the first from reaching C.TXT.
TEST_F(DosSearch, SeveralAreasStayIndependent) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "X.DOC", "Y.DOC"}) host_file(n);
    const std::uint16_t first = 0x3000, second = 0x3100;
    set_dta(first);
    ASSERT_FALSE(named(0x4E, "*.TXT").carry);
    set_dta(second);
    ASSERT_FALSE(named(0x4E, "*.DOC").carry);
    set_dta(first);
    ASSERT_FALSE(plain(0x4F).carry);
    EXPECT_EQ(found_name(first), "B.TXT");
    set_dta(second);
    ASSERT_FALSE(plain(0x4F).carry);
    EXPECT_EQ(found_name(second), "Y.DOC");
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    set_dta(first);
    ASSERT_FALSE(plain(0x4F).carry);
    EXPECT_EQ(found_name(first), "C.TXT");
    // 2Fh reports the area in use.
    const auto g = plain(0x2F);
    EXPECT_EQ(g.es, data);
    EXPECT_EQ(g.bx, first);
}

TEST_F(DosSearch, StaleOrForeignAreasGiveNoMoreFiles) {
    host_file("A.TXT");
    host_file("B.TXT");
    set_dta(dta);
    ASSERT_FALSE(named(0x4E, "*.TXT").carry);
    std::array<std::uint8_t, 0x15> saved{};
    // Taken after A.TXT was found, so putting these bytes back makes B.TXT the next answer for as
    // long as the search lives.
    m.memory().read_block(data, dta, saved);
    // A byte of the state changed: refused.
    m.memory().write8(data, dta + 0x11, static_cast<std::uint8_t>(saved[0x11] + 1));
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    // Bytes that never came from a search: refused.
    for (std::uint16_t i = 0; i < 0x15; ++i)
        m.memory().write8(data, static_cast<std::uint16_t>(dta + i), static_cast<std::uint8_t>(i * 37));
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    // The saved state still works; once the search ends, a copy of its state is stale.
    m.memory().write_block(data, dta, saved);
    ASSERT_FALSE(plain(0x4F).carry);
    EXPECT_EQ(found_name(), "B.TXT");
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    m.memory().write_block(data, dta, saved);
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    // A state whose slot has since been given to another search is stale too.
    for (std::size_t i = 0; i <= machine::dos::Searches::max_slots; ++i)
        ASSERT_FALSE(named(0x4E, "*.TXT").carry);
    // The loop made one search more than max_slots. Pattern and files were the same as in the
    // first search, so the state must differ in what marks the search itself.
    std::array<std::uint8_t, 0x15> newest{};
    m.memory().read_block(data, dta, newest);
    EXPECT_NE(newest, saved);
    m.memory().write_block(data, dta, saved);
    EXPECT_EQ(plain(0x4F).ax, 0x12);
}

TEST_F(DosSearch, AliasesAreListedAndOpened) {
    // Two of the host names differ only in case and want the same DOS name. The contents tell
    // which file each alias opens.
    host_file("Long File Name.text", "long");
    host_file("longfile.txt", "short");
    host_file("LongFile.TXT", "clash");
    // Each name and extension pair counts its own ~N.
    EXPECT_EQ(list("*.*", 0), (Names{"LONGFILE.TXT", "LONGFI~1.TEX", "LONGFI~1.TXT"}));
    // Sorted host order: "LongFile.TXT" < "longfile.txt", so the first keeps the name.
    auto h = open("LONGFILE.TXT");
    EXPECT_EQ(read(h, 10), "clash");
    close(h);
    h = open("longfi~1.tex");
    EXPECT_EQ(read(h, 10), "long");
    close(h);
    h = open("LONGFI~1.TXT");
    EXPECT_EQ(read(h, 10), "short");
    close(h);
}

TEST_F(DosSearch, TwentyThousandEntriesCostTheSameAtEveryPosition) {
    constexpr int count = 20000;
    // 7919 shares no factor with 20000, so the product modulo count gives each number exactly
    // once, in scattered order.
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.DAT", (i * 7919) % count);  // created out of order
        std::ofstream(root / name);
    }
    auto& counters = dos().drives().counters();
    auto& search = dos().searches().counters();
    set_dta(dta);
    ASSERT_FALSE(named(0x4E, "*.DAT").carry);
    EXPECT_EQ(found_name(), "F00000.DAT");
    // Copies taken after find first, which may read the directory; counters and search are
    // references and keep moving.
    const auto builds = counters.index_builds;
    const auto opens = counters.host_opens;
    const auto examined = search.entries_examined;
    EXPECT_EQ(examined, static_cast<std::uint64_t>(count));  // find first looked at each entry once
    std::uint64_t records_near_start = 0, records_near_end = 0;
    for (int i = 1; i < count; ++i) {
        const auto before = search.records_written;
        ASSERT_FALSE(plain(0x4F).carry);
        const auto cost = search.records_written - before;
        // Calls 1 to 99 here and 19901 to 19999 below are 99 each, so equal sums of 99 mean one
        // record written per call at both ends.
        if (i < 100) records_near_start += cost;
        if (i >= count - 99) records_near_end += cost;
        if (i == 12345) {
            EXPECT_EQ(found_name(), "F12345.DAT");
        }
    }
    EXPECT_EQ(records_near_start, records_near_end);
    EXPECT_EQ(records_near_start, 99u);
    EXPECT_EQ(plain(0x4F).ax, 0x12);
    // find next read no directory again, opened nothing and looked at no entry.
    EXPECT_EQ(counters.index_builds, builds);
    EXPECT_EQ(counters.host_opens, opens);
    EXPECT_EQ(search.entries_examined, examined);
}

}  // namespace
}  // namespace qbcall::testing
