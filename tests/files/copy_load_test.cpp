/*
 * Runs COPYFILE and MLOAD through the BASIC caller against real host directories and checks
 * status, file contents, memory and DOS calls. Host files are written straight on the host before
 * recording starts, so the counts hold only the routine's own calls. COPYFILE answers in a status
 * variable: 0 for a copy, a DOS error code for a source that is not found, -1 for a destination
 * that is refused. MLOAD is passed only a file name, so its tests read the machine's memory to see
 * what was loaded. Many tests end by checking that no handle stayed open.
 */
#include <unistd.h>

#include <string>

#include "machine/memory_map.hpp"
#include "routines/registry.hpp"
#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

// The i / 251 term breaks the 256-byte period that i * 7 alone would have, so a block repeated or
// put in the wrong place shows. Byte 0 is 0, but byte 4096 is 16: the product's low byte is 0
// again and 4096 / 251 adds 16.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class CopyFile : public FilesTest {
protected:
    // Starts at a value no test expects, so a status that was never written stands out. It is not
    // reset between copies within one test.
    host::IntegerVar status = var(-99);
    int copy(std::string_view from, std::string_view to) {
        caller.call("COPYFILE", {name(from), name(to), status});
        return status.get();
    }
};

class CopyFileSizes : public CopyFile, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CopyFileSizes, CopiesInBlocksOf4096AndGivesTheSourcesStamp) {
    const std::size_t size = GetParam();
    host_file("SOURCE.BIN", pattern(size));
    // DOS file times count seconds in steps of two, so an even second is needed for the stamp to
    // compare equal.
    set_host_time("SOURCE.BIN", 1995, 12, 25, 13, 45, 30);
    record_dos_calls();
    EXPECT_EQ(copy("SOURCE.BIN", "COPY.BIN"), 0);
    EXPECT_EQ(host_content("COPY.BIN"), pattern(size));
    // Full blocks need one more read to see the end; a short block ends it.
    EXPECT_EQ(calls_of(0x3F), static_cast<long>(size / 4096 + 1));
    // Rounded up, because a partial block is still one write: 4097 bytes take 2 writes, 8192 also
    // take 2, and an empty file takes none.
    EXPECT_EQ(calls_of(0x40), static_cast<long>((size + 4095) / 4096));
    const std::tm t = host_time("COPY.BIN");
    EXPECT_EQ(t.tm_year + 1900, 1995);
    EXPECT_EQ(t.tm_mon + 1, 12);
    EXPECT_EQ(t.tm_mday, 25);
    EXPECT_EQ(t.tm_hour, 13);
    EXPECT_EQ(t.tm_min, 45);
    EXPECT_EQ(t.tm_sec, 30);
    EXPECT_EQ(open_handles(), 0);
}

// The sizes sit on the block edges: empty, exactly one block, one byte over, two full blocks, and
// a file longer than a 16-bit count can hold. The names keep to letters, digits and underscores,
// as googletest requires.
INSTANTIATE_TEST_SUITE_P(Bytes, CopyFileSizes, ::testing::Values(0, 4096, 4097, 8192, 70000),
                         [](const auto& param_info) { return "of_" + std::to_string(param_info.param); });

// A missing file gives 2 and a missing directory gives 3. The destination must not appear, so the
// source has to be opened before anything is created.
TEST_F(CopyFile, MissingSourceGivesTheDosErrorAndCreatesNothing) {
    EXPECT_EQ(copy("NONE.TXT", "OUT.TXT"), 2);
    EXPECT_EQ(copy("NODIR\\NONE.TXT", "OUT.TXT"), 3);
    EXPECT_FALSE(fs::exists(root / "OUT.TXT"));
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(CopyFile, DestinationThatCannotBeCreatedGivesMinusOneAndStaysAsItWas) {
    host_file("SOURCE.TXT", "new text");
    host_file("LOCKED.TXT", "old text");
    fs::permissions(root / "LOCKED.TXT", fs::perms::owner_read);
    // Writing a file inside is what makes FOLDER exist as a directory.
    host_file("FOLDER/INSIDE.TXT", "x");
    // A link that leads out of the drive is no way to a host file outside.
    host_file("OUTSIDE.TXT", "outside", temp.path);
    fs::create_symlink(temp.path / "OUTSIDE.TXT", root / "ESCAPE.TXT");
    // In turn: a read-only file, a directory, a wildcard, a missing directory, a path above the
    // drive's root, a link out of the drive, and a device name used as a directory.
    for (const char* to :
         {"LOCKED.TXT", "FOLDER", "*.TXT", "NODIR\\OUT.TXT", "..\\OUT.TXT", "ESCAPE.TXT", "CON\\X.TXT"}) {
        SCOPED_TRACE(to);
        EXPECT_EQ(copy("SOURCE.TXT", to), -1);
        EXPECT_EQ(open_handles(), 0);
    }
    EXPECT_EQ(host_content("LOCKED.TXT"), "old text");
    EXPECT_EQ(host_content("OUTSIDE.TXT", temp.path), "outside");
    // The drive's root is the directory c inside temp.path, so this is where "..\\OUT.TXT" would
    // land if it climbed out.
    EXPECT_FALSE(fs::exists(temp.path / "OUT.TXT"));
    EXPECT_EQ(copy("ESCAPE.TXT", "IN.TXT"), 2);  // nor a way in
    EXPECT_FALSE(fs::exists(root / "IN.TXT"));
}

TEST_F(CopyFile, CopyHasTheNormalAttributeWhateverTheSources) {
    host_file("RO.TXT", "read only");
    fs::permissions(root / "RO.TXT", fs::perms::owner_read);
    EXPECT_EQ(copy("RO.TXT", "RW.TXT"), 0);
    // Only the write bit is tested, since the other permission bits may depend on the host's
    // umask.
    EXPECT_NE(fs::status(root / "RW.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(host_content("RW.TXT"), "read only");
}

TEST_F(CopyFile, DevicesAsSourceOrDestination) {
    host_file("DATA.TXT", "data");
    // NUL reads as empty at once, so the copy succeeds and leaves a file of no bytes.
    EXPECT_EQ(copy("NUL", "EMPTY.TXT"), 0);
    EXPECT_EQ(host_content("EMPTY.TXT"), "");
    EXPECT_EQ(copy("DATA.TXT", "NUL"), 0);
    EXPECT_EQ(copy("CON", "KEYS.TXT"), 0);  // a batch run: only the keys already typed, none
    // In DOS a device name with an extension still means the device, so this goes to the console.
    EXPECT_EQ(copy("DATA.TXT", "CON.TXT"), 0);
    EXPECT_EQ(copy("AUX", "FROMAUX.TXT"), 0);
    EXPECT_EQ(host_content("FROMAUX.TXT"), "");
    EXPECT_EQ(copy("DATA.TXT", "PRN"), 0);
    EXPECT_FALSE(fs::exists(root / "PRN"));
    EXPECT_EQ(host_content("DATA.TXT"), "data");
    EXPECT_EQ(open_handles(), 0);
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct SameFile {
    const char* label;
    const char* destination;
};

class CopyOntoItself : public CopyFile, public ::testing::WithParamInterface<SameFile> {};

// Creating the destination would empty the source before its first block
// was read: the copy is refused before anything is created or emptied.
TEST_P(CopyOntoItself, IsRefusedAndTheFileKeepsItsData) {
    // 5000 bytes are more than one block of 4096, so damage to either the first or the second
    // block would show.
    host_file("SUB/Long File Name.txt", pattern(5000));
    // Makes the NESTED directory that the dot_dot case passes through.
    host_file("SUB/NESTED/KEEP.TXT", "k");
    // The link's target is relative to SUB, so it stays inside the drive and reaches the source
    // file itself.
    fs::create_symlink("Long File Name.txt", root / "SUB" / "LINK.TXT");
    // Drive 2 is C:, counted from A: as 0. The relative names below reach the file only while its
    // current directory is the root.
    ASSERT_EQ(m.dos().drives().drive(2)->cwd.size(), 0u);
    EXPECT_EQ(copy("C:\\SUB\\LONGFI~1.TXT", GetParam().destination), -1);
    EXPECT_EQ(host_content("SUB/Long File Name.txt"), pattern(5000));
    EXPECT_EQ(open_handles(), 0);
}

// Each destination is another spelling of the source. In long_extension_cut the extension TXTX is
// cut to three letters and so becomes TXT again.
INSTANTIATE_TEST_SUITE_P(Names, CopyOntoItself,
                         ::testing::Values(SameFile{"same_name", "C:\\SUB\\LONGFI~1.TXT"},
                                           SameFile{"lower_case", "c:\\sub\\longfi~1.txt"},
                                           SameFile{"relative", "SUB\\LONGFI~1.TXT"},
                                           SameFile{"dot", ".\\SUB\\.\\LONGFI~1.TXT"},
                                           SameFile{"dot_dot", "SUB\\NESTED\\..\\LONGFI~1.TXT"},
                                           SameFile{"forward_slashes", "/sub/longfi~1.txt"},
                                           SameFile{"long_extension_cut", "SUB\\LONGFI~1.TXTX"},
                                           SameFile{"link_in_the_drive", "SUB\\LINK.TXT"}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// E: is mounted on C:'s SUB directory, so the two names share neither drive nor path and yet mean
// one host file. Comparing DOS names alone would miss it.
TEST_F(CopyFile, OntoItselfThroughAnotherDriveOnTheSameDirectory) {
    host_file("SUB/FILE.TXT", "precious");
    machine::MachineConfig cfg;
    cfg.drives = {{'C', root.string(), ""}, {'E', (root / "SUB").string(), ""}};
    machine::Machine two{cfg};
    frame::Library other{two, routines::registry()};
    host::Caller c{other};
    auto result = c.integer_variable(-99);
    // The fixture's name() serves its own caller, so the closing zero byte is added by hand for
    // this one.
    const std::string from = std::string("E:\\FILE.TXT") + '\0';
    const std::string to = std::string("C:\\SUB\\FILE.TXT") + '\0';
    c.call("COPYFILE", {c.str(from), c.str(to), result});
    EXPECT_EQ(result.get(), -1);
    EXPECT_EQ(host_content("SUB/FILE.TXT"), "precious");
    // A different file of the same name on another drive is copied.
    host_file("FILE.TXT", "other");
    // Here from is the destination: E:\FILE.TXT receives the data of the file in C:'s root.
    c.call("COPYFILE", {c.str(std::string("C:\\FILE.TXT") + '\0'), c.str(from), result});
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(host_content("SUB/FILE.TXT"), "other");
}

class MLoad : public FilesTest {
protected:
    // Builds a file image: the byte 0xFD, then three words with the low byte first, then the data.
    // The header is 7 bytes; a length of 4000 (0x0FA0) is stored as A0 0F.
    static std::string image(std::uint16_t segment, std::uint16_t offset, std::uint16_t length,
                             std::string_view bytes) {
        std::string h = "\xFD";
        for (std::uint16_t w : {segment, offset, length}) {
            h += static_cast<char>(w & 0xFF);
            h += static_cast<char>(w >> 8);
        }
        return h + std::string(bytes);
    }
    void mload(std::string_view file) { caller.call("MLOAD", {name(file)}); }
    // The offset is cut to 16 bits at each step, so a read past 0xFFFF goes on at offset 0 of the
    // same segment.
    std::string memory(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += static_cast<char>(m.memory().read8(segment, static_cast<std::uint16_t>(offset + i)));
        return out;
    }
    static constexpr std::uint16_t free_segment = machine::memory_map::free_memory_segment;
};

TEST_F(MLoad, ScreenImageLoadsExactlyItsLengthInFourBlocks) {
    const std::string screen = pattern(4000);
    // The 300 extra bytes lie beyond the length in the header, and the 0xAA bytes in memory after
    // the screen would be overwritten if they were loaded. The last of the four blocks is 4000 - 3
    // * 1024 = 928 bytes.
    host_file("SCREEN.BIN", image(0xB800, 0, 4000, screen) + std::string(300, '\x55'));
    m.memory().fill(0xB800, 4000, 16, 0xAA);
    record_dos_calls();
    mload("SCREEN.BIN");
    EXPECT_EQ(memory(0xB800, 0, 4000), screen);
    EXPECT_EQ(memory(0xB800, 4000, 16), std::string(16, '\xAA'));
    EXPECT_EQ(calls_of(0x3F), 1 + 4);  // the header, then four blocks of at most 1024
    EXPECT_EQ(open_handles(), 0);
}

// 64000 is above 32767, so a length taken as a signed 16-bit number would turn into -1536.
TEST_F(MLoad, ImageOf64000BytesLoadsWhole) {
    const std::string bytes = pattern(64000);
    host_file("BIG.BIN", image(free_segment, 0, 64000, bytes));
    mload("BIG.BIN");
    EXPECT_EQ(memory(free_segment, 0, 64000), bytes);
}

TEST_F(MLoad, BlockPastTheEndOfItsSegmentWrapsWithinIt) {
    // 0x100 bytes fill the segment up to 0xFFFF and the other 0x100 go to its start.
    host_file("WRAP.BIN", image(free_segment, 0xFF00, 0x0200, pattern(0x200)));
    mload("WRAP.BIN");
    EXPECT_EQ(memory(free_segment, 0xFF00, 0x100), pattern(0x200).substr(0, 0x100));
    EXPECT_EQ(memory(free_segment, 0x0000, 0x100), pattern(0x200).substr(0x100));
    // Segment + 0x1000 is 64 KB higher, where the data would land if the address ran on instead of
    // wrapping.
    EXPECT_EQ(memory(free_segment + 0x1000, 0, 0x100), std::string(0x100, '\0'));
}

TEST_F(MLoad, WritesNothingForAForeignShortOrEmptyImage) {
    // FOREIGN has a wrong first byte, SHORT stops one byte before the end of the header, and ZERO
    // has data but a length of 0.
    host_file("FOREIGN.BIN", "\xFE" + image(free_segment, 0, 4, "ABCD").substr(1));
    host_file("SHORT.BIN", image(free_segment, 0, 4, "").substr(0, 6));
    host_file("ZERO.BIN", image(free_segment, 0, 0, "ABCD"));
    for (const char* file : {"FOREIGN.BIN", "SHORT.BIN", "ZERO.BIN", "MISSING.BIN", "CON", "*.BIN"}) {
        SCOPED_TRACE(file);
        mload(file);
        EXPECT_EQ(memory(free_segment, 0, 4), std::string(4, '\0'));
        EXPECT_EQ(open_handles(), 0);
    }
}

TEST_F(MLoad, FileShorterThanItsLengthLeavesWhatWasLoaded) {
    // The header promises 5000 bytes but 3000 follow: two full blocks and one of 952. They stay
    // loaded, and the memory after them is untouched.
    host_file("CUT.BIN", image(free_segment, 0x10, 5000, pattern(3000)));
    mload("CUT.BIN");
    EXPECT_EQ(memory(free_segment, 0x10, 3000), pattern(3000));
    EXPECT_EQ(memory(free_segment, 0x10 + 3000, 4), std::string(4, '\0'));
    EXPECT_EQ(open_handles(), 0);
}

}  // namespace
}  // namespace qbcall::testing
