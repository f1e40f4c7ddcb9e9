/*
 * Checks how DOS file attributes and time stamps map onto the host's extended attribute,
 * permissions and clock. The first tests call the parsing, updating and stamp functions directly
 * on byte vectors built by record() and bytes(). The DosAttributes tests go through function 43h
 * and the file calls instead, then look at the host file to see what was stored. Read-only has two
 * homes for a file, the stored value and the owner's write permission, so several tests check
 * both.
 */
#include <sys/stat.h>
#include <sys/xattr.h>

#include <vector>

#include "machine/dos/attributes.hpp"
#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

using machine::dos::dos_stamp;
using machine::dos::parse_dos_attrib;
using machine::dos::updated_dos_attrib;
using Bytes = std::vector<std::uint8_t>;

// The view's length is used, not a terminator, so a value may contain zero bytes.
Bytes bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A binary record as file servers write it: hex text and zero, padding to
// 2, the version twice, padding to 4, then the record's words.
Bytes record(std::string_view text, std::uint16_t version, std::uint32_t attrib) {
    // With the text "0x22" and its zero, 5 bytes are padded to 6, the two versions bring that to
    // 10, and padding to 12 puts the first word at offset 12. From version 2 on the flags word
    // comes first, so the attribute is at 16.
    Bytes v = bytes(text);
    v.push_back(0);
    while (v.size() % 2) v.push_back(0);
    for (int i = 0; i < 2; ++i) {
        v.push_back(static_cast<std::uint8_t>(version));
        v.push_back(static_cast<std::uint8_t>(version >> 8));
    }
    while (v.size() % 4) v.push_back(0);
    auto word = [&](std::uint32_t w) {
        // Words are stored low byte first, whatever the byte order of the host.
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    };
    if (version >= 2) word(0x11);  // flags / valid flags
    word(attrib);
    // Distinct filler values, so that an update touching anything beyond the attribute word shows
    // up in a comparison.
    for (int i = 0; i < 8; ++i) word(0xCAFE0000u + static_cast<std::uint32_t>(i));  // sizes and times
    return v;
}

TEST(DosAttrib, ReadsTextAndBinaryForms) {
    struct Case {
        const char* what;
        Bytes value;
        std::optional<std::uint32_t> attrib;
    };
    // Where a record's text and attribute word differ, the expected value shows which one was
    // read: version 3 gives 06h from the word, and unknown version 9 gives 4 from the text.
    const Case cases[] = {
        {"plain text", bytes("0x22"), 0x22},
        {"text with its zero", bytes(std::string_view("0x20\0", 5)), 0x20},
        {"upper-case hex", bytes("0X2A"), 0x2A},
        {"version 1", record("0x1", 1, 0x01), 0x01},
        {"version 3", record("0x26", 3, 0x06), 0x06},  // the record wins over its text
        {"version 4, empty text", record("", 4, 0x24), 0x24},
        {"version 5", record("0x10", 5, 0x10), 0x10},
        {"version 2", record("0x2", 2, 0x22), 0x22},
        {"unknown version: the text", record("0x4", 9, 0x20), 0x4},
        {"not hex", bytes("hidden"), std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_dos_attrib(c.value), c.attrib) << c.what;
}

TEST(DosAttrib, WritesTextOrOnlyTheAttributeFieldOfARecord) {
    EXPECT_EQ(updated_dos_attrib({}, 0x23), bytes("0x23"));
    // A plain text value is replaced whole, so it may become shorter.
    EXPECT_EQ(updated_dos_attrib(bytes("0x20"), 0x2), bytes("0x2"));
    // A record keeps every other byte; its text changes where the length allows.
    const Bytes old = record("0x20", 3, 0x20);
    // "0x20" and "0x22" have the same length, so both the text and the attribute word change, and
    // nothing else does.
    Bytes expected = record("0x22", 3, 0x22);
    EXPECT_EQ(updated_dos_attrib(old, 0x22), expected);
    // "0x2" and its zero fill 4 bytes, while "0x26" would need 5 and push the version along. Only
    // the word is updated, and parsing still gives 26h because the word wins.
    const Bytes longer = updated_dos_attrib(record("0x2", 4, 0x02), 0x26);
    EXPECT_EQ(parse_dos_attrib(longer), 0x26u);
    EXPECT_EQ(longer.size(), record("0x2", 4, 0x02).size());
    EXPECT_EQ(longer[2], '2');  // "0x2" stays: "0x26" would not fit in its place
}

TEST(DosStamps, TwoSecondsAndTheDosYearRange) {
    // Builds a host time from local time, which is what DOS stamps hold. A tm counts years from
    // 1900 and months from 0, and isdst = -1 lets mktime work out daylight saving.
    auto local = [](int year, int month, int day, int h, int m, int s) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    auto s = dos_stamp(local(1995, 12, 25, 13, 45, 31));
    // Seconds are kept in units of two, so 31 becomes 15, and years count from 1980, so 1995 is
    // 15.
    EXPECT_EQ(s.time, (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(s.date, (15 << 9) | (12 << 5) | 25);
    // Times outside the range are held at its ends: 1975 becomes 1 January 1980 at midnight, and
    // 2150 becomes 31 December 2107 at 23:59:58.
    s = dos_stamp(local(1975, 6, 1, 10, 0, 0));
    EXPECT_EQ(s.date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(s.time, 0);
    s = dos_stamp(local(2150, 6, 1, 10, 0, 0));
    EXPECT_EQ(s.date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(s.time, (23 << 11) | (59 << 5) | 29);
}

class DosAttributes : public DosTest {
protected:
    std::uint16_t get(std::string_view name) {
        const auto r = named(0x43, name, 0);
        EXPECT_FALSE(r.carry) << name;
        return r.cx;
    }
    std::string xattr(const fs::path& rel) {
        char buffer[64];
        const auto n = ::getxattr((root / rel).c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
        return n < 0 ? std::string("<none>") : std::string(buffer, static_cast<std::size_t>(n));
    }
    bool owner_writable(const fs::path& rel) {
        return (fs::status(root / rel).permissions() & fs::perms::owner_write) != fs::perms::none;
    }
};

TEST_F(DosAttributes, DefaultsOfFilesAndDirectories) {
    host_file("PLAIN.TXT");
    fs::create_directory(root / "DIR");
    EXPECT_EQ(get("PLAIN.TXT"), 0x20);  // no attribute stored: archive
    EXPECT_EQ(get("DIR"), 0x10);
    const auto r = named(0x43, "MISSING.TXT", 0);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 2);
    // Subfunction 2 is neither get (0) nor set (1), so the answer is error 1, invalid function.
    EXPECT_EQ(named(0x43, "X", 2).ax, 1);
}

TEST_F(DosAttributes, RoundTripsThroughTheHost) {
    host_file("F.TXT");
    // Read-only goes to both places: bit 0 of the stored text and the removed write permission.
    // Setting 20h below must undo both.
    EXPECT_FALSE(named(0x43, "F.TXT", 1, 0x07).carry);  // read-only, hidden, system
    EXPECT_EQ(xattr("F.TXT"), "0x7");
    EXPECT_FALSE(owner_writable("F.TXT"));
    EXPECT_EQ(get("f.txt"), 0x07);
    EXPECT_FALSE(named(0x43, "F.TXT", 1, 0x20).carry);
    EXPECT_TRUE(owner_writable("F.TXT"));
    EXPECT_EQ(get("F.TXT"), 0x20);
    // Bits DOS cannot set on a file.
    for (const int bad : {0x08, 0x10, 0x40, 0x100})
        EXPECT_EQ(named(0x43, "F.TXT", 1, static_cast<std::uint16_t>(bad)).ax, 5) << bad;

    // A directory keeps read-only in the attribute, never in its permissions.
    fs::create_directory(root / "D");
    const auto before = fs::status(root / "D").permissions();
    // 13h includes the directory bit 10h, which is accepted here though it is refused for a file.
    EXPECT_FALSE(named(0x43, "D", 1, 0x13).carry);
    EXPECT_EQ(fs::status(root / "D").permissions(), before);
    EXPECT_EQ(get("D"), 0x13);
}

TEST_F(DosAttributes, ReadsWhatOtherProgramsStored) {
    host_file("SERVER.TXT");
    const Bytes v = record("0x22", 3, 0x22);
    ASSERT_EQ(::setxattr((root / "SERVER.TXT").c_str(), "user.DOSATTRIB", v.data(), v.size(), 0), 0);
    EXPECT_EQ(get("SERVER.TXT"), 0x22);
    // Setting changes only the attribute field of that record.
    EXPECT_FALSE(named(0x43, "SERVER.TXT", 1, 0x24).carry);
    // Sized to the original record, so the length check proves the record was edited in place.
    Bytes stored(v.size());
    ASSERT_EQ(::getxattr((root / "SERVER.TXT").c_str(), "user.DOSATTRIB", stored.data(), stored.size()),
              static_cast<ssize_t>(v.size()));
    EXPECT_EQ(stored, record("0x24", 3, 0x24));
    // The owner write bit decides read-only whatever the attribute says.
    fs::permissions(root / "SERVER.TXT", fs::perms::owner_write, fs::perm_options::remove);
    // 24h is still stored; the missing write permission adds bit 0, giving 25h.
    EXPECT_EQ(get("SERVER.TXT"), 0x25);
}

TEST_F(DosAttributes, CreateAndWriteSetTheArchiveBit) {
    const auto h = create("HID.TXT", 0x02);
    close(h);
    // Creating with 02h adds the archive bit 20h. The next call clears it, so that the 22h after
    // the write can only come from writing.
    EXPECT_EQ(get("HID.TXT"), 0x22);
    EXPECT_FALSE(named(0x43, "HID.TXT", 1, 0x02).carry);
    const auto w = open("HID.TXT", 1);
    write(w, "changed");
    close(w);
    EXPECT_EQ(get("HID.TXT"), 0x22);
    // Created read-only: the new handle may still write.
    const auto ro = create("RO.TXT", 0x01);
    // AX is the count of bytes written. Read-only must not affect the handle that created the
    // file.
    EXPECT_EQ(write(ro, "abc").ax, 3);
    close(ro);
    EXPECT_EQ(get("RO.TXT"), 0x21);
    EXPECT_EQ(host_content("RO.TXT"), "abc");
}

}  // namespace
}  // namespace qbcall::testing
