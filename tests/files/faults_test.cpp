// The file routines when the host lets DOS down: a disk that fills part way
// through a copy, read errors, interrupted and short transfers, no
// descriptor left. Each routine answers with its documented status, keeps
// the source as it was and memory loaded so far, closes every handle it
// opened and leaves not one host descriptor more open than before.
#include <functional>
#include <string>

#include "machine/memory_map.hpp"
#include "tests/files/files_fixture.hpp"
#include "tests/machine/host_faults.hpp"

namespace qbcall::testing {
namespace {

// The step of 13 repeats every 256 bytes, and i / 509 shifts the values slowly so that equal
// offsets in different blocks differ. Byte 0 is 0 and byte 4096 is 8, so a block that is lost,
// repeated or out of place shows up.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    return s;
}

class RoutineFaults : public FilesTest {
protected:
    // Installed into the machine's DOS as the fixture is built; the reference is used to arrange
    // faults and clear them, and the fixture does not own the object.
    HostFaults& faults = HostFaults::install(m.dos());
    // Members are initialised in the order declared, so this count is taken after the
    // installation, and whatever that holds open belongs to the starting number.
    std::size_t descriptors_before = open_descriptors();

    // No handle of DOS and no host descriptor more than when the test began.
    void expect_nothing_left_open() {
        EXPECT_EQ(open_handles(), 0);
        EXPECT_EQ(open_descriptors(), descriptors_before);
    }
};

// ---- COPYFILE --------------------------------------------------------------

struct CopyFault {
    // Also becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    // Runs after the source is in place and just before the call, so it can limit transfers and
    // place errors by counting host operations.
    std::function<void(HostFaults&)> arrange;
    int status;          // what COPYFILE reports
    std::size_t copied;  // bytes the destination holds after
};

// GoogleTest finds this by argument lookup and prints the case by its name instead of dumping the
// bytes of the struct.
void PrintTo(const CopyFault& c, std::ostream* os) {
    *os << c.name;
}

// Joins the fault fixture to the parameter interface, so each case gets a fresh machine, fresh
// faults and its own descriptor count.
class CopyFaults : public RoutineFaults, public ::testing::WithParamInterface<CopyFault> {};

TEST_P(CopyFaults, StatusSourceUntouchedEveryHandleClosed) {
    const auto& c = GetParam();
    // COPYFILE moves 4096 bytes at a time, so 10000 bytes make blocks of 4096, 4096 and 1808, and
    // an error in the second block has whole data before it and data missing after it.
    const std::string source = pattern(10000);
    host_file("SOURCE.BIN", source);
    // A year long past tells a stamp carried over from the source apart from the time the host
    // gives a new file.
    set_host_time("SOURCE.BIN", 1995, 6, 15, 10, 20, 30);
    c.arrange(faults);
    auto status = var(-99);
    caller.call("COPYFILE", {name("SOURCE.BIN"), name("COPY.BIN"), status});
    // The faults go before the checks, which read files on the host themselves.
    faults.clear();
    EXPECT_EQ(status.get(), c.status);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 10000 bytes.
    EXPECT_TRUE(host_content("SOURCE.BIN") == source);
    EXPECT_EQ(host_time("SOURCE.BIN").tm_year + 1900, 1995);
    // 4 is the DOS code for too many open files and comes from opening the source. The copy fails
    // before the destination is created, so no file may exist, whereas a later failure leaves the
    // part already written.
    if (c.status == 4) {
        EXPECT_FALSE(fs::exists(root / "COPY.BIN"));
    } else {
        const std::string copy = host_content("COPY.BIN");
        EXPECT_EQ(copy.size(), c.copied);
        EXPECT_TRUE(copy == source.substr(0, c.copied));
        // The source's stamp goes to a finished copy only.
        EXPECT_EQ(host_time("COPY.BIN").tm_year + 1900 == 1995, c.status == 0);
    }
    expect_nothing_left_open();
}

// Status -1 marks a copy that broke off after both files were open, with the bytes that reached
// the destination beside it; 4 is DOS's own code, passed on from the source's open. An error in
// the second block leaves the 4096 bytes of the first.
INSTANTIATE_TEST_SUITE_P(
    Host, CopyFaults,
    ::testing::Values(CopyFault{"disk_full_at_the_first_block",
                                [](HostFaults& f) { f.fail_from(HostOp::write, 1, ENOSPC); }, -1, 0},
                      CopyFault{"disk_full_at_the_second_block",
                                [](HostFaults& f) { f.fail_from(HostOp::write, 2, ENOSPC); }, -1, 4096},
                      // The host takes 1000 bytes at a time, then the disk is full inside
                      // the second block: DOS writes fewer bytes than were read.
                      CopyFault{"disk_full_inside_a_block",
                                [](HostFaults& f) {
                                    // At 1000 bytes a time the first block takes five writes, four
                                    // of 1000 and one of 96. The sixth puts 1000 bytes of the
                                    // second block on the disk and the seventh fails, which leaves
                                    // 5096.
                                    f.limit_transfers(1000);
                                    f.fail_from(HostOp::write, 7, ENOSPC);
                                },
                                -1, 4096 + 1000},
                      CopyFault{"write_error", [](HostFaults& f) { f.fail(HostOp::write, 2, EIO); }, -1,
                                4096},
                      CopyFault{"read_error_in_the_second_block",
                                [](HostFaults& f) { f.fail(HostOp::read, 2, EIO); }, -1, 4096},
                      // A read error part way through a block must not pass for the end
                      // of the source: that would be a short copy reported as done.
                      CopyFault{"read_error_inside_a_block",
                                [](HostFaults& f) {
                                    f.limit_transfers(1000);
                                    f.fail(HostOp::read, 6, EIO);
                                },
                                -1, 4096},
                      CopyFault{"no_descriptor_for_the_source",
                                [](HostFaults& f) { f.fail_from(HostOp::open, 1, EMFILE); }, 4, 0},
                      CopyFault{"interrupted_and_short_transfers",
                                [](HostFaults& f) {
                                    // 4096 bytes now take six transfers, five of 777 and one of
                                    // 211. An interrupted call has to be repeated and a short one
                                    // continued from where it stopped; status 0 with all 10000
                                    // bytes shows that neither passed for an error or the end of
                                    // the file.
                                    f.limit_transfers(777);
                                    f.fail(HostOp::read, 1, EINTR, 2);
                                    f.fail(HostOp::write, 3, EINTR);
                                },
                                0, 10000}),
    [](const ::testing::TestParamInfo<CopyFault>& p) { return std::string(p.param.name); });

TEST_F(RoutineFaults, CopyWithoutADescriptorForTheDestinationGivesMinusOne) {
    host_file("SOURCE.BIN", "source");
    // The source opens; from then on the host has no descriptor to give.
    record_dos_calls();
    auto status = var(-99);
    bool source_open = false;
    // Setting an empty service hands back the one in place, here with the recorder already in it,
    // so the wrapper below can pass every call on to it.
    auto dos = m.set_service(0x21, nullptr);
    m.set_service(0x21, [&](machine::Registers& r) {
        // Read before the call goes through, because a successful open returns the handle in AX
        // and overwrites the function number in AH.
        const bool opening = r.ah() == 0x3D;
        dos(r);
        // Carry clear means the open succeeded. The flag makes the fault start once, right after
        // the first such open, which is the source's.
        if (opening && !r.carry && !source_open) {
            source_open = true;
            faults.fail_from(HostOp::open, 1, EMFILE);
        }
    });
    caller.call("COPYFILE", {name("SOURCE.BIN"), name("COPY.BIN"), status});
    faults.clear();
    // Shows that the fault was really set; without it the status below could stem from some
    // earlier failure.
    EXPECT_TRUE(source_open);
    // The same lack of a descriptor gives 4 when it strikes the source and -1 when it strikes the
    // destination.
    EXPECT_EQ(status.get(), -1);
    EXPECT_FALSE(fs::exists(root / "COPY.BIN"));
    EXPECT_EQ(host_content("SOURCE.BIN"), "source");
    expect_nothing_left_open();
}

// ---- FREAD and FWRITE ------------------------------------------------------

struct TransferFault {
    const char* name;
    const char* routine;
    std::function<void(HostFaults&)> arrange;
    int count;   // bytes read or written, as stored
    int status;  // 0, -1 or the DOS error
};

// Prints the case name in GoogleTest's messages, as for CopyFault.
void PrintTo(const TransferFault& c, std::ostream* os) {
    *os << c.name;
}

class TransferFaults : public RoutineFaults, public ::testing::WithParamInterface<TransferFault> {};

// One body serves both routines, which take the same arguments in the same order. The file is
// opened first without faults, so the numbered errors fall on the transfer itself.
TEST_P(TransferFaults, CountAndStatusAsDosAnswered) {
    const auto& c = GetParam();
    const std::string data = pattern(3000);
    host_file("DATA.BIN", data);
    auto handle = var(), status = var(-99), count = var(-99);
    // Access 2 is read and write, so the same handle suits FREAD and FWRITE.
    caller.call("FOPEN", {name("DATA.BIN"), caller.integer(2), caller.integer(0), handle, status});
    ASSERT_EQ(status.get(), 0);
    // 1500 integers of two bytes each hold exactly the 3000 bytes of the transfer.
    const std::uint16_t buffer = caller.integer_array(1500).offset();
    // For FREAD the marks show whether the buffer was touched; for FWRITE they are the data, and
    // they differ from the pattern already in the file.
    poke(buffer, std::string(3000, '#'));
    c.arrange(faults);
    // The offset passes as a signed BASIC integer with its 16 bits unchanged, so one above 32767
    // goes over as a negative number.
    caller.call(c.routine, {handle, caller.integer(static_cast<std::int16_t>(buffer)), caller.integer(3000),
                            count, status});
    faults.clear();
    EXPECT_EQ(count.get(), c.count);
    EXPECT_EQ(status.get(), c.status);
    const bool reading = std::string(c.routine) == "FREAD";
    if (reading) {
        // What a failed read brought is not handed out; a whole read is all there.
        EXPECT_TRUE(peek(buffer, 3000) == (c.status == 0 ? data : std::string(3000, '#')));
    } else {
        // Checks as many bytes as were reported written; after a partial write the rest of the
        // file still holds its old contents.
        EXPECT_EQ(host_content("DATA.BIN").substr(0, static_cast<std::size_t>(c.count)),
                  std::string(static_cast<std::size_t>(c.count), '#'));
    }
    caller.call("FCLOSE", {handle});
    expect_nothing_left_open();
}

INSTANTIATE_TEST_SUITE_P(
    Host, TransferFaults,
    ::testing::Values(
        TransferFault{"read_error", "FREAD", [](HostFaults& f) { f.fail(HostOp::read, 1, EIO); }, 0, 5},
        TransferFault{"read_error_part_way", "FREAD",
                      [](HostFaults& f) {
                          // The first 1000 bytes arrive and the second read fails. The count is
                          // still 0 and the status 5, DOS's access denied, so the caller is not
                          // told of a partial read.
                          f.limit_transfers(1000);
                          f.fail(HostOp::read, 2, EIO);
                      },
                      0, 5},
        TransferFault{"read_interrupted_and_short", "FREAD",
                      [](HostFaults& f) {
                          // 3000 bytes take nine reads of 333 and one of 3, apart from the
                          // interrupted ones, and the caller sees a single whole transfer.
                          f.limit_transfers(333);
                          f.fail(HostOp::read, 2, EINTR, 3);
                      },
                      3000, 0},
        TransferFault{"write_disk_full_part_way", "FWRITE",
                      [](HostFaults& f) {
                          // Two writes of 1000 succeed and the third finds the disk full. Unlike a
                          // plain write error, which gives 0 and 5, this keeps the count of 2000
                          // and reports -1 for fewer bytes than asked.
                          f.limit_transfers(1000);
                          f.fail_from(HostOp::write, 3, ENOSPC);
                      },
                      2000, -1},
        TransferFault{"write_error", "FWRITE", [](HostFaults& f) { f.fail(HostOp::write, 1, EIO); }, 0, 5},
        TransferFault{"write_interrupted_and_short", "FWRITE",
                      [](HostFaults& f) {
                          f.limit_transfers(100);
                          f.fail(HostOp::write, 5, EINTR, 2);
                      },
                      3000, 0}),
    [](const ::testing::TestParamInfo<TransferFault>& p) { return std::string(p.param.name); });

// ---- MLOAD -----------------------------------------------------------------

class MLoadFaults : public RoutineFaults {
protected:
    // The segment goes into the image's header and is also where memory() looks, so the two must
    // stay the same.
    static constexpr std::uint16_t segment = machine::memory_map::free_memory_segment;
    // Builds a BSAVE file: the byte FDh, then segment, offset and length as words, seven bytes in
    // all, then the data. The length is given apart from the data and has to match it.
    static std::string image(std::uint16_t length, std::string_view bytes) {
        std::string h = "\xFD";
        for (std::uint16_t w : {segment, std::uint16_t{0}, length}) {
            // Words are stored low byte first, so a length of 4000, 0FA0h, becomes A0h and 0Fh.
            h += static_cast<char>(w & 0xFF);
            h += static_cast<char>(w >> 8);
        }
        return h + std::string(bytes);
    }
    std::string memory(std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += static_cast<char>(m.memory().read8(segment, static_cast<std::uint16_t>(i)));
        return out;
    }
};

TEST_F(MLoadFaults, ReadErrorKeepsTheBlocksLoadedSoFar) {
    const std::string bytes = pattern(4000);
    host_file("SCREEN.BIN", image(4000, bytes));
    // Gives the target a known value, so bytes that were not loaded can be told from loaded ones.
    m.memory().fill(segment, 0, 4000, 0xAA);
    // The header is the first read; the second block's read fails.
    faults.fail(HostOp::read, 3, EIO);
    caller.call("MLOAD", {name("SCREEN.BIN")});
    // MLOAD reads 1024 bytes at a time and takes no status argument, so memory is what shows the
    // outcome: the first block is in place and the other 2976 bytes keep AAh.
    EXPECT_TRUE(memory(1024) == bytes.substr(0, 1024));
    EXPECT_TRUE(memory(4000).substr(1024) == std::string(4000 - 1024, '\xAA'));
    expect_nothing_left_open();
}

TEST_F(MLoadFaults, ShortAndInterruptedReadsStillLoadTheWholeImage) {
    const std::string bytes = pattern(4000);
    host_file("SCREEN.BIN", image(4000, bytes));
    // The seven bytes of the header need two reads, of 5 and 2, and the interruption set below
    // falls on the second of them.
    faults.limit_transfers(5);  // even the header comes in pieces
    faults.fail(HostOp::read, 2, EINTR, 2);
    caller.call("MLOAD", {name("SCREEN.BIN")});
    EXPECT_TRUE(memory(4000) == bytes);
    expect_nothing_left_open();
}

TEST_F(MLoadFaults, NoDescriptorLeftLoadsNothing) {
    host_file("SCREEN.BIN", image(4, "ABCD"));
    faults.fail_from(HostOp::open, 1, EMFILE);
    caller.call("MLOAD", {name("SCREEN.BIN")});
    // The memory of a new machine is zero here, so any byte of ABCD would show that something was
    // loaded.
    EXPECT_EQ(memory(4), std::string(4, '\0'));
    expect_nothing_left_open();
}

// ---- no descriptor left, for every routine that opens ----------------------

TEST_F(RoutineFaults, NoDescriptorLeftGivesEachRoutinesDocumentedStatus) {
    host_file("SUB/FILE.TXT", "x");
    struct Case {
        const char* what;
        // Makes the call and returns the one variable in which that routine reports failure.
        std::function<int()> call;
        int expected;  // error 4 where the routine passes DOS's code on, else its own failure value
    };
    auto status = var(-99), handle = var(-99), a = var(-99), b = var(-99), c = var(-99);
    const Case cases[] = {
        {"FOPEN",
         [&] {
             caller.call("FOPEN",
                         {name("SUB\\FILE.TXT"), caller.integer(0), caller.integer(0), handle, status});
             return status.get();
         },
         4},
        {"FCREATE",
         [&] {
             caller.call("FCREATE", {name("SUB\\NEW.TXT"), caller.integer(0), handle, status});
             return status.get();
         },
         4},
        {"FINDFIRSTF",
         [&] {
             // Searching a directory needs a host descriptor as well, so the search fails with the
             // same code as an open.
             caller.call("FINDFIRSTF", {name("SUB\\*.*"), caller.integer(0), status});
             return status.get();
         },
         4},
        {"GETFATTR",
         [&] {
             caller.call("GETFATTR", {name("SUB\\FILE.TXT"), a});
             return a.get();
         },
         -1},
        {"GETFDATE",
         [&] {
             caller.call("GETFDATE", {name("SUB\\FILE.TXT"), a, b, c});
             return a.get();
         },
         -1},
        {"EXIST",
         [&] {
             // The file is there, but EXIST has no way to report an error and answers 0, as for a
             // missing file.
             caller.call("EXIST", {name("SUB\\FILE.TXT"), a});
             return a.get();
         },
         0},
        {"SETSUB",
         [&] {
             caller.call("SETSUB", {name("SUB"), status});
             return status.get();
         },
         1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Set again for each case, so that the first open of every routine fails.
        faults.fail_from(HostOp::open, 1, EMFILE);
        EXPECT_EQ(k.call(), k.expected);
        // Proves that the routine reached a host open and was refused; the expected value alone
        // could have another cause.
        EXPECT_GT(faults.failures(), 0u);
        faults.clear();
        expect_nothing_left_open();
    }
    // The refused FCREATE must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(root / "SUB" / "NEW.TXT"));
}

}  // namespace
}  // namespace qbcall::testing
