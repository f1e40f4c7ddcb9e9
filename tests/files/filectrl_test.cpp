/*
 * Drives the handle-based file routines through small helpers and checks the handle, status and
 * count they store, the bytes on the host and the DOS handle table. fopen and fcreate return the
 * handle and leave the status in a shared variable, transfer serves both FREAD and FWRITE, and
 * setrec places the file pointer. Since handle, status and count are shared, a check has to come
 * before the next call that writes the same variable. A status of 0 means done, -1 fewer bytes
 * than asked, and a positive number is the DOS error. Tests close what they open, and several
 * confirm that no handle remains.
 */
#include <string>

#include "machine/dos/dos.hpp"
#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

class FileCtrl : public FilesTest {
protected:
    host::IntegerVar handle = var(-99);
    host::IntegerVar status = var(-99);
    host::IntegerVar count = var(-99);

    // Returns the handle even when the open failed, in which case it is 0, so the caller has to
    // look at status.
    std::uint16_t fopen(std::string_view file, int access, int sharing) {
        caller.call("FOPEN", {name(file), caller.integer(static_cast<std::int16_t>(access)),
                              caller.integer(static_cast<std::int16_t>(sharing)), handle, status});
        return handle.get_unsigned();
    }
    std::uint16_t fcreate(std::string_view file, int attribute = 0) {
        caller.call("FCREATE",
                    {name(file), caller.integer(static_cast<std::int16_t>(attribute)), handle, status});
        return handle.get_unsigned();
    }
    // The casts keep the 16 bits, so an offset such as FFFCh passes as the BASIC integer -4.
    void transfer(const char* routine, std::uint16_t h, std::uint16_t at, std::uint16_t bytes) {
        caller.call(routine, {caller.integer(static_cast<std::int16_t>(h)),
                              caller.integer(static_cast<std::int16_t>(at)),
                              caller.integer(static_cast<std::int16_t>(bytes)), count, status});
    }
    void setrec(std::uint16_t h, std::uint16_t length, std::uint16_t record) {
        caller.call("FSETREC", {caller.integer(static_cast<std::int16_t>(h)),
                                caller.integer(static_cast<std::int16_t>(length)),
                                caller.integer(static_cast<std::int16_t>(record))});
    }
    void fclose(std::uint16_t h) { caller.call("FCLOSE", {caller.integer(static_cast<std::int16_t>(h))}); }
    // Reads the position straight from the DOS handle table and needs an open handle, since the
    // entry is used without a test.
    std::uint32_t pointer(std::uint16_t h) { return m.dos().handles().get(h)->position; }

    // Room for 128 bytes in the caller's data segment, enough for the largest transfer made here,
    // which is 100.
    std::uint16_t buffer = caller.integer_array(64).offset();
};

TEST_F(FileCtrl, CreateMakesOrEmptiesTheFileAndReportsHandleThenStatus) {
    host_file("OLD.TXT", "old contents");
    const auto h = fcreate("C:\\OLD.TXT");
    EXPECT_EQ(status.get(), 0);
    // DOS has 0 to 4 open as standard handles, so the first one free for a file is 5.
    EXPECT_GE(h, 5);
    EXPECT_EQ(host_content("OLD.TXT"), "");
    fclose(h);
    EXPECT_EQ(open_handles(), 0);

    fcreate("C:\\NOWHERE\\NEW.TXT");
    EXPECT_EQ(handle.get(), 0);
    EXPECT_EQ(status.get(), 3);
    // One variable for both: the status is written last and stays.
    caller.call("FCREATE", {name("\\NOWHERE\\NEW.TXT"), caller.integer(0), status, status});
    EXPECT_EQ(status.get(), 3);
}

TEST_F(FileCtrl, OpenModeIsSharingTimesSixteenPlusAccessFromTheLowBits) {
    host_file("DATA.BIN", "x");
    // 6 AND 3 = 2 (read and write), 12 AND 7 = 4 (deny none): mode 42h.
    const auto h = fopen("DATA.BIN", 6, 12);
    ASSERT_EQ(status.get(), 0);
    const auto* f = m.dos().handles().get(h);
    EXPECT_EQ(f->access, machine::dos::Access::read_write);
    EXPECT_EQ(f->sharing, machine::dos::Sharing::deny_none);
    fclose(h);
    // High bytes are dropped: 0x0100 is access 0, 0x0310 sharing 0.
    const auto r = fopen("DATA.BIN", 0x0100, 0x0310);
    // Of 0x0310 the low byte 10h remains, and 10h AND 7 is 0, the compatibility mode.
    EXPECT_EQ(m.dos().handles().get(r)->access, machine::dos::Access::read);
    EXPECT_EQ(m.dos().handles().get(r)->sharing, machine::dos::Sharing::compatibility);
    fclose(r);
}

struct BadName {
    const char* label;
    std::string name;
    int open_status;
};

// Runs the FileCtrl fixture once for each bad name in the table.
class FileCtrlBadNames : public FileCtrl, public ::testing::WithParamInterface<BadName> {};

TEST_P(FileCtrlBadNames, OpenGivesTheDosErrorAndHandleZero) {
    // Makes SUB a real directory, so the case that opens it fails with 5, access denied, and not
    // with 2 for a missing file.
    host_file("SUB/INNER.TXT", "in");
    fopen(GetParam().name, 0, 0);
    EXPECT_EQ(handle.get(), 0);
    EXPECT_EQ(status.get(), GetParam().open_status);
    EXPECT_EQ(open_handles(), 0);
}

// Status 2 is file not found and 3 path not found, so a wildcard counts as a missing file, while a
// path above the root or a name of 128 bytes counts as a bad path.
INSTANTIATE_TEST_SUITE_P(Table, FileCtrlBadNames,
                         ::testing::Values(BadName{"missing", "NOFILE.TXT", 2},
                                           BadName{"missing_path", "NODIR\\A.TXT", 3},
                                           BadName{"wildcard", "*.TXT", 2}, BadName{"directory", "SUB", 5},
                                           BadName{"past_root", "..\\..\\ETC\\PASSWD", 3},
                                           BadName{"name_of_128_bytes", std::string(128, 'A'), 3}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(FileCtrl, ReadOfMoreThanRemainsGivesTheRestThenNothing) {
    std::string hundred;
    // The hundred bytes all differ, so the data read shows which position it came from.
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>(' ' + i);
    host_file("HUNDRED.BIN", hundred);
    const auto h = fopen("HUNDRED.BIN", 0, 0);
    setrec(h, 60, 2);  // the pointer at 60: 40 bytes remain
    poke(buffer, std::string(100, '#'));
    transfer("FREAD", h, buffer, 100);
    EXPECT_EQ(count.get(), 40);
    // -1 does not mean that nothing came: the 40 bytes are in the buffer, and the status says that
    // 100 were asked for.
    EXPECT_EQ(status.get(), -1);
    // The extra character is still the mark, so the read stopped right after its 40 bytes.
    EXPECT_EQ(peek(buffer, 41), hundred.substr(60) + "#");
    transfer("FREAD", h, buffer, 100);
    EXPECT_EQ(count.get(), 0);
    EXPECT_EQ(status.get(), -1);
    // At the end of the file a request for 0 bytes is met in full, so the status is 0 where the
    // request for 100 gave -1.
    transfer("FREAD", h, buffer, 0);
    EXPECT_EQ(count.get(), 0);
    EXPECT_EQ(status.get(), 0);
    fclose(h);
}

TEST_F(FileCtrl, TransfersOnABadHandleGiveCountZeroAndTheDosError) {
    host_file("RO.TXT", "read me");
    const auto h = fopen("RO.TXT", 0, 0);
    transfer("FWRITE", h, buffer, 4);  // a read-only handle
    EXPECT_EQ(count.get(), 0);
    // 5 is access denied, for a handle that is open but not for writing; 6 below is an invalid
    // handle, whether closed or never opened.
    EXPECT_EQ(status.get(), 5);
    fclose(h);
    for (const char* routine : {"FREAD", "FWRITE"}) {
        SCOPED_TRACE(routine);
        transfer(routine, h, buffer, 4);  // closed
        EXPECT_EQ(count.get(), 0);
        EXPECT_EQ(status.get(), 6);
        transfer(routine, 999, buffer, 4);  // never opened
        EXPECT_EQ(status.get(), 6);
    }
    // FCLOSE, FSETREC and FSETEND report nothing and do no harm.
    fclose(h);
    setrec(h, 10, 1);
    caller.call("FSETEND", {caller.integer(static_cast<std::int16_t>(h))});
}

TEST_F(FileCtrl, RecordPointerIsRecordMinusOneOnSixteenBitsTimesTheLength) {
    host_file("REC.DAT");
    const auto h = fopen("REC.DAT", 2, 0);
    struct Case {
        std::uint16_t length, record;
        std::uint32_t at;
    };
    // Record 0 wraps to 65535 when 1 is taken off, and 65535 times 128 is 8388480. The product
    // needs 32 bits, the largest being 65535 times 65535, and a length of 40000 counts as unsigned
    // although BASIC sees it as negative.
    for (const Case c : {Case{128, 1, 0}, Case{128, 3, 256}, Case{128, 0, 8388480}, Case{0, 7, 0},
                         Case{0xFFFF, 0, 65535u * 65535u}, Case{40000, 2, 40000}}) {
        SCOPED_TRACE(::testing::Message() << c.length << " x " << c.record);
        setrec(h, c.length, c.record);
        EXPECT_EQ(pointer(h), c.at);
    }
    fclose(h);
}

TEST_F(FileCtrl, WriteOfNothingAtARecordCutsTheFileThereAndSetEndAppends) {
    host_file("LOG.TXT", std::string(1000, 'a'));
    const auto h = fopen("LOG.TXT", 2, 0);
    // Record 3 of 128 bytes starts at 2 times 128, which is 256, and a DOS write of 0 bytes sets
    // the file's length to the pointer.
    setrec(h, 128, 3);
    transfer("FWRITE", h, buffer, 0);
    EXPECT_EQ(count.get(), 0);
    EXPECT_EQ(status.get(), 0);
    EXPECT_EQ(fs::file_size(root / "LOG.TXT"), 256u);
    // Moves the pointer back to 0, so that FSETEND has to move it; otherwise it would still stand
    // at 256, the new end, and the append would prove nothing.
    setrec(h, 1, 1);
    caller.call("FSETEND", {caller.integer(static_cast<std::int16_t>(h))});
    poke(buffer, "tail");
    transfer("FWRITE", h, buffer, 4);
    EXPECT_EQ(count.get(), 4);
    EXPECT_EQ(status.get(), 0);
    fclose(h);
    EXPECT_EQ(host_content("LOG.TXT"), std::string(256, 'a') + "tail");
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(FileCtrl, BufferWrapsWithinTheCallersSegment) {
    host_file("WRAP.BIN", "0123456789");
    const auto h = fopen("WRAP.BIN", 0, 0);
    // Four bytes fit at FFFCh to FFFFh, and the other six go on at offset 0 of the same segment,
    // not in the next one.
    transfer("FREAD", h, 0xFFFC, 10);
    EXPECT_EQ(count.get(), 10);
    EXPECT_EQ(peek(0xFFFC, 4), "0123");
    EXPECT_EQ(peek(0x0000, 6), "456789");
    fclose(h);
}

TEST_F(FileCtrl, ConsoleReadTakesOnlyTheKeysAlreadyTyped) {
    const auto h = fopen("CON", 0, 0);
    ASSERT_EQ(status.get(), 0);
    transfer("FREAD", h, buffer, 20);  // no key waiting: nothing, and no wait
    EXPECT_EQ(count.get(), 0);
    EXPECT_EQ(status.get(), -1);
    fclose(h);
    const auto n = fcreate("NUL");
    EXPECT_EQ(status.get(), 0);
    // NUL takes the data and keeps none of it, yet all 20 bytes count as written.
    transfer("FWRITE", n, buffer, 20);
    EXPECT_EQ(count.get(), 20);
    fclose(n);
    EXPECT_EQ(open_handles(), 0);
}

}  // namespace
}  // namespace qbcall::testing
