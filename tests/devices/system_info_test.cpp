// The system information modules: EQUIPMENT, GETDOSV, GETEXTM, GETLIMM,
// PRINTSCREEN, and the BIOS, expanded memory and print-screen models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// Sets up a simulated machine with known equipment, memory and DOS version, calls the routines on
// it and checks what they report. The configuration goes in through the constructor because the
// machine is built from it before the library and the caller; a derived fixture can pass its own.
// What can change later, the equipment word and the print-screen status, is written or read
// directly in the BIOS data area. The last tests add a printer callback that collects each printed
// screen as text. The four variables start at -99, so an argument that was never written is
// noticed.
class SystemInfo : public ::testing::Test {
protected:
    explicit SystemInfo(machine::MachineConfig config = {}) : m(config) {}

    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::IntegerVar a = caller.integer_variable(-99);
    host::IntegerVar b = caller.integer_variable(-99);
    host::IntegerVar c = caller.integer_variable(-99);
    host::IntegerVar d = caller.integer_variable(-99);

    void set_equipment(std::uint16_t word) {
        m.memory().write16(machine::bda::segment, machine::bda::equipment_word, word);
    }
    std::uint8_t print_status() const {
        return m.memory().read8(machine::bda::segment, machine::bda::print_screen_status);
    }
};

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct EquipmentCase {
    const char* name;
    std::uint16_t word;
    int printers, serial, game;
};

class Equipment : public SystemInfo, public ::testing::WithParamInterface<EquipmentCase> {};

TEST_P(Equipment, SplitsTheEquipmentWord) {
    const auto& e = GetParam();
    set_equipment(e.word);
    caller.call("EQUIPMENT", {a, b, c, d});
    EXPECT_EQ(a.get(), 640);
    EXPECT_EQ(b.get(), e.printers);
    EXPECT_EQ(c.get(), e.serial);
    EXPECT_EQ(d.get(), e.game);
}

// Bits 14 and 15 count the printers, bits 9 to 11 the serial ports, and bit 12 is the game
// adapter. Of these, 4421h has bits 14 and 10 set, so it means 1 printer and 2 serial ports.
INSTANTIATE_TEST_SUITE_P(
    Words, Equipment,
    ::testing::Values(EquipmentCase{"printer_and_serial_port", 0x4261, 1, 1, 0},
                      EquipmentCase{"everything", 0xFFFF, 3, 7, 1},  // game adapter 1, not -1
                      EquipmentCase{"nothing", 0x0000, 0, 0, 0},
                      EquipmentCase{"game_adapter_only", 0x1000, 0, 0, 1},
                      EquipmentCase{"power_on_machine", 0x4421, 1, 2, 0}),
    [](const ::testing::TestParamInfo<EquipmentCase>& p) { return std::string(p.param.name); });

TEST_F(SystemInfo, EquipmentWritesInTheOrderMemorySerialGamePrinters) {
    set_equipment(0x4261);
    // One variable for all four: the printers, written last, stay.
    caller.call("EQUIPMENT", {a, a, a, a});
    EXPECT_EQ(a.get(), 1);
    // With only the game bit set, a goes from 640 to 0 and b from 1 to 0; the other order of
    // writing would leave 640 and 1.
    set_equipment(0x1000);
    // Memory then serial ports: the serial count stays; game then printers: printers.
    caller.call("EQUIPMENT", {a, b, a, b});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    caller.call("EQUIPMENT", {a, b, c, a});
    EXPECT_EQ(a.get(), 1);  // the game adapter, written after memory
}

class ConfiguredMachine : public SystemInfo {
protected:
    // Static because it runs as the base class's argument, before any member exists.
    static machine::MachineConfig config() {
        machine::MachineConfig c;
        c.conventional_kb = 512;
        c.extended_kb = 15360;
        c.dos_version_major = 3;
        c.dos_version_minor = 30;
        c.expanded_memory = machine::ExpandedMemorySettings{256, 100};
        return c;
    }
    ConfiguredMachine() : SystemInfo(config()) {}
};

TEST_F(ConfiguredMachine, RoutinesReportTheConfiguredMachine) {
    caller.call("EQUIPMENT", {a, b, c, d});
    EXPECT_EQ(a.get(), 512);
    caller.call("GETDOSV", {a, b});
    EXPECT_EQ(a.get(), 3);
    EXPECT_EQ(b.get(), 30);
    caller.call("GETEXTM", {a});
    EXPECT_EQ(a.get(), 15360);
    caller.call("GETLIMM", {a, b});
    EXPECT_EQ(a.get(), 256);
    EXPECT_EQ(b.get(), 100);
}

TEST_F(SystemInfo, DefaultMachineHasExtendedButNoExpandedMemory) {
    caller.call("GETEXTM", {a});
    EXPECT_EQ(a.get(), 384);
    // No manager: the call leaves AH at 42h, a nonzero status, so the total
    // is 0; the free count is BX as the routine loaded it.
    caller.call("GETLIMM", {a, b});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    EXPECT_FALSE(m.has_service(0x67));
}

TEST_F(SystemInfo, GetlimmTakesAnErrorStatusAsNoPages) {
    // A nonzero AH makes the routine give a total of 0 and drop the 1234 in DX, while BX is handed
    // over whatever the status.
    m.set_service(0x67, [](machine::Registers& r) {
        r.set_ah(0x80);  // internal error
        r.bx = 7;
        r.dx = 1234;
    });
    caller.call("GETLIMM", {a, b});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 7);
    // One variable for both: the free count, written second, stays.
    m.set_service(0x67, [](machine::Registers& r) {
        r.set_ah(0);
        r.bx = 3;
        r.dx = 9;
    });
    caller.call("GETLIMM", {a, a});
    EXPECT_EQ(a.get(), 3);
}

TEST(GetDosVersion, MajorZeroIsReportedAsOnePointZero) {
    struct Case {
        std::uint8_t major, minor;
        int want_major, want_minor;
    };
    // DOS 1 has no version call and leaves the major number at 0. The minor number is dropped with
    // it: 0.99 becomes 1.0, not 1.99.
    for (const Case v :
         {Case{0, 0, 1, 0}, Case{0, 99, 1, 0}, Case{3, 30, 3, 30}, Case{5, 0, 5, 0}, Case{2, 11, 2, 11}}) {
        SCOPED_TRACE(std::to_string(v.major) + "." + std::to_string(v.minor));
        machine::MachineConfig config;
        config.dos_version_major = v.major;
        config.dos_version_minor = v.minor;
        machine::Machine m(config);
        frame::Library lib(m, routines::registry());
        host::Caller caller(lib);
        auto major = caller.integer_variable(-1);
        auto minor = caller.integer_variable(-1);
        caller.call("GETDOSV", {major, minor});
        EXPECT_EQ(major.get(), v.want_major);
        EXPECT_EQ(minor.get(), v.want_minor);
    }
}

TEST(BiosSystemServices, OtherFunctionsAreNotSupported) {
    machine::Machine m;
    machine::Registers r;
    r.ax = 0xC000;
    m.interrupt(0x15, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ah(), 0x86);
    // The same registers go in again with carry still set, so the handler has to clear it on
    // success.
    r.ax = 0x8800;
    m.interrupt(0x15, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 384);
}

TEST(ExpandedMemory, AnswersStatusFrameVersionAndRejectsTheRest) {
    machine::MachineConfig config;
    config.expanded_memory = machine::ExpandedMemorySettings{};
    machine::Machine m(config);
    machine::Registers r;
    r.ax = 0x4000;
    m.interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0);
    r.ax = 0x4100;
    m.interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.bx, 0xE000);
    r.ax = 0x4600;
    m.interrupt(0x67, r);
    // The version is BCD in AL, so 40h is 4.0, and AH is the zero status.
    EXPECT_EQ(r.ax, 0x0040);
    r.ax = 0x4300;  // allocate pages: this manager has none to give
    m.interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0x84);
}

class PrintScreen : public SystemInfo {
protected:
    std::vector<std::string> pages;
    // Attaching is a step of its own so that a test can also run without a printer. The text is
    // copied into pages because a string_view need not outlive the call, and true tells the model
    // that the printer took it.
    void attach() {
        m.print_screen().attach_printer([this](std::string_view text) {
            pages.emplace_back(text);
            return true;
        });
    }
    // Writes just the character bytes, at even offsets, and leaves the attributes alone: row 2,
    // column 3 is cell 163, offset 326.
    void put(std::uint16_t row, std::uint16_t col, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            m.memory().write8(machine::colour_segment, static_cast<std::uint16_t>((row * 80u + col + i) * 2u),
                              static_cast<std::uint8_t>(text[i]));
    }
    void clear() {
        for (std::uint16_t i = 0; i < 2000; ++i)
            m.memory().write16(machine::colour_segment, static_cast<std::uint16_t>(i * 2), 0x0720);
    }
};

TEST_F(PrintScreen, PrintsTheScreenAsUtf8Lines) {
    attach();
    clear();
    put(0, 0, "HELLO");
    put(2, 3, "\xC9\xCD\xBB \x01");  // box corner, line, corner, blank, smiling face
    put(24, 79, "Z");
    caller.call("PRINTSCREEN", {});
    ASSERT_EQ(pages.size(), 1u);
    // Trailing blanks are cut and a blank row still gives its line end; leading blanks stay. Rows
    // 3 to 23 thus add 21 bare line ends, and row 24 keeps its 79 blanks because Z follows them.
    std::string expected = "HELLO\n\n   ╔═╗ ☺\n";
    for (int row = 3; row < 24; ++row) expected += "\n";
    expected += std::string(79, ' ') + "Z\n";
    EXPECT_EQ(pages[0], expected);
    EXPECT_EQ(print_status(), machine::print_screen_status::done);
}

TEST_F(PrintScreen, PrintsTheDisplayedPageOfTheDisplayedAdapter) {
    attach();
    // Page 1 shown: its start in the data area, 4096 bytes on.
    m.memory().write16(machine::bda::segment, machine::bda::page_start, 0x1000);
    // 1000h is 4096, the offset of page 1's first cell; a print that ignored the page start would
    // show page 0.
    m.memory().write8(machine::colour_segment, 0x1000, 'P');
    caller.call("PRINTSCREEN", {});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].substr(0, 2), "P\n");
}

TEST_F(PrintScreen, WithoutAPrinterReportsFailureAndPrintsNothing) {
    clear();
    put(0, 0, "HELLO");
    caller.call("PRINTSCREEN", {});
    EXPECT_EQ(print_status(), machine::print_screen_status::failed);
    // A printer that refuses the text fails the same way.
    m.print_screen().attach_printer([](std::string_view) { return false; });
    // Without this the failed status from the first call would still be there and the second check
    // would prove nothing.
    m.memory().write8(machine::bda::segment, machine::bda::print_screen_status, 0);
    caller.call("PRINTSCREEN", {});
    EXPECT_EQ(print_status(), machine::print_screen_status::failed);
}

TEST_F(PrintScreen, ARequestWhilePrintingIsIgnored) {
    attach();
    // The status byte serves as the lock: while it says in progress, a request neither prints nor
    // changes it.
    m.memory().write8(machine::bda::segment, machine::bda::print_screen_status,
                      machine::print_screen_status::in_progress);
    caller.call("PRINTSCREEN", {});
    EXPECT_TRUE(pages.empty());
    EXPECT_EQ(print_status(), machine::print_screen_status::in_progress);
    // After a failure the next request prints again.
    m.memory().write8(machine::bda::segment, machine::bda::print_screen_status,
                      machine::print_screen_status::failed);
    caller.call("PRINTSCREEN", {});
    EXPECT_EQ(pages.size(), 1u);
}

}  // namespace
