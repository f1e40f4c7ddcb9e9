/*
 * Drives DOS console input and output through INT 21h and compares the results with video memory,
 * the BIOS cursor words and the keyboard buffer. Output tests send text one character at a time
 * with out(), then read the cells and cursor back directly. Input tests queue keys on the
 * machine's keyboard first and then drain them with in() or through the CON device.
 */
#include "machine/bios_data_area.hpp"
#include "tests/machine/dos_fixture.hpp"

namespace qbcall::testing {
namespace {

class DosConsole : public DosTest {
protected:
    static constexpr std::uint16_t screen = 0xB800;

    // Function 06h writes the character in DL and returns it in AL. DL = FFh would ask for input
    // instead, so text given here must not contain that byte.
    void out(std::string_view text) {
        for (char c : text) {
            const auto r = plain(0x06, static_cast<std::uint8_t>(c));
            EXPECT_EQ(r.al(), static_cast<std::uint8_t>(c));
        }
    }
    // Row and column of page 0's cursor.
    std::pair<int, int> cursor(std::uint8_t page = 0) {
        // The BIOS keeps one word for each page, with the row in the high byte and the column in
        // the low byte.
        const auto w = m.memory().read16(
            machine::bda::segment, static_cast<std::uint16_t>(machine::bda::cursor_positions + 2 * page));
        return {w >> 8, w & 0xFF};
    }
    // Reads every second byte, skipping attributes, from rows 80 cells wide. The offset picks
    // another page, such as 1000h for page 1.
    std::string row_text(int row, int columns, std::uint16_t page_offset = 0) {
        std::string s;
        for (int c = 0; c < columns; ++c)
            s += static_cast<char>(
                m.memory().read8(screen, static_cast<std::uint16_t>(page_offset + (row * 80 + c) * 2)));
        return s;
    }
    // 06h with DL = FFh: the character, or nullopt when the zero flag says none.
    std::optional<std::uint8_t> in() {
        // AL = 0 alone is ambiguous, since it also starts an extended key; only the zero flag
        // tells that no key was waiting.
        const auto r = plain(0x06, 0xFF);
        if (r.zero) {
            EXPECT_EQ(r.al(), 0);
            return std::nullopt;
        }
        return r.al();
    }
};

TEST_F(DosConsole, OutputGoesThroughTheTeletypeKeepingAttributes) {
    // Fills all 80 x 25 cells with spaces of attribute 1Eh, so a changed attribute would show.
    for (std::uint16_t i = 0; i < 2000; ++i)
        m.memory().write16(screen, static_cast<std::uint16_t>(2 * i), 0x1E20);
    // The return goes back to column 0 and C replaces A. The line feed moves down but keeps column
    // 1, so D lands at row 1, column 1 and the cursor ends at column 2.
    out("AB\rC\nD");
    EXPECT_EQ(row_text(0, 3), "CB ");
    EXPECT_EQ(row_text(1, 3), " D ");
    EXPECT_EQ(m.memory().read8(screen, 1), 0x1E);  // the cell kept its attribute
    EXPECT_EQ(cursor(), std::make_pair(1, 2));
    // Bell sounds without moving; backspace steps back without erasing.
    const auto bells = m.bios_video().bells();
    out("\a\b");
    EXPECT_EQ(m.bios_video().bells(), bells + 1);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_EQ(row_text(1, 3), " D ");
    // Other control codes are glyphs.
    out("\x01");
    // The backspace left the cursor on D at row 1, column 1, so the glyph replaces it at byte 160
    // + 2.
    EXPECT_EQ(m.memory().read8(screen, 160 + 2), 0x01);
}

TEST_F(DosConsole, OutputScrollsFromTheLastRowAndUsesTheDisplayedPage) {
    machine::Registers r;
    r.ax = 0x0218;  // cursor to row 24, column 0
    // DH = 18h is row 24, the last one, and DL is the column.
    r.dx = 0x1800;
    m.interrupt(0x10, r);
    out("top?");
    // Marks the top left cell: when the line feed on the last row scrolls the screen, the mark
    // must be gone.
    m.memory().write8(screen, 0, 'T');
    out("\r\n");
    EXPECT_EQ(row_text(23, 4), "top?");  // the whole screen moved up one row
    EXPECT_EQ(row_text(24, 4), "    ");
    EXPECT_NE(m.memory().read8(screen, 0), 'T');
    EXPECT_EQ(cursor(), std::make_pair(24, 0));

    r = {};
    r.ax = 0x0501;  // display page 1
    m.interrupt(0x10, r);
    out("P1");
    // Page 1 begins at byte 1000h and has its own cursor, still at the top left, so page 0's
    // position plays no part.
    EXPECT_EQ(row_text(0, 2, 0x1000), "P1");
    EXPECT_EQ(cursor(1), std::make_pair(0, 2));
}

TEST_F(DosConsole, InputWithoutWaitingAndExtendedKeysInTwoCalls) {
    EXPECT_EQ(in(), std::nullopt);
    m.keyboard().press_char('x');
    m.keyboard().press(machine::keys::function(1));
    m.keyboard().press_char('\r');
    EXPECT_EQ(in(), 'x');
    EXPECT_EQ(in(), 0x00);  // F1: 0, then its scan code
    EXPECT_EQ(in(), 0x3B);
    EXPECT_EQ(in(), '\r');
    EXPECT_EQ(in(), std::nullopt);
    EXPECT_EQ(m.keyboard().pending(), 0u);
}

TEST_F(DosConsole, FullTypeAheadBufferEmptiesThroughDos) {
    std::size_t typed = 0;
    while (m.keyboard().press_char(static_cast<std::uint8_t>('a' + typed))) ++typed;
    // The BIOS ring holds 16 words and keeps one free to tell full from empty, so the sixteenth
    // key is refused and the letters end at 'o'.
    EXPECT_EQ(typed, 15u);
    std::string got;
    while (const auto c = in()) got += static_cast<char>(*c);
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST_F(DosConsole, ConsoleDeviceReadsTheKeyboard) {
    m.keyboard().type("dir\r");
    const auto h = open("CON");
    // Asks for up to 80 bytes, but the read ends at the return key with 4.
    EXPECT_EQ(read(h, 80), "dir\r");
    close(h);
}

}  // namespace
}  // namespace qbcall::testing
